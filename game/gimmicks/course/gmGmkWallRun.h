// The wall-run ramp (type 586) and wall area (type 587): invisible layout
// objects that hand a player onto a wall that faces the camera and back
// down. The ramp's entry box starts the run-up, its exit box the run-down;
// an area's bounds become the limits of a player running on the wall
// (state 149) inside it. The run itself is the player's.
#pragma once
#include <cstdint>

#include "game/gimmicks/common/gmGmkCommon.h"

struct GM_EVT_REC;

inline constexpr uint16_t kGmGmkWallRampType = 586;
inline constexpr uint16_t kGmGmkWallAreaType = 587;

GM_OBJ_WORK* gmGmkWallRampCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmGmkWallAreaCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
void gmGmkWallRampEnterHit(GM_HIT_BOX* own, GM_HIT_BOX* other);
void gmGmkWallRampLeaveHit(GM_HIT_BOX* own, GM_HIT_BOX* other);
int gmGmkWallAreaAccept(GM_HIT_BOX* own, GM_HIT_BOX* other);
void gmGmkWallAreaHit(GM_HIT_BOX* own, GM_HIT_BOX* other);
