// The walk and run motions that follow the ground speed (19 to 22 by the
// run thresholds, the top run only downhill or while the run boost lasts),
// with their step, spray and aura effects and the rival's burner flame.
#pragma once
#include "game/player/base/gmPlyWork.h"

// Picks the motion for the ground speed (a downhill slope starts the run
// boost) and makes it loop.
void gmPlySetRunMotion(GM_PLY_WORK* ply);
// Moves between the four motions as the speed crosses their thresholds,
// keeping the frame; into and out of the top run only at a motion's end.
void gmPlyUpdateRunMotion(GM_PLY_WORK* ply);
