// The per-frame state control, run by the frame control before the state's
// own frame function: the timers, the scripted walks and runs, the special
// stage's steering, the super transformation and the action checks, the
// state's frame function, the motion speed, the body turns, the lane depth
// and the scale's return to 1.
#pragma once
#include "game/player/base/gmPlyWork.h"

void gmPlyStateControl(GM_PLY_WORK* ply);
