// The reactions in which the player pushes, rides or slides on an object
// under its own speed: the snow ball (push it, roll over it), the avalanche
// board and its crash, the oil slider and the sand branch's throw.
#pragma once
#include <cstdint>

#include "game/player/base/gmPlyWork.h"

// State 155: pushing the ball, accelerating by `accel` up to `top` while the
// facing direction is held. Nothing while already pushing this ball.
void gmPlySnowBallPush(GM_PLY_WORK* ply, GM_OBJ_WORK* ball, float accel, float top);
void gmPlySnowBallPushMain(GM_PLY_WORK* ply);
// State 156: in the air over a ball of `radius`, kept outside its circle;
// lands at exitSpeed. Called again while riding, it refreshes the centre.
void gmPlySnowBallRide(GM_PLY_WORK* ply, GM_OBJ_WORK* ball, float radius, float exitSpeed);
void gmPlySnowBallRideMain(GM_PLY_WORK* ply);

// State 158: riding the avalanche down its slope, leaning with left and
// right; too much lean crashes (state 159).
void gmPlyAvalancheBoard(GM_PLY_WORK* ply);
void gmPlyAvalancheBoardMain(GM_PLY_WORK* ply);
void gmPlyAvalancheCrash(GM_PLY_WORK* ply);
void gmPlyAvalancheCrashMain(GM_PLY_WORK* ply);
// The board's lean: a float in the second timer word, in degrees.
inline float& gmPlyBoardLean(GM_PLY_WORK* ply) { return ply->obj.word[1].f; }

// State 160: sliding on oil at `speed`, the pad pulsing until it ends.
void gmPlyOilSlide(GM_PLY_WORK* ply, GM_OBJ_WORK* slider, float speed);
void gmPlyOilSlideMain(GM_PLY_WORK* ply);

// State 161: thrown by the sand branch at `speed` along `angle` (-0x8000:
// dropped, keeping the fall); the flight stays in state 161 while the player
// keeps at or above `height` between left and right (widened by the touch
// box).
void gmPlySandBranchThrow(GM_PLY_WORK* ply, GM_OBJ_WORK* branch, float speed, int16_t angle, float height,
                          float left, float right);
void gmPlySandBranchThrowMain(GM_PLY_WORK* ply);
