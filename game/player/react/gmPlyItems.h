// The item boxes' effects on the player that broke them and on the other
// player (slot 1 for slot 0 below stage 28, slot 0 for slot 1; skipped when
// absent or carried): speed-up, invincibility, barrier, ten rings and the
// co-op double move; and the breath that resets the air timer.
#pragma once
#include <cstdint>

struct GM_PLY_WORK;

inline constexpr float kGmPlySpeedUpFrames = 900.0f;
inline constexpr float kGmPlyInvincibleFrames = 999.0f;

void gmPlyItemSpeedUp(GM_PLY_WORK* ply);
void gmPlyItemInvincible(GM_PLY_WORK* ply);
void gmPlyItemTenRings(GM_PLY_WORK* ply);
void gmPlyItemBarrier(GM_PLY_WORK* ply);
// Both players into the double move (this one state 76, the other 87),
// aimed at the stage's target object of that id or at this player.
void gmPlyStartDoubleMove(GM_PLY_WORK* ply, int32_t targetId);
void gmPlyBreathe(GM_PLY_WORK* ply);
// The player of slot 0 or 1 driven by the local pad, or null.
GM_PLY_WORK* gmPlyFindLocal();
