/*
 * Sets up a gear wheel, tests whether it has reached the end of its travel and draws it with its
 * two extra parts. Set-up records the axis in word[0] and the limits in the work, and the limit
 * test reads both back, together with the direction bit in the event record. The turn lives in the
 * model's post matrix, which the draw hands on to the parts.
 */
#include "game/gimmicks/gmGmkGearWheel.h"

#include "game/manager/gmDepth.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEvtLayer.h"
#include "game/player/gmPlyWork.h"

namespace {

constexpr uint32_t kWheelMeshed = 0x1;
constexpr uint32_t kWheelVertical = 0x8;

}  // namespace

void gmGmkGearSpin(GM_MODEL* model, uint16_t angle) {
  QX_MATRIX m;
  qxMatrixIdentity(&m);
  qxMatrixRotateZ(&model->postMatrix, &m, angle);
}

void gmGmkGearWheelSetUp(GM_OBJ_WORK* o, int32_t extra) {
  GM_GMK_GEAR* w = gmGmkWork<GM_GMK_GEAR>(o);
  const uint16_t flags = w->so.rec ? w->so.rec->flags : 0;
  // Until its rolling is built the wheel stands where it is placed, solid.
  o->moveFlags |= 0x2100u;
  if (flags & 0x1u) {
    o->word[0].u |= kWheelVertical;
    // 0x4000 is a quarter of the 0x10000 angle range, so a vertical wheel is turned to match its
    // axis.
    o->angle[2] = 0x4000;
  }
  if (flags & 0x8u) o->word[0].u |= 0x4u;
  // Placeholder limits: a forward wheel at 100 fails 2147483648 <= 100, a backward one fails 0 >=
  // 100, so neither reads as at its limit.
  const float far = (flags & 0x2u) ? 0.0f : 2147483648.0f;
  w->limitX = w->limitY = far;
  if (extra) {
    gmGmkGearSpin(&w->model, 0xAAA);
    o->flags |= kGmObjDefeated;
    w->so.stageFlags |= 0x1u;
  }
  o->main2 = nullptr;
}

// Accepts any object: null, another kind or another gimmick type answers 0 before the cast.
int gmGmkGearWheelAtLimit(const GM_OBJ_WORK* o) {
  if (!o || o->kind != kGmObjKindOther || gmGmkType(o) != kGmGmkGearWheelType) return 0;
  const GM_GMK_GEAR* w = reinterpret_cast<const GM_GMK_GEAR*>(o);
  const bool back = w->so.rec && (w->so.rec->flags & 0x2u);
  const bool vertical = (o->word[0].u & kWheelVertical) != 0;
  const float limit = vertical ? w->limitY : w->limitX;
  const float at = vertical ? o->pos.y : o->pos.x;
  return (back ? limit >= at : limit <= at) ? 1 : 0;
}

void gmGmkGearWheelMesh(GM_OBJ_WORK* o, float dx, float dy) {
  GM_GMK_GEAR* w = gmGmkWork<GM_GMK_GEAR>(o);
  o->flags |= kGmObjDefeated;
  o->word[0].u |= kWheelMeshed;
  // The rider is held as a handle, so it is looked up on each call; without one, or with a rider
  // that is no player, only the wheel's own bits change.
  if (GM_OBJ_WORK* r = gmObjGet(w->rider)) {
    if (r->kind == kGmObjKindPlayer) {
      GM_PLY_WORK* p = gmPlyWork(r);
      p->cameraOffset[0] += dx;
      p->cameraOffset[1] += dy;
    }
  }
}

void gmGmkGearWheelDraw(GM_OBJ_WORK* o) {
  gmObjDraw(o);
  GM_GMK_GEAR* w = gmGmkWork<GM_GMK_GEAR>(o);
  if (!o->model || (o->dispFlags & kGmDispHidden)) return;
  const float base = gmDepthEntry(2);
  GM_MODEL* parts[2] = {&w->part1, &w->part2};
  const int depth[2] = {24, 23};
  for (int i = 0; i < 2; ++i) {
    if (!parts[i]->modelObj) continue;
    // Copied at each draw so that the parts turn with the wheel.
    parts[i]->postMatrix = w->model.postMatrix;
    // Depth is taken relative to entry 2, so only the difference moves a part in z.
    const GM_VEC3 at{o->pos.x, o->pos.y, o->pos.z + (gmDepthEntry(depth[i]) - base)};
    // A fresh copy per part keeps changes made through the pointer out of the object and the next
    // part.
    uint32_t flags = o->dispFlags;
    gmModelDraw(&at, parts[i], o->angle, &o->scale, &flags);
  }
}
