// Stand-ins of the game loop's parts still to be built (ssMainStandIn.cpp,
// declared in ssMain.h): the draw state is empty, and the world step runs
// only what the main states need of it (gate, fixed display, the players'
// world points, the camera's eye, ring effects, effect pool, ring blast).
#pragma once
#include "special_stage/ssMain.h"
