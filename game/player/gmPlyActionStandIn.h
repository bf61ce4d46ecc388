// Stand-ins for what the ground, roll and air states and the action checks
// call of the player's later parts: the lock-on marker, the co-op
// pair's room test, the co-op and cart fall steps, the attached effects and
// the afterimage trail. Each writes one line to the call log
// (platform/plCallLog.h); tests read the log for call order. The parts built
// later replace this file.
#pragma once
#include <cstdint>

struct GM_PLY_WORK;

void gmPlyLockOn(GM_PLY_WORK* ply);
// 1 until the co-op pair link is built: the pair always has room.
int gmPlyCoopCheckRoom(GM_PLY_WORK* ply);
void gmPlyFallMainCoop(GM_PLY_WORK* ply);
void gmPlyAttachJumpBall(GM_PLY_WORK* ply);
void gmPlyAttachSpinBall(GM_PLY_WORK* ply, int32_t type);
void gmPlyAttachSpinTrail(GM_PLY_WORK* ply);
// The rival's burner flame: mode, value, frames (0: none given) and cue (null: none).
void gmPlyAttachBurner(GM_PLY_WORK* ply, int32_t mode, int32_t value, int32_t frames, const char* cue);
// 1 while the rival's burner flame is attached; 0 until the effects exist.
int gmPlyHasBurner(const GM_PLY_WORK* ply);
void gmPlyTrailEmit(GM_PLY_WORK* ply, int32_t style);
