// Weighted choices: one step of the main random sequence gives a percent
// r = ((seed >> 16) & 0xFFF) * 100 / 4095 (0..100); a list is a run of
// {bound, value} pairs and the first pair whose bound is at least r gives
// its value.
#pragma once
#include <cstdint>

// The percent of a seed.
int32_t gmRandPercent(uint32_t seed);
// Steps gmRand once; looks at no more than 100 pairs of `pairs` (count pairs);
// 0 when none fits.
int32_t gmRandPick(const int32_t* pairs, int32_t count);
