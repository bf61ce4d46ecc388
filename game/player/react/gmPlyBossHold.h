// How bosses and the ending's cut-scene hold the player: Boss2's hold, the
// final boss's stun, hold, drop, grab, pulls, swings and throw, and the two
// ending poses.
#pragma once
#include <cstdint>

#include "game/player/base/gmPlyWork.h"

// State 132: held still in the air by Boss2, which moves the player itself.
void gmPlyBossHold(GM_PLY_WORK* ply);
// State 133: stunned for 90 frames, then state 0.
void gmPlyBossStun(GM_PLY_WORK* ply);
void gmPlyBossStunMain(GM_PLY_WORK* ply);
// State 134: motion 188, then 189 looping.
void gmPlyEndingPose(GM_PLY_WORK* ply);
void gmPlyEndingPoseMain(GM_PLY_WORK* ply);
// State 135: the ending's flight, growing and climbing; `fly` picks the
// flying pair of motions (192, 193), the super form its own (194, 195).
void gmPlyEndingFly(GM_PLY_WORK* ply, int32_t fly);
void gmPlyEndingFlyMain(GM_PLY_WORK* ply);

// State 200: held by the final boss; out of the view the player's climb is
// braked to a stop. Refused while carried or in state 31 or 33.
void gmPlyFinalBossHold(GM_PLY_WORK* ply, GM_OBJ_WORK* holder);
void gmPlyFinalBossHoldMain(GM_PLY_WORK* ply);
// In state 200 only: dropped from `point` with vy; it hangs for 30 frames at
// the top, falls for 45 and lands in state 0.
void gmPlyFinalBossDrop(GM_PLY_WORK* ply, const float point[3], float vy);

// State 201: grabbed by the final boss, which then installs a pull.
// Refused while carried or in state 31 or 33.
void gmPlyGrab(GM_PLY_WORK* ply, GM_OBJ_WORK* holder);
// The pulls the final boss installs after the grab: a spiral in to the
// radius (the player's second timer word, a float) at the side angle (0x9000,
// mirrored for slot 1; none for the tilt) over the holder's frame count (its
// second timer word), then a swing around the holder: the plain spin hands
// over to the slow yaw swing, the fast spin to the fast one, the tilt to the
// roll swing.
void gmPlyHeldSpin(GM_PLY_WORK* ply);
void gmPlyHeldSpinFast(GM_PLY_WORK* ply);
void gmPlyHeldSpinTilt(GM_PLY_WORK* ply);
void gmPlyBossSwingFast(GM_PLY_WORK* ply);
void gmPlyBossSwing(GM_PLY_WORK* ply);
void gmPlyBossSwingTilt(GM_PLY_WORK* ply);
// In state 201 only: thrown along (dx, dy, dz) at `speed`; on contact the
// gravity turns to the touched object's and the player is back in state 0.
void gmPlyThrow(GM_PLY_WORK* ply, float dx, float dy, float dz, float speed);
void gmPlyThrowMain(GM_PLY_WORK* ply);
