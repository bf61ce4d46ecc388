// What the final-zone controller offers its rival states and its machine:
// the timing tables, the machine's move choice, the base height, the cue
// players, the two-half ease, the screen-place steering, the landing speed,
// the leading player and the braking test. Every service answers its
// neutral value while no controller lives.
#pragma once
#include <cstdint>

struct GM_OBJ_WORK;
struct GM_PLY_WORK;
struct GS_SND_CUE;

// Frames of the rival's charge: the first of words 418-421 at least the hit
// points picks words 422-425; 120 when none does or there is no controller.
float gmRaceChargeTime();
// Frames of rest before the next charge: words 413-416 by words 409-412, 0
// above them; right after a hit (the previous first action 7) word 417 is
// added, floored at 0; 120 without a controller.
float gmRaceRestTime();
// The machine's next move: 0 hop, 2 leap, 1 swoop, -1 none (the move counter
// forces a swoop after two nones); 0 without a controller.
int32_t gmRaceRollMove();
// Frames before the machine's next move.
int32_t gmRaceRollWait();
// The weighted lists the two rolls draw from.
extern const int32_t gmRaceWaitList[6];
extern const int32_t gmRaceMoveLists[3][4];

float gmRaceToBaseY(float y);
float gmRaceFromBaseY(float y);
// The controller's base y (the scroll origin's y without one).
float gmRaceBaseY();
float gmRaceCtrlX();
GS_SND_CUE* gmRaceCue1();
GS_SND_CUE* gmRaceCue2();
GS_SND_CUE* gmRaceCue3();
// The escape has begun and the rival's blink is over.
int gmRaceEscapeReady();
// The default callback of the action tables' waiting rows.
int32_t gmReturnMinusOne();

// From a to b over `total` frames at frame t, in two halves of power n + 1.
float gmRaceEase(int32_t n, float a, float b, float total, float t);
// Keeps obj at screen x `offset` with the scroll: 1 while it steers, else
// its on-ground bit.
int gmRaceKeepScreenX(GM_OBJ_WORK* obj, float offset, float step, float extra);
// An object comes down: the air x carried into the ground speed along the
// slope, the air x cleared.
void gmRaceLandSpeed(GM_OBJ_WORK* obj);
// The player ahead and free (not carried, not in states 31 or 33); null when
// neither is free.
GM_PLY_WORK* gmRaceLeader();
// The player on the ground can brake to a stop before x.
int gmRaceCanStopBy(const GM_PLY_WORK* ply, float x);
