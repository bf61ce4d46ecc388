/*
 * Keeps two separate generator states that advance by the same step; from a state of 0 the first
 * value is 15470.
 */
#include "game/objects/gmRand.h"

uint32_t gmRandSeed = 0;

uint32_t gmRand() { return gmRandStep(gmRandSeed); }

uint32_t gmRand2Seed = 0;

uint32_t gmRand2() { return gmRandStep(gmRand2Seed); }

int gmIsFloatZero(float x) { return (x > 0.0f || x < 0.0f) ? 0 : 1; }
