// One-dimensional value noise with octaves, for flicker, sway and similar
// cosmetic motion. Integer hashing and table cosines only, so a seed gives
// the same values on every machine. Defined here so that callers running it
// per particle (the snowfall's flakes) compile it into their own loops.
#pragma once
#include <cmath>
#include <cstdint>

#include "graphics/qxMath.h"
#include "shell/gmMathUtil.h"

namespace gs_noise_detail {

// Integer hash in 32-bit wrap-around arithmetic. The constants are the
// game's own (15761, 789251, 771171059), not those of the widely published
// integer noise: patterns were authored against these.
inline uint32_t hash(uint32_t n) {
  const uint32_t m = n ^ (n << 13);
  return m * (m * m * 15761u + 789251u) - 771171059u;
}

// The lattice value at integer i: 1 - (hash & 0x7FFFFFFF)·2^-30, in -1..1.
inline float lattice(int32_t seed, int32_t i) {
  const uint32_t h = hash(static_cast<uint32_t>(seed) + 97u * static_cast<uint32_t>(i));
  return 1.0f - static_cast<float>(static_cast<int32_t>(h & 0x7FFFFFFFu)) * (1.0f / 1073741824.0f);
}

}  // namespace gs_noise_detail

// A value in -1..1 eased between the lattice values at the integers around x
// (toward -infinity's neighbour for negative fractions). period > 0 repeats
// the lattice every period units; at an integer x the result is exactly the
// lattice value there.
inline float gsValueNoise(int32_t seed, float x, int32_t period) {
  int32_t i0 = qxTruncInt(x);
  // Below 2^23 the whole part is i0 exactly and x - i0 is exact: qxFrac's
  // value without its library call (a zero's sign aside, which no use below
  // can see).
  const float f = std::fabs(x) < 8388608.0f ? x - static_cast<float>(i0) : qxFrac(x);
  int32_t i1 = static_cast<int32_t>(static_cast<uint32_t>(i0) + (f < 0.0f ? 0xFFFFFFFFu : 1u));
  if (period > 0) {
    i0 %= period;
    i1 %= period;
  }
  return gmCosEase(gs_noise_detail::lattice(seed, i0), gs_noise_detail::lattice(seed, i1), f);
}

// Octaves i = 0 .. octaves - 1 of gsValueNoise(seed + 151·i, x·2^i, period)
// weighted by base^i and divided by the sum of the weights; 0 when the
// weights sum to 0 (no octaves).
inline float gsFractalNoise(int32_t seed, float x, int32_t period, float base, int octaves) {
  float sum = 0.0f, weights = 0.0f, weight = 1.0f, scale = 1.0f;
  for (int i = 0; i < octaves; ++i) {
    const int32_t octaveSeed = static_cast<int32_t>(static_cast<uint32_t>(seed) + 151u * static_cast<uint32_t>(i));
    sum += weight * gsValueNoise(octaveSeed, x * scale, period);
    weights += weight;
    weight *= base;
    scale *= 2.0f;
  }
  // No octaves (or weights that cancel) would divide 0 by 0.
  if (weights == 0.0f) return 0.0f;
  return sum / weights;
}
