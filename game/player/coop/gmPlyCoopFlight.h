// The carried flight: after an air lift the partner flies with its propeller
// and the lead hangs below it by the grip point (states 58 to 61 of both
// tables: the partner flies, turns, tires and turns tired; the lead hangs in
// 58 and 60 and turns in 59 and 61). Up to seven flaps lift the pair; then
// the partner tires, sinks and lands the pair.
//
// The steering player is the one whose buttons the laws read: the partner
// itself in online play, else the slot-0 player. The laws always move the
// slot-1 player. Flight accelerations are the two swim drift floats.
#pragma once
#include "game/player/base/gmPlyWork.h"

// Extra flag of the partner: the pair collides with the map as one tall box
// and lands into the partner's own flight.
inline constexpr uint32_t kGmPlyExCoopTallBox = 0x400000;
// Mode flag of a co-op turn in progress (partner and lead hand it over).
inline constexpr uint32_t kGmPlyMdCoopTurning = 0x800;
// Flaps allowed in one carried flight.
inline constexpr int32_t kGmPlyCoopFlaps = 7;

// The player whose pad steers the pair: the partner online, else slot 0.
GM_PLY_WORK* gmPlyCoopSteering(GM_PLY_WORK* partner);

void gmPlyCarryFlyStep(GM_PLY_WORK* steer);
void gmPlyCarryFlyStepForced(GM_PLY_WORK* steer);
void gmPlyCarryTiredStep(GM_PLY_WORK* steer);
void gmPlyCarryTiredStepForced(GM_PLY_WORK* steer);
// The propeller's motion speed toward 2.0 while climbing (or swimming fast),
// else toward 1.0: +0.04 or -0.02 a frame within 1.0..2.0.
void gmPlyPropSpeedStep(GM_PLY_WORK* partner);

// The partner's side (T3, T4).
void gmPlyEnterCarryFly(GM_PLY_WORK* ply);        // 58
void gmPlyEnterCarryFlyTurn(GM_PLY_WORK* ply);    // 59
void gmPlyEnterCarryTired(GM_PLY_WORK* ply);      // 60
void gmPlyEnterCarryTiredTurn(GM_PLY_WORK* ply);  // 61
// The lead's side (T0, T5).
void gmPlyEnterHang(GM_PLY_WORK* ply);      // 58 and 60
void gmPlyEnterHangTurn(GM_PLY_WORK* ply);  // 59 and 61
// The lead's jump off the pair into state 17 (no launch of its own): status
// as a fresh jump and the air frame by the player's mode.
void gmPlyCoopJumpOff(GM_PLY_WORK* ply);
