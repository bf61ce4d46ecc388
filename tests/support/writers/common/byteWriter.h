// Little-endian byte writer shared by the fixture writers.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Appends values to one growing vector, so size() is also the offset of the next write, while
// put16 and put32 overwrite numbers already written.
struct ByteWriter {
  std::vector<uint8_t> bytes;

  size_t size() const { return bytes.size(); }
  void u8(uint8_t v) { bytes.push_back(v); }
  // The value's bytes are copied as the host holds them, so little-endian output relies on a
  // little-endian host.
  void u16(uint16_t v) { raw(&v, 2); }
  void u32(uint32_t v) { raw(&v, 4); }
  void i32(int32_t v) { raw(&v, 4); }
  void f32(float v) { raw(&v, 4); }
  void raw(const void* p, size_t n) {
    auto* b = static_cast<const uint8_t*>(p);
    bytes.insert(bytes.end(), b, b + n);
  }
  // Text padded (or cut) to exactly n bytes with NULs.
  void text(const std::string& s, size_t n) {
    for (size_t i = 0; i < n; ++i) u8(i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
  }
  void zeros(size_t n) {
    for (size_t i = 0; i < n; ++i) bytes.push_back(0);
  }
  void alignTo(size_t a) {
    while (bytes.size() % a) u8(0);
  }
  // The four bytes from at must exist already, since this neither grows the vector nor checks.
  void put32(size_t at, uint32_t v) { std::memcpy(bytes.data() + at, &v, 4); }
  void put16(size_t at, uint16_t v) { std::memcpy(bytes.data() + at, &v, 2); }
};
