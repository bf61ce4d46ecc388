#include "shell/gsNoise.h"

#include "graphics/qxMath.h"
#include "shell/gmMathUtil.h"

namespace {

// Integer hash in 32-bit wrap-around arithmetic. The constants are the
// game's own (15761, 789251, 771171059), not those of the widely published
// integer noise: patterns were authored against these.
uint32_t noiseHash(uint32_t n) {
  const uint32_t m = n ^ (n << 13);
  return m * (m * m * 15761u + 789251u) - 771171059u;
}

// The lattice value at integer i: 1 - (hash & 0x7FFFFFFF)·2^-30, in -1..1.
float lattice(int32_t seed, int32_t i) {
  const uint32_t h = noiseHash(static_cast<uint32_t>(seed) + 97u * static_cast<uint32_t>(i));
  return 1.0f - static_cast<float>(static_cast<int32_t>(h & 0x7FFFFFFFu)) * (1.0f / 1073741824.0f);
}

}  // namespace

float gsValueNoise(int32_t seed, float x, int32_t period) {
  int32_t i0 = qxTruncInt(x);
  const float f = qxFrac(x);
  int32_t i1 = static_cast<int32_t>(static_cast<uint32_t>(i0) + (f < 0.0f ? 0xFFFFFFFFu : 1u));
  if (period > 0) {
    i0 %= period;
    i1 %= period;
  }
  return gmCosEase(lattice(seed, i0), lattice(seed, i1), f);
}

float gsFractalNoise(int32_t seed, float x, int32_t period, float base, int octaves) {
  float sum = 0.0f, weights = 0.0f, weight = 1.0f, scale = 1.0f;
  for (int i = 0; i < octaves; ++i) {
    const int32_t octaveSeed =
        static_cast<int32_t>(static_cast<uint32_t>(seed) + 151u * static_cast<uint32_t>(i));
    sum += weight * gsValueNoise(octaveSeed, x * scale, period);
    weights += weight;
    weight *= base;
    scale *= 2.0f;
  }
  // No octaves (or weights that cancel) would divide 0 by 0.
  if (weights == 0.0f) return 0.0f;
  return sum / weights;
}
