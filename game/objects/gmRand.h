// The game's own random generator and the float zero test that the whole
// game shares. gmRandSeed is the main sequence; routines that keep a
// sequence of their own pass their own seed to the same step.
#pragma once
#include <cstdint>

// The main seed; the game start seeds it.
extern uint32_t gmRandSeed;

// One step of the generator over seed: seed = seed * 1663525 + 1013904223
// (mod 2^32; 1663525, not the more common 1664525); returns the new seed's
// high 16 bits, 0..65535.
inline uint32_t gmRandStep(uint32_t& seed) {
  seed = seed * 1663525u + 1013904223u;
  return seed >> 16;
}

// The next value of the main sequence, 0..65535.
uint32_t gmRand();

// The second sequence, apart from the main one (the rival's effects step it);
// the game start leaves it alone, so it runs on from where it stood.
extern uint32_t gmRand2Seed;
// The next value of the second sequence, 0..65535 (the same step).
uint32_t gmRand2();

// 1 unless x > 0 or x < 0: 1 for +0.0, -0.0 and NaN, 0 for every other
// value, the smallest denormal included.
int gmIsFloatZero(float x);
