/*
 * Measures 3D distances and lengths on raw float arrays and packs float colours into 32-bit words,
 * keeping no state between calls.
 */
#include "framework/kyVecColor.h"

#include <cmath>

#include "platform/plFloatInt.h"

namespace {

float length3(float x, float y, float z) { return std::sqrt(x * x + y * y + z * z); }

}  // namespace

uint32_t kyColorChannel(float v) { return static_cast<uint32_t>(plTruncInt32(v * 255.0f)) & 0xFFu; }

float kyVecDistance(const float* a, const float* b) {
  return length3(b[0] - a[0], b[1] - a[1], b[2] - a[2]);
}

float kyVecSetLength(float* dst, const float* src, float length) {
  // All four floats are read before the first write, so dst may be src itself.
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
  // Red 1, green 0.5, blue 0, alpha 1 give 0xFFFF7F00: 127.5 truncates to 127.
  return kyColorChannel(red) << 16 | kyColorChannel(green) << 8 | kyColorChannel(blue) | kyColorChannel(alpha) << 24;
}
