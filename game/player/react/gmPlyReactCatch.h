// The reactions that knock the player away or catch it briefly: the bounce
// of bumpers, flippers and rolling rocks, the catcher's spin and hold, and
// the catapult.
#pragma once
#include "game/player/base/gmPlyWork.h"

// State 118: a bounce by (vx, vy) flying with the spring flag for `frames`
// frames; keepFlag bit 0x1 keeps status bit 0x80. Gravity is 1.1 times its
// reloaded value until the next landing.
void gmPlyCatch(GM_PLY_WORK* ply, float vx, float vy, int frames, int keepFlag, float lockTime);
// The bounce's frame routine (also the catapult's straight shot).
void gmPlyCatchMain(GM_PLY_WORK* ply);

// State 117: spun along by the catcher for up to 60 frames; leaving the
// ground turns it into a bounce.
void gmPlyCatcherSpin(GM_PLY_WORK* ply, float vx, float vy, float lockTime);
void gmPlyCatcherSpinMain(GM_PLY_WORK* ply);
// State 119: a free flight by (vx, vy) without gravity or map collision
// while within 54 x 32 units of the catcher.
void gmPlyCatcherHold(GM_PLY_WORK* ply, GM_OBJ_WORK* catcher, float vx, float vy);
void gmPlyCatcherHoldMain(GM_PLY_WORK* ply);

// State 120: held still by the catapult until it fires.
void gmPlyCatapultLoad(GM_PLY_WORK* ply, GM_OBJ_WORK* catapult);
// a 0: state 121, shot upward by b; else state 122, run off facing the sign
// of a and bounced on leaving the ground.
void gmPlyCatapultFire(GM_PLY_WORK* ply, float a, float b);
void gmPlyCatapultRunMain(GM_PLY_WORK* ply);
