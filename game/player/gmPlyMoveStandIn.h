// Stand-ins for what the movement step calls of the player's later parts:
// the co-op spin ball's speed hold. It writes
// one line to the call log (platform/plCallLog.h). The parts built later
// replace this file.
#pragma once
#include "game/player/gmPlyWork.h"

void gmPlyCoopHoldSpinSpeed(GM_PLY_WORK* ply);
