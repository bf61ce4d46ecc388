// The run-time library's random generator, as the game's cosmetic effects and
// debug colours use it: 15-bit results with the classic constants, one
// process-wide seed. Online play seeds it; tests seed it to pin values.
// (Game logic has its own generator, gmRand.)
#pragma once
#include <cstdint>

constexpr int kKyRandMax = 0x7FFF;

// seed = seed * 214013 + 2531011; returns (seed >> 16) & 0x7FFF.
int kyRand();
void kySrand(uint32_t seed);
// The seed as it stands (the lockstep checks compare it between peers).
uint32_t kyRandSeed();
