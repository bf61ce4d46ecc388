// Hurt, death, coming back into play and the super transformation of a
// single player: states 22 (hurt), 23 (death), 24 (super transformation),
// 30 (death flung toward the viewer), 31 (respawn) and the per-frame respawn
// watch of the death states. gmPlyKill is the one call that kills.
#pragma once
#include <cstdint>

#include "game/player/base/gmPlyWork.h"

// Mode flags of the death and respawn.
inline constexpr uint32_t kGmPlyMdCoopDamaged = 0x1000;      // co-op ended by damage
inline constexpr uint32_t kGmPlyMdRespawnFly = 0x100000;     // respawn by flying to the other player
inline constexpr uint32_t kGmPlyMdOffScreenDead = 0x10000000;
// Frames an online player may wait for the confirm press to come back.
inline constexpr int32_t kGmPlyRespawnWait = 1200;

// Changes to state 23 unless the player is already out of play. Every call
// is written to the call log (platform/plCallLog.h): the kill is worth
// watching.
void gmPlyKill(GM_PLY_WORK* ply);
void gmPlyDie(GM_PLY_WORK* ply);
void gmPlyStartTransform(GM_PLY_WORK* ply);
int gmPlyRespawnWaiting(const GM_PLY_WORK* ply);
void gmPlyRespawnWatch(GM_PLY_WORK* ply);
// Pad rumble of the slot (0 and 1 only, vibration on) at a strength for a
// number of frames, not over a stronger one.
void gmPlyRumbleFor(const GM_PLY_WORK* ply, uint16_t strength, float frames);

// Airborne as after a rebound: timer 0, the spring bit cleared when its
// timer is out, status bits 0x8E cleared and 0x1 set, the fall callback by mode.
void gmPlyAfterRebound(GM_PLY_WORK* ply);
// Flies toward the other player plus an offset (gravity off): the start
// speed grows by step a frame up to cap. The step is 1 on arrival.
void gmPlyFlyToPartner(GM_PLY_WORK* ply, float offsetX, float offsetY, float start, float step, float cap);
int gmPlyFlyToPartnerAim(GM_PLY_WORK* ply);
int gmPlyFlyToPartnerStep(GM_PLY_WORK* ply);
// Moves the player toward a target near the other one by a 2^-n share of the
// distance, at most 32 and at least 1 a frame (the other's own displacement
// + 1 when that is more); z too with withZ. The step is left in the
// velocity; 1 when within 4 units (z counted with withZ), and then the
// position has taken the step at once.
int gmPlyApproachOther(GM_PLY_WORK* ply, const GM_PLY_WORK* other, const float target[3], int32_t n, bool withZ);
// Leaves a return to the other player: back in the hit pass, gravity on,
// state 17, airborne with (0, -4) turned by the gravity angle.
void gmPlyRejoinJump(GM_PLY_WORK* ply);

// How a flight to the other player (state 32) ends, in the player's kind
// flags word (its low four bits): land on the other player when that one
// stands, fall rather than jump, take over its speed, no hurt time.
inline constexpr uint32_t kGmPlyArriveLand = 0x1;
inline constexpr uint32_t kGmPlyArriveFall = 0x2;
inline constexpr uint32_t kGmPlyArriveTakeSpeed = 0x4;
inline constexpr uint32_t kGmPlyArriveNoHurt = 0x8;
// Sends the player flying to the other player (state 32) to arrive as
// `arrival` says; the word is left alone when the flight does not start.
void gmPlyFlyToOther(GM_PLY_WORK* ply, uint32_t arrival);

void gmPlyEnterHurt(GM_PLY_WORK* ply);       // 22
void gmPlyEnterDeath(GM_PLY_WORK* ply);      // 23
void gmPlyEnterTransform(GM_PLY_WORK* ply);  // 24
void gmPlyEnterDeathFlung(GM_PLY_WORK* ply); // 30
void gmPlyEnterRespawn(GM_PLY_WORK* ply);    // 31
void gmPlyEnterFlyToOther(GM_PLY_WORK* ply); // 32
void gmPlyEnterBeside(GM_PLY_WORK* ply);     // 33

// The depth the transformation holds the player at (the cart's own depth
// is put back from it).
extern int32_t gmPlyTransformDepth;
