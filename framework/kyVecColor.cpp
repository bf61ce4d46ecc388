#include "framework/kyVecColor.h"

#include <cmath>

namespace {

float length3(float x, float y, float z) { return std::sqrt(x * x + y * y + z * z); }

// Toward zero, low 8 bits. Out-of-range values and NaN give 0, the low byte
// of the x86 conversion's INT32_MIN, instead of undefined behaviour.
uint32_t channel(float v) {
  const float scaled = v * 255.0f;
  if (!(scaled > -2147483648.0f && scaled < 2147483648.0f)) return 0;
  return static_cast<uint32_t>(static_cast<int32_t>(scaled)) & 0xFFu;
}

}  // namespace

float kyVecDistance(const float* a, const float* b) {
  return length3(b[0] - a[0], b[1] - a[1], b[2] - a[2]);
}

float kyVecSetLength(float* dst, const float* src, float length) {
  const float x = src[0], y = src[1], z = src[2], w = src[3];
  const float len = length3(x, y, z);
  dst[0] = x;
  dst[1] = y;
  dst[2] = z;
  dst[3] = w;
  if (len != 0.0f) {
    const float f = length / len;
    dst[0] = x * f;
    dst[1] = y * f;
    dst[2] = z * f;
  }
  return len;
}

uint32_t kyColorPack(float red, float green, float blue, float alpha) {
  return channel(red) << 16 | channel(green) << 8 | channel(blue) | channel(alpha) << 24;
}
