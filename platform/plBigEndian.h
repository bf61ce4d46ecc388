// Unaligned big-endian and little-endian loads for the sound-bank readers;
// callers check the range first.
#pragma once
#include <cstdint>

inline uint16_t plBe16(const uint8_t* p) {
  return static_cast<uint16_t>((p[0] << 8) | p[1]);
}
inline uint32_t plBe32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}
inline uint64_t plBe64(const uint8_t* p) {
  return (uint64_t{plBe32(p)} << 32) | plBe32(p + 4);
}
inline uint32_t plLe32(const uint8_t* p) {
  return (uint32_t{p[3]} << 24) | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
}
