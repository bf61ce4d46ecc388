// The ground states of a single player under its own control: standing with
// its idle cycle (0), walking (1 and its boss-driven copy 162), turning (2),
// looking up (3-5), crouching (6-8), braking (9), balancing on a ledge
// (13-15) and pushing against a wall (18). Each is an entry function of the
// state tables; most exits are the action checks (gmPlyActions.h).
#pragma once
#include "game/player/base/gmPlyWork.h"

// Idle thresholds by kind (lead, partner, rival): completions of motion 0
// before the idle, of motion 3 before motion 4 and of motion 5 before 6.
inline constexpr uint32_t kGmPlyStandLoops[kGmPlyKinds] = {8, 8, 2};
inline constexpr uint32_t kGmPlyIdleALoops[kGmPlyKinds] = {10, 3, 3};
inline constexpr uint32_t kGmPlyIdleBLoops[kGmPlyKinds] = {3, 3, 4};

// State 0; a gimmick calls it directly as well.
void gmPlyEnterStand(GM_PLY_WORK* ply);
void gmPlyEnterWalk(GM_PLY_WORK* ply);  // 1 and 162
void gmPlyEnterTurn(GM_PLY_WORK* ply);
void gmPlyEnterLookUp(GM_PLY_WORK* ply);      // 3
void gmPlyEnterLookUpHold(GM_PLY_WORK* ply);  // 4
void gmPlyEnterLookUpEnd(GM_PLY_WORK* ply);   // 5
void gmPlyEnterCrouch(GM_PLY_WORK* ply);      // 6
void gmPlyEnterCrouchHold(GM_PLY_WORK* ply);  // 7
void gmPlyEnterCrouchEnd(GM_PLY_WORK* ply);   // 8
void gmPlyEnterBrake(GM_PLY_WORK* ply);
void gmPlyEnterBalance(GM_PLY_WORK* ply);  // 13, 14 and 15 by the state
void gmPlyEnterPush(GM_PLY_WORK* ply);
