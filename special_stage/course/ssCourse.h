// The in-game special stage's course: a half-pipe of radius 200 around a
// centre line, of which a 120-degree floor is built. Course pieces are
// precomputed triangle meshes with their centre line and floor directions;
// course nodes place a piece in the world. A course path is a node seen
// through its piece: world centre points, world floor directions, placement
// and the links to the previous and next node. The players and the game
// camera ask where a point lies relative to a path (ssCourseGetSide).
#pragma once
#include <cstdint>

#include "game/objects/gmObjWork.h"
#include "graphics/qxMath.h"

struct GM_GAME_HOOKS;

inline constexpr float kSsCourseRadius = 197.0f;  // the course radius 200 less 3
inline constexpr int32_t kSsCoursePathSlots = 9;

// Vertex format 4 of the primitive drawer: position, colour, texture u, v.
struct SS_COURSE_VERTEX {
  float x, y, z;
  uint32_t color;
  float u, v;
};
static_assert(sizeof(SS_COURSE_VERTEX) == 24);

// One built piece. Points and floor directions are piece-local, one per step
// boundary (steps + 1 of each).
struct SS_COURSE_PIECE {
  SS_COURSE_VERTEX* vertices;
  int32_t vertexCount;
  GM_VEC3* points;
  GM_VEC3* floorDirs;
  int32_t pointCount;
  float twistStart, twistEnd;  // degrees
  float lengthOrRadius;
  float arc;  // degrees, 0 for the straight piece
  float firstV, lastV;
};

// A course node seen through its piece. The points and floor directions are
// in world space (the node's placement applied); without a piece both are
// null and count is 0.
struct SS_COURSE_PATH {
  const GM_VEC3* points;
  int32_t count;
  const SS_COURSE_PATH* next;
  const GM_VEC3* normals = nullptr;  // floor directions, unit, one per point
  const SS_COURSE_PATH* prev = nullptr;
  GM_VEC3 position{};
  QX_MATRIX orientation{};
  int32_t slot = 0;
  int32_t piece = 0;
};

// The cross-section's radius at an angle (200 everywhere) and its tangent
// angle there.
float ssCourseRadiusAt(QX_ANGLE angle);
QX_ANGLE ssCourseTangentAt(QX_ANGLE angle);

// The five pieces of the stage start: slot 0 the straight piece of 1000
// along +X, slots 1 to 4 the quarter curves of radius 500 about Z and Y.
// Building twice frees the first set.
void ssCoursePiecesBuild();
void ssCoursePiecesFree();
// Null when the slot or index holds no piece.
const SS_COURSE_PIECE* ssCoursePiece(int32_t slot, int32_t index);
int32_t ssCoursePieceCount(int32_t slot);

// World centre point i and floor direction i of a path: 0 (and out
// untouched) when the path has no piece or i lies outside it.
int ssCourseGetPoint(const SS_COURSE_PATH* path, GM_VEC3* out, int32_t i);
int ssCourseGetFloorDir(const SS_COURSE_PATH* path, GM_VEC3* out, int32_t i);

// Locates point on the path: 0 without data or with fewer than 2 points;
// 2 or 3 when it lies before the start or past the end (the walk runs past
// the last segment); else the closest point (and its segment) is stored and
// the result is 4 when the point lies beyond the rim (197 from the centre
// line), 1 otherwise.
int32_t ssCourseGetSide(const SS_COURSE_PATH* path, const GM_VEC3* point, GM_VEC3* projection, int32_t* segment);

// Vector helpers the course and its players share. ssVecTurnToward turns a
// toward b about unit(a x b) by fraction x the angle between them (the dot
// product clamped to [-1, 1]); parallel vectors give a.
GM_VEC3 ssVecTurnToward(const GM_VEC3& a, const GM_VEC3& b, float fraction);
// Right-handed rotation of v about the unit axis by angle.
GM_VEC3 ssVecRotate(const GM_VEC3& v, const GM_VEC3& axis, QX_ANGLE angle);
GM_VEC3 ssVecRotateRad(const GM_VEC3& v, const GM_VEC3& axis, float radians);
// The rotation matrix of ssVecRotateRad.
void ssMatRotateRad(QX_MATRIX* out, const GM_VEC3& axis, float radians);
GM_VEC3 ssVecUnit(const GM_VEC3& v);
inline GM_VEC3 ssVecAdd(const GM_VEC3& a, const GM_VEC3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline GM_VEC3 ssVecSub(const GM_VEC3& a, const GM_VEC3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline GM_VEC3 ssVecScale(const GM_VEC3& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline float ssVecDot(const GM_VEC3& a, const GM_VEC3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline GM_VEC3 ssVecCross(const GM_VEC3& a, const GM_VEC3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// The angle between two unit vectors in radians, the dot product clamped.
float ssVecAngle(const GM_VEC3& a, const GM_VEC3& b);

void ssCourseGameHooksFill(GM_GAME_HOOKS* hooks);
