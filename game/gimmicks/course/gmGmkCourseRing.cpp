/*
 * Lets either player collect a ring by passing through it, whatever way the course has turned it.
 * The matrix copied into the ring's own model serves the drawing and the pass test alike. The
 * first general word links the two callbacks: once the test marks the ring collected, both the
 * test and the draw stop acting on it.
 */
#include "game/gimmicks/course/gmGmkCourseRing.h"

#include <cmath>

#include "framework/gsTask.h"
#include "game/gimmicks/common/gmGmkPly.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/play/gmRing.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmObjSys.h"

namespace {

constexpr uint16_t kCourseRingPriority = 0x10F6;
constexpr uint8_t kCourseRingGroup = 2;
constexpr uint16_t kCourseRingKind = 2;
constexpr int32_t kCourseRingCollected = 1;

GM_GMK_COURSE_RING* courseRingOf(GM_OBJ_WORK* o) { return reinterpret_cast<GM_GMK_COURSE_RING*>(o); }

float courseRingLength(const QX_VECTOR& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

}  // namespace

// Opposite faces have opposite offsets, so at most one of each pair counts, and a result of 3
// means all three axes passed. With extents of 20, an unturned ring and a player at (12, 9, 20)
// from the centre, d is 25 and s is 10: the offset of 20 gives 25 - 10 * 25 / 20 = 12.5, within
// 13, and the offsets of 12 and 9 give less, so the result is 3.
int32_t gmGmkCourseRingFaces(const QX_MATRIX& m, const GM_VEC3& c, const uint16_t extent[3], const GM_VEC3& player) {
  // The axes: M applied to (0, -1, 0), (1, 0, 0) and (0, 0, 1) as points,
  // scaled by half the y, x and z extents.
  const QX_VECTOR units[3] = {{0.0f, -1.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
  const float halves[3] = {float(extent[1]) * 0.5f, float(extent[0]) * 0.5f, float(extent[2]) * 0.5f};
  const QX_VECTOR l{player.x - c.x, player.y - c.y, player.z - c.z};
  const float d = courseRingLength(l);
  int32_t count = 0;
  for (int i = 0; i < 3; ++i) {
    QX_VECTOR axis;
    qxVecTransform(&axis, &m, &units[i]);
    for (const float sign : {1.0f, -1.0f}) {
      // The face centre less the ring position.
      const QX_VECTOR a{sign * axis.x * halves[i], sign * axis.y * halves[i], sign * axis.z * halves[i]};
      const float s = courseRingLength(a);
      // A zero extent puts the face on the centre, and the division below would have no valid
      // result.
      if (s == 0.0f) continue;
      const float o = (l.x * a.x + l.y * a.y + l.z * a.z) / s;
      if (o <= 0.0f) continue;
      if (o < 0.0001f || d - s * d / o <= kGmGmkCourseRingReach) ++count;
    }
  }
  return count;
}

GM_OBJ_WORK* gmGmkCourseRingCreate(const GM_VEC3& point, const QX_MATRIX& orientation) {
  GM_OBJ_WORK* o = gmObjCreate(kCourseRingPriority, kCourseRingGroup, 0, sizeof(GM_GMK_COURSE_RING), "course ring");
  if (!o) return nullptr;
  GM_GMK_COURSE_RING* r = courseRingOf(o);
  o->kind = kCourseRingKind;
  o->pos = point;
  o->gravity = 0.1640625f;
  o->fallSpeedMax = 15.0f;
  o->moveFlags |= kGmMoveNoMoveCb | kGmMoveNoMap;
  o->dispFlags |= kGmDispPostMatrix | kGmDispNoFacing | kGmDispRawY;
  o->flags |= kGmObjNoWait | kGmObjNoCull | kGmObjDefeated;
  // A model of its own, copied from the shared ring model.
  if (GM_MODEL* m = gmObjAttachModel(nullptr, o, &gmRingModel)) qxMatrixCopy(&m->postMatrix, &orientation);
  r->extent[0] = r->extent[1] = r->extent[2] = kGmGmkCourseRingExtent;
  o->word[0].i = 0;
  o->main = nullptr;
  o->main2 = gmGmkCourseRingMain;
  o->draw = gmGmkCourseRingDraw;
  o->task->destroy = gmGmkEffectDestroy;
  return o;
}

void gmGmkCourseRingMain(GM_OBJ_WORK* o) {
  // The model is required because its matrix supplies the ring's orientation.
  if (o->word[0].i == kCourseRingCollected || !o->model) return;
  const QX_MATRIX m = o->model->postMatrix;
  for (GM_OBJ_WORK* p : gmPlayerObjects) {
    if (!p || gmGmkCourseRingFaces(m, o->pos, courseRingOf(o)->extent, p->pos) < 3) continue;
    gmGmkPly().addRings(1);
    if (GM_EFF_WORK* e = gmEffSpawn(53, nullptr)) e->obj.pos = o->pos;
    o->word[0].i = kCourseRingCollected;
    // Leaving here keeps a second player in reach on the same frame from adding another ring.
    return;
  }
}

void gmGmkCourseRingDraw(GM_OBJ_WORK* o) {
  if (o->word[0].i != kCourseRingCollected) gmObjDraw(o);
}
