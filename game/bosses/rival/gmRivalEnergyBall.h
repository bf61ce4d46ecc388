// The final-zone rival's energy ball: raised over its head (effect 177),
// grown, then thrown (178) along one of three curved routes of the race
// block; it hurts the players it reaches, bursts on the floor (179, hurting
// for 55 frames) and vanishes at the end of its route. gmRivalEnergyBall
// names the live charge or flying ball; the rival's throw waits for it to
// be gone.
#pragma once
#include <cstdint>

#include "game/objects/gmObjHandle.h"

struct GS_TASK_HEAD;
struct GM_HIT_BOX;
struct GM_OBJ_WORK;
struct GM_PLY_WORK;

inline constexpr float kGmRivalBallReach = 64.0f;

extern GM_OBJ_HANDLE gmRivalEnergyBall;
// The path point of the last frame (x, y, z).
extern float gmRivalBallPathPrev[3];

GM_OBJ_WORK* gmRivalEnergyBallCreate(GM_PLY_WORK* rival, int32_t route);
void gmRivalEnergyBallCharge(GM_OBJ_WORK* ball);
GM_OBJ_WORK* gmRivalEnergyBallLaunch(GM_OBJ_WORK* charge);
void gmRivalEnergyBallFly(GM_OBJ_WORK* ball);
void gmRivalEnergyBallHit(GM_HIT_BOX* own, GM_HIT_BOX* other);
// The contact counts when the circle of radius 64 about the ball reaches the
// other box's rectangle.
int gmRivalEnergyBallAccept(GM_HIT_BOX* own, GM_HIT_BOX* other);
// The distance from (x, y) to the rectangle; 0 inside.
float gmRivalBallRectDistance(float x, float y, float x0, float y0, float x1, float y1);
void gmRivalEnergyBallTrail(GM_OBJ_WORK* trail);
GM_OBJ_WORK* gmRivalEnergyBallBurst(GM_OBJ_WORK* ball);
void gmRivalEnergyBallBurstMain(GM_OBJ_WORK* burst);
void gmRivalEnergyBallPop(GM_OBJ_WORK* pop);
void gmRivalEnergyBallDestroy(GS_TASK_HEAD* head);
