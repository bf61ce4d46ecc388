// Stand-ins of the game loop's parts the sequences build (ssMainStandIn.cpp,
// declared in ssMain.h): the main states of the path switch, checkpoint and
// emerald sequences are empty records (an empty slot 0 ends the loop; each
// choice writes "SsMain sequence <n>" to the call log), the draw state is
// empty, the world step runs only what the start and play states need of it
// (gate, fixed display, the players' world points, the camera's eye, ring
// effects, effect pool, ring blast), and the start and play camera passes
// follow player 1 (play: the co-op blend of both).
#pragma once
#include "special_stage/ssMain.h"
