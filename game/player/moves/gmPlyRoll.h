// The rolling states: rolling along the ground (10), charging the spin dash
// (11, entered again on every jump press while charging) and holding the
// charge (12). The triggers are action checks; the roll's friction and slope
// forces belong to the movement step.
#pragma once
#include "game/player/base/gmPlyWork.h"

void gmPlyEnterRoll(GM_PLY_WORK* ply);
void gmPlyEnterDashCharge(GM_PLY_WORK* ply);
void gmPlyEnterDashHold(GM_PLY_WORK* ply);
