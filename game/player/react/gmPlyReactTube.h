// The reactions in which an object lays the path the player keeps running
// along under its own speed: the depth tube (run in and sink to the back,
// steer inside, run out and rise to the front) and the wheel that the
// player runs around.
#pragma once
#include <cstdint>

#include "game/player/base/gmPlyWork.h"

// State 148: into the tube's mouth over `length`, sinking from y toward y0;
// direction set runs to the left. keepSpeed keeps the kept speed cap at
// least at the ground speed (else it is 0). Nothing while this tube already
// holds the player.
void gmPlyTubeEnter(GM_PLY_WORK* ply, GM_OBJ_WORK* tube, float length, float x0, float y0, int32_t direction,
                    int32_t keepSpeed);
void gmPlyTubeEnterMain(GM_PLY_WORK* ply);
// State 149: inside the tube within [left, right] x [top, bottom]; up and down
// pitch the run.
void gmPlyTubeInside(GM_PLY_WORK* ply, GM_OBJ_WORK* tube, float left, float right, float top, float bottom);
void gmPlyTubeInsideMain(GM_PLY_WORK* ply);
// State 150: out of the tube over `length`, rising back to the front; state 1
// at the end.
void gmPlyTubeExit(GM_PLY_WORK* ply, GM_OBJ_WORK* tube, float length, float x0, float y0, float y1,
                   int32_t direction);
void gmPlyTubeExitMain(GM_PLY_WORK* ply);

// The wheel's circumference in distance units, and how far one turn carries
// the player across.
inline constexpr float kGmPlyWheelTurn = 1530320.0f;
inline constexpr float kGmPlyWheelStride = 288.0f;
// State 110: around the wheel from (x0, y0); flags bit 0x1 runs it to the
// left. Other objects tell the wheel run by its frame callback.
void gmPlyWheelRun(GM_PLY_WORK* ply, GM_OBJ_WORK* wheel, float x0, float y0, uint16_t flags);
void gmPlyWheelRunMain(GM_PLY_WORK* ply);
