// Vector lengths and colour packing for the effects and the game code above.
#pragma once
#include <cstdint>

// Distance between the 3-float points a and b.
float kyVecDistance(const float* a, const float* b);
// Copies the 4-float src to dst and, when its xyz length is not 0, scales
// dst's x, y and z to length. Returns src's xyz length.
float kyVecSetLength(float* dst, const float* src, float length);
// One channel: v ×255 truncated toward zero, its low 8 bits kept (so 1.5
// wraps rather than saturating, as the game packs). NaN gives 0 and values
// beyond the 32-bit range the low bits of its nearer end.
uint32_t kyColorChannel(float v);
// 0xAARRGGBB from float channels, each as kyColorChannel.
uint32_t kyColorPack(float red, float green, float blue, float alpha);
inline uint32_t kyColorPack4(float red, float green, float blue, float alpha) {
  return kyColorPack(red, green, blue, alpha);
}
