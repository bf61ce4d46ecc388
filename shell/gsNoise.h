// One-dimensional value noise with octaves, for flicker, sway and similar
// cosmetic motion. Integer hashing and table cosines only, so a seed gives
// the same values on every machine.
#pragma once
#include <cstdint>

// A value in -1..1 eased between the lattice values at the integers around x
// (toward -infinity's neighbour for negative fractions). period > 0 repeats
// the lattice every period units; at an integer x the result is exactly the
// lattice value there.
float gsValueNoise(int32_t seed, float x, int32_t period);
// Octaves i = 0 .. octaves - 1 of gsValueNoise(seed + 151·i, x·2^i, period)
// weighted by base^i and divided by the sum of the weights; 0 when the
// weights sum to 0 (no octaves).
float gsFractalNoise(int32_t seed, float x, int32_t period, float base, int octaves);
