// The rolling reactions: the bowl's roll, slowed roll, flight and launch;
// the pull-in of the casino area objects and its release; the roll zone; and
// the two fluid states.
#pragma once
#include <cstdint>

#include "game/player/base/gmPlyWork.h"

// Action flag the roll zone sets on every frame it touches the player; the
// forced roll clears it each frame and ends once it stays clear.
inline constexpr uint32_t kGmPlyAcRollZone = 0x10000;

// State 123: rolling at a ground speed of at least 2; off the ground, the
// bowl flight (state 125).
void gmPlyBowlRoll(GM_PLY_WORK* ply);
// State 124: the same, a speed beyond 2 slowed toward 2; the flight from it
// halves a mostly level speed and turns it downward.
void gmPlyBowlRollSlow(GM_PLY_WORK* ply);
void gmPlyBowlRollMain(GM_PLY_WORK* ply);
void gmPlyBowlRollSlowMain(GM_PLY_WORK* ply);
void gmPlyBowlFlightMain(GM_PLY_WORK* ply);
// The end of a forced roll on the ground: running on (state 1) while the
// ground speed is not 0, else standing (state 0).
void gmPlyRollLeave(GM_PLY_WORK* ply);
// State 138: launched out of the bowl by (vx, vy).
void gmPlyBowlLaunch(GM_PLY_WORK* ply, float vx, float vy);

// State 112: drawn to the object (half the x distance a frame, 8 a frame in
// y), then held there.
void gmPlyPullIn(GM_PLY_WORK* ply, GM_OBJ_WORK* object);
void gmPlyPullInMain(GM_PLY_WORK* ply);
// The release (also installed by the casino area objects themselves): once
// the holder is gone or the player rises above the height the holder keeps
// in its timer word, state 16 and a launch with the velocity y.
void gmPlyPullInRelease(GM_PLY_WORK* ply);

// State 109, called on every frame the roll zone touches the player.
void gmPlyForceRoll(GM_PLY_WORK* ply);
void gmPlyForceRollMain(GM_PLY_WORK* ply);

// State 127: held in a fluid, which moves the player itself.
void gmPlyFluidHold(GM_PLY_WORK* ply);
// State 128: floating out; the fluid's velocity change drags x to a stop.
void gmPlyFluidFloat(GM_PLY_WORK* ply);
void gmPlyFluidFloatMain(GM_PLY_WORK* ply);
