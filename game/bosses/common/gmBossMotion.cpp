#include "game/bosses/common/gmBossMotion.h"

#include "framework/kyMotion.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmHitBox.h"
#include "game/objects/gmModel.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmObjWork.h"

namespace {

KY_MOTION* bossMotionOf(const GM_OBJ_WORK* obj) {
  return (obj && obj->model) ? obj->model->motion : nullptr;
}

// A part that will never play a motion: it has no model (its file was
// refused or its set is short), its model's build was refused, or the model
// is built and no motion was bound to it. A model still building is not one:
// its binds wait for the build.
bool bossMotionNever(const GM_OBJ_WORK* obj) {
  if (!obj) return false;
  const GM_MODEL* m = obj->model;
  if (!m) return true;
  return !m->motion && !(m->flags & kGmModelBuilding);
}

// E = last - first - 1 and F = frame + speed * timeStep of the current
// motion; false without a controller.
bool bossMotionEndTerms(const GM_OBJ_WORK* obj, float* e, float* f) {
  KY_MOTION* mo = bossMotionOf(obj);
  if (!mo) return false;
  const GM_MODEL* m = obj->model;
  const int32_t id = int32_t(m->motionId[0]);
  *e = kyMotionLastFrame(mo, id) - kyMotionFirstFrame(mo, id) - 1.0f;
  *f = m->motionFrame[0] + m->motionSpeed[0] * gmObjSys.timeStep;
  return true;
}

struct BossBoxSpan {
  int32_t low;
  int32_t size;
  int32_t centre;
};

BossBoxSpan bossBoxSpan(const GM_HIT_BOX* box, int axis) {
  int32_t lo[3];
  uint16_t sz[3];
  gmHitBoxGetMin(box, &lo[0], &lo[1], &lo[2]);
  gmHitBoxGetSize(box, &sz[0], &sz[1], &sz[2]);
  return {lo[axis], int32_t(sz[axis]), lo[axis] + (int32_t(sz[axis]) >> 1)};
}

int bossBoxOverlapAxis(const GM_HIT_BOX* a, const GM_HIT_BOX* b, float* out, int axis) {
  const BossBoxSpan sa = bossBoxSpan(a, axis);
  const BossBoxSpan sb = bossBoxSpan(b, axis);
  int hit;
  if (sb.centre > sa.centre) {
    hit = (sa.low + sa.size >= sb.centre) || (sa.centre >= sb.low);
  } else if (sb.centre == sa.centre) {
    hit = 1;
  } else {
    hit = (sb.low + sb.size >= sa.centre) || (sb.centre >= sa.low);
  }
  if (out) *out = float(sb.centre - sa.centre);
  return hit;
}

}  // namespace

void gmBossSetMotion(uint32_t motionId, GM_OBJ_WORK* obj, int loop, int blend) {
  if (!obj) return;
  obj->dispFlags &= ~(kGmDispLoop | kGmDispEnded);
  KY_MOTION* mo = bossMotionOf(obj);
  if (mo) {
    GM_MODEL* m = obj->model;
    if (blend) {
      gmModelBlendMotion(m, motionId);
    } else {
      gmModelNoteMotion(m, motionId);
      m->motionId[0] = motionId;
      kyMotionSet(mo, 0, int32_t(motionId));
      m->motionFrame[0] = 0.0f;
    }
  } else if (bossMotionNever(obj)) {
    // Nothing will ever report this motion's end: it has ended now, so that
    // whatever waits on the bit goes on.
    obj->dispFlags |= kGmDispEnded;
  }
  if (loop) obj->dispFlags |= kGmDispLoop;
}

int gmBossIsMotionDone(const GM_OBJ_WORK* obj) {
  if (obj && (obj->dispFlags & kGmDispEnded)) return 1;
  if (bossMotionNever(obj)) return 1;
  float e, f;
  return (bossMotionEndTerms(obj, &e, &f) && e < f) ? 1 : 0;
}

int gmBossMotionOvershoot(const GM_OBJ_WORK* obj, float* out) {
  float e, f;
  const bool over = bossMotionEndTerms(obj, &e, &f) && e < f;
  if (out) *out = over ? f - e : 0.0f;
  return over ? 1 : 0;
}

int gmBossIsMotionNearEnd(const GM_OBJ_WORK* obj, float fraction) {
  if (obj && (obj->dispFlags & kGmDispEnded)) return 1;
  if (bossMotionNever(obj)) return 1;
  float o = 0.0f;
  gmBossMotionOvershoot(obj, &o);
  if (!bossMotionOf(obj)) return 0;
  const float step = obj->model->motionSpeed[0] * gmObjSys.timeStep;
  if (step * fraction < o) return gmBossIsMotionDone(obj);
  return 0;
}

float gmBossMotionSpeedFor(const GM_OBJ_WORK* obj, uint32_t motionId, float frames) {
  KY_MOTION* mo = bossMotionOf(obj);
  if (!(frames > 0.0f) || !mo) return 0.0f;
  const int32_t id = int32_t(motionId);
  return (kyMotionLastFrame(mo, id) - kyMotionFirstFrame(mo, id)) / frames;
}

int gmBossBoxOverlapX(const GM_HIT_BOX* a, const GM_HIT_BOX* b, float* out) {
  return bossBoxOverlapAxis(a, b, out, 0);
}

int gmBossBoxOverlapY(const GM_HIT_BOX* a, const GM_HIT_BOX* b, float* out) {
  return bossBoxOverlapAxis(a, b, out, 1);
}

int gmBossBoxSide(const GM_HIT_BOX* a, const GM_HIT_BOX* b) {
  if (gmBossBoxOverlapY(a, b, nullptr)) {
    float dx = 0.0f;
    gmBossBoxOverlapX(a, b, &dx);
    return dx < 0.0f ? kGmBossSideLeft : kGmBossSideRight;
  }
  float dy = 0.0f;
  gmBossBoxOverlapY(a, b, &dy);
  return dy < 0.0f ? kGmBossSideAbove : kGmBossSideBelow;
}

int gmBossSegmentCrossY(GM_VEC3* out, float h, const GM_VEC3* p, const GM_VEC3* q) {
  if ((q->y > h && p->y > h) || (q->y < h && p->y < h)) return 0;
  const GM_VEC3 d{p->x - q->x, p->y - q->y, p->z - q->z};
  // With both ends on the line d.y is 0: q is the answer.
  const float t = (d.y != 0.0f) ? (h - q->y) / d.y : 0.0f;
  *out = {q->x + d.x * t, q->y + d.y * t, q->z + d.z * t};
  return 1;
}

void gmBossPlayRowHalf(const GM_BOSS_ROW_HALF* h, GM_OBJ_WORK* target) {
  if (!h || !target) return;
  if (!h->skip) gmBossSetMotion(h->motion, target, h->loop, h->blend);
  if (GM_MODEL* m = target->model) {
    m->motionSpeed[0] = h->speed;
    m->blendStep = h->blendRate;
  }
}
