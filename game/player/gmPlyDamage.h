// Hurt, death, coming back into play and the super transformation of a
// single player: states 22 (hurt), 23 (death), 24 (super transformation),
// 30 (death flung toward the viewer), 31 (respawn) and the per-frame respawn
// watch of the death states. gmPlyKill is the one call that kills.
#pragma once
#include <cstdint>

#include "game/player/gmPlyWork.h"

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

void gmPlyEnterHurt(GM_PLY_WORK* ply);       // 22
void gmPlyEnterDeath(GM_PLY_WORK* ply);      // 23
void gmPlyEnterTransform(GM_PLY_WORK* ply);  // 24
void gmPlyEnterDeathFlung(GM_PLY_WORK* ply); // 30
void gmPlyEnterRespawn(GM_PLY_WORK* ply);    // 31

// The depth the transformation holds the player at (the cart's own depth
// is put back from it).
extern int32_t gmPlyTransformDepth;
