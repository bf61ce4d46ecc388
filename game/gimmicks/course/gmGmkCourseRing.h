// The course ring: a single ring that the special stage's course controller
// places beside its course, turned by a matrix the course supplies. It has
// no placement type; either player passing through it collects it once,
// after which it stays, invisible and inert, until the controller ends it.
#pragma once
#include <cstdint>

#include "game/gimmicks/common/gmGmkCommon.h"

inline constexpr uint16_t kGmGmkCourseRingExtent = 20;
// A face counts while the player lies no further than this beyond its plane.
inline constexpr float kGmGmkCourseRingReach = 13.0f;

struct GM_GMK_COURSE_RING {
  GM_OBJ_WORK obj;
  uint16_t extent[3];  // x, y, z
};

// Makes the ring at `point`, its model turned by a copy of `orientation`.
// Null when no object could be made.
GM_OBJ_WORK* gmGmkCourseRingCreate(const GM_VEC3& point, const QX_MATRIX& orientation);
// The pass-through test (second main) and the draw (nothing once collected).
void gmGmkCourseRingMain(GM_OBJ_WORK* ring);
void gmGmkCourseRingDraw(GM_OBJ_WORK* ring);
// How many of the six faces of a ring at `centre` with `orientation` and
// extents `extent` count `player` as passing: a face whose outward offset
// o from the centre has o <= 0 does not count, |o| < 0.0001 counts, else it
// counts while the player lies at most 13 units beyond the face plane. Three
// faces collect the ring.
int32_t gmGmkCourseRingFaces(const QX_MATRIX& orientation, const GM_VEC3& centre, const uint16_t extent[3],
                             const GM_VEC3& player);
