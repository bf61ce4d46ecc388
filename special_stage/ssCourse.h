// The least of the special stage's course that the game camera asks: a
// course path (a polyline of points, linked to the next path) and the
// special-stage player's record as the camera reads it, and the side test
// that locates a point on a path. The special stage built later completes
// this.
#pragma once
#include <cstdint>

#include "game/objects/gmObjWork.h"

struct GM_GAME_HOOKS;

inline constexpr float kSsCourseRadius = 197.0f;  // the course radius 200 less 3

struct SS_COURSE_PATH {
  const GM_VEC3* points;
  int32_t count;
  const SS_COURSE_PATH* next;
};

// The special-stage player: the common object work, then the path it runs
// on (null off the course), its forward direction and the surface normal.
struct SS_PLAYER {
  GM_OBJ_WORK obj;
  const SS_COURSE_PATH* path;
  GM_VEC3 forward;
  GM_VEC3 normal;
};

// Locates point on the path: 0 without data or with fewer than 2 points;
// 2 or 3 when it lies before the start or past the end (the walk runs past
// the last segment); else the projection (and its segment) is stored and the
// result is 4 when the point lies farther than 197 from it, 1 otherwise.
int32_t ssCourseGetSide(const SS_COURSE_PATH* path, const GM_VEC3* point, GM_VEC3* projection, int32_t* segment);

void ssCourseGameHooksFill(GM_GAME_HOOKS* hooks);
