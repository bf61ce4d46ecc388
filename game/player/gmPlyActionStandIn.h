// Stand-ins for what the ground, roll and air states and the action checks
// call of the player's later parts: the co-op pair's room test and the co-op
// fall step. Each writes one line to the call log (platform/plCallLog.h);
// tests read the log for call order. The co-op parts replace this file.
#pragma once
#include <cstdint>

struct GM_PLY_WORK;

void gmPlyFallMainCoop(GM_PLY_WORK* ply);
