// The partner's propeller flight, its tired flight and its swimming (states
// 34-39), its flight back into view after a respawn (44, 45), and the warp
// of any player to the other one (73).
#pragma once
#include "game/player/base/gmPlyWork.h"

// Frames of flight after a landing or a swim before the partner tires.
inline constexpr int32_t kGmPlyFlightFrames = 300;
// Mode flags of the flight.
inline constexpr uint32_t kGmPlyMdFlying = 0x1000000;
inline constexpr uint32_t kGmPlyMdReentry = 0x80;

void gmPlyEnterFly(GM_PLY_WORK* ply);         // 34
void gmPlyEnterFlyTired(GM_PLY_WORK* ply);    // 35
void gmPlyEnterSwim(GM_PLY_WORK* ply);        // 36
void gmPlyEnterFlyTurn(GM_PLY_WORK* ply);     // 37, 38 and 39 by the state
void gmPlyEnterReentry(GM_PLY_WORK* ply);     // 44
void gmPlyEnterReentryTurn(GM_PLY_WORK* ply); // 45
void gmPlyEnterWarp(GM_PLY_WORK* ply);        // 73

// One frame of the flight's steering: tired (no lift) or not, and the
// dragged variant while a push value acts (status 0x8000).
void gmPlyFlightPhysics(GM_PLY_WORK* ply, bool tired);
