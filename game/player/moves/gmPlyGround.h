// Ground control: the steps that turn the pad into ground speed while the
// player stands, walks, runs or rolls. The movement step runs them by the
// state's attribute word; states and reactions also call the run step
// directly. They change only the ground speed, velocity x and a few player
// fields; the integration moves the player afterwards.
#pragma once
#include "game/player/base/gmPlyWork.h"

// The status flag a launch or landing sets to spare a speed above the cap
// from one idle step.
inline constexpr uint32_t kGmPlyStKeepSpeed = 0x8000000;

// The run step: acceleration toward a cap scaled by the stick, braking on
// reversal, friction and the slope pull when no direction is held.
void gmPlyRunStep(GM_PLY_WORK* ply);
// The push run step (status 0x8000): the ground speed held in the push
// window while right is held.
void gmPlyPushRunStep(GM_PLY_WORK* ply);
// The cart's automatic run; nothing while action flag 0x40000 holds it.
void gmPlyCartRunStep(GM_PLY_WORK* ply);
// The riding forms' board run.
void gmPlyBoardRunStep(GM_PLY_WORK* ply);
// Rolling: the roll slope factors, then friction halved while the roll's
// direction is held and doubled otherwise.
void gmPlyRollFriction(GM_PLY_WORK* ply);
// The roll slope factors alone.
void gmPlyRollSlope(GM_PLY_WORK* ply);
// The run step relative to a gear the player walks on: bands of acceleration
// and deceleration by speed (gentle: fewer, softer bands), a cap of three
// quarters of the run top speed, and the acceleration fading over the three
// run thresholds.
void gmPlyGearRunStep(GM_PLY_WORK* ply, int gentle);
