// Bounds-checked little-endian reader over untrusted bytes. A read past the
// end yields zeros and clears ok for good, so a parser reads a whole record
// and checks ok once.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

struct PlByteReader {
  const uint8_t* p;
  size_t size;
  size_t at = 0;
  bool ok = true;

  uint32_t u32() {
    uint32_t v = 0;
    take(&v, 4);
    return v;
  }
  uint16_t u16() {
    uint16_t v = 0;
    take(&v, 2);
    return v;
  }
  uint8_t u8() {
    uint8_t v = 0;
    take(&v, 1);
    return v;
  }
  void take(void* dst, size_t n) {
    if (!ok || size - at < n) {
      ok = false;
      return;
    }
    std::memcpy(dst, p + at, n);
    at += n;
  }
};
