#include "game/objects/gmRand.h"

uint32_t gmRandSeed = 0;

uint32_t gmRand() { return gmRandStep(gmRandSeed); }

int gmIsFloatZero(float x) { return (x > 0.0f || x < 0.0f) ? 0 : 1; }
