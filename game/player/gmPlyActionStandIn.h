// Stand-ins for what the ground, roll and air states and the action checks
// call of the player's later parts: the kill, the co-op pair's room test and
// the co-op and cart fall steps. Each writes one line to the call log
// (platform/plCallLog.h); tests read the log for call order. The parts built
// later replace this file.
#pragma once
#include <cstdint>

struct GM_PLY_WORK;

void gmPlyKill(GM_PLY_WORK* ply);
// 1 until the co-op pair link is built: the pair always has room.
int gmPlyCoopCheckRoom(GM_PLY_WORK* ply);
void gmPlyFallMainCoop(GM_PLY_WORK* ply);
void gmPlyFallMainLorry(GM_PLY_WORK* ply);
