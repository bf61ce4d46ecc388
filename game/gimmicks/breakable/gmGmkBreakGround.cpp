/*
 * Runs a ledge through three states held in w->state: groundWait looks for the lead on the ledge,
 * groundShake jitters it and swaps in the breaking model, and groundFall removes it once the
 * motion is over. Each state installs its successor and none leads back, so a triggered ledge
 * cannot be stopped. The plain and the mirrored ledge share this code; side picks their models,
 * motion and the sign of their offsets. The two lights are module state, independent of any ledge.
 */
#include "game/gimmicks/breakable/gmGmkBreakGround.h"

#include "framework/gsSnd.h"
#include "game/gimmicks/common/gmGmkSlotAnims.h"
#include "game/gimmicks/common/gmGmkSolidShape.h"
#include "game/manager/base/gmDepth.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmDrawExec.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmModelSet.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"

namespace {

constexpr int32_t kGroundZoneRow = 6;
// One cycle sums to zero. The timer starts at 45 and is decremented before the test, so 44 steps
// run, eleven whole cycles, and the ledge breaks at the height where it started.
constexpr int8_t kGroundShake[4] = {-1, 0, 1, 0};
constexpr uint32_t kGroundSolidFlags = 0x18000000;
constexpr uint16_t kGroundOneWay = 0x1;
constexpr uint16_t kGroundRecSolid = 0x80;  // record flag: landed on from every side

GM_GMK_LIGHT groundLights[2];

bool groundMirror(const GM_GMK_BREAK_GROUND* w) { return w->side != 0; }

void groundFall(GM_GMK_BREAK_GROUND* w) {
  GM_OBJ_WORK* o = gmGmkObj(w);
  // Without a model (a set the stage never loaded) there is no motion to
  // wait for.
  if (!o->model || (o->dispFlags & kGmDispEnded)) o->flags |= kGmObjKillNext;
}

void groundShake(GM_GMK_BREAK_GROUND* w) {
  GM_OBJ_WORK* o = gmGmkObj(w);
  if (--w->timer > 0) {
    o->pos.y += float(kGroundShake[w->shakeIndex & 3]);
    ++w->shakeIndex;
    return;
  }
  const bool mirror = groundMirror(w);
  // An owned model has to be detached while o->model still points to it; the breaking model is
  // then attached through the same w->model storage.
  if (o->model && (o->flags & kGmObjOwnsModel)) gmObjDetachModel(o);
  o->flags &= ~kGmObjModelCopy;
  o->model = nullptr;
  int32_t count = 0;
  const GM_MODEL* set = gmModelSetKept(kGmGmkBreakGroundModelSlot, &count);
  if (GM_MODEL* m = gmGmkAttachModel(o, &w->model, set, count, mirror ? 3 : 2, -1)) {
    gmGmkBindSlotMotions(m, kGmGmkBreakGroundMotionSlot);
    m->drawFlagsB = (m->drawFlagsB & ~0x1u) | (mirror ? 0x4u : 0x2u);
  }
  // The motion order is the reverse of the model order: the mirrored ledge uses model 3 with
  // motion 0, the plain one model 2 with motion 1.
  gmObjSetMotion(o, mirror ? 0 : 1);
  // Loop and held are cleared because groundFall waits for the motion to end.
  o->dispFlags &= ~(kGmDispLoop | kGmDispHeld);
  // The solid goes as the break motion starts, so the ledge no longer carries anyone while it
  // crumbles.
  w->so.solid.owner = nullptr;
  gsSndPlayCue(nullptr, "BreakGround", 0);
  w->state = groundFall;
}

void groundWait(GM_GMK_BREAK_GROUND* w) {
  GM_OBJ_WORK* o = gmGmkObj(w);
  GM_PLY_WORK* p = gmPlyOfSlot(0);
  if (!p || p->obj.rideOn != o->handle) return;
  const GM_OBJ_WORK& po = p->obj;
  // Both edges of the player's map box must lie in the range. For a plain ledge at x 1000 that is
  // 1068 to 1128, so a box from -8 to 8 triggers it with the player between 1076 and 1120.
  if (po.pos.x + float(po.mapBox[0]) < o->pos.x + w->rangeStart) return;
  if (po.pos.x + float(po.mapBox[2]) > o->pos.x + w->rangeEnd) return;
  if (GM_EFF_WORK* e = gmEffSpawnZone(0, nullptr, kGroundZoneRow)) {
    e->obj.pos = GM_VEC3{o->pos.x + (groundMirror(w) ? -64.0f : 64.0f), o->pos.y, o->pos.z + 32.0f};
  }
  w->timer = kGmGmkBreakGroundShakeFrames;
  w->shakeIndex = 0;
  w->state = groundShake;
}

GM_OBJ_WORK* groundCreate(GM_EVT_REC* rec, float x, float y, uint16_t side) {
  GM_GMK_CREATE c;
  c.moveSet = 0x2100;
  c.dispSet = 0x400000;
  c.objSet = kGmObjDefeated;
  GM_GMK_BREAK_GROUND* w = gmGmkCreate<GM_GMK_BREAK_GROUND>(rec, x, y, c);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  const bool mirror = side != 0;
  w->side = side;
  w->rangeStart = mirror ? -128.0f : 68.0f;
  w->rangeEnd = mirror ? -68.0f : 128.0f;
  int32_t count = 0;
  const GM_MODEL* set = gmModelSetKept(kGmGmkBreakGroundModelSlot, &count);
  if (GM_MODEL* m = gmGmkAttachModel(o, &w->model, set, count, mirror ? 1 : 0, -1)) {
    m->drawFlagsB = (m->drawFlagsB & ~0x1u) | 0x20u;
  }
  o->pos.z = gmDepthEntry(4) - 1.0f;
  GM_SOLID& s = w->so.solid;
  s.owner = o;
  s.width = 60;
  s.height = 32;
  s.boxLeft = mirror ? -128 : 68;
  s.boxTop = 0;
  gmGmkSolidBlock(&s);
  s.flags |= kGroundSolidFlags;
  // A missing record also gives the one-way solid.
  if (!(rec && (rec->flags & kGroundRecSolid))) s.attribute = kGroundOneWay;
  w->state = groundWait;
  o->main2 = gmGmkRunState<GM_GMK_BREAK_GROUND>;
  return o;
}

}  // namespace

GM_OBJ_WORK* gmGmkBreakGroundCreate(GM_EVT_REC* rec, float x, float y, int32_t) { return groundCreate(rec, x, y, 0); }

GM_OBJ_WORK* gmGmkBreakGroundCreateMirror(GM_EVT_REC* rec, float x, float y, int32_t) {
  return groundCreate(rec, x, y, 0x8000);
}

void gmGmkBreakGroundSetLights() {
  constexpr QX_VECTOR kRaw[2] = {{-0.5f, -0.05f, -1.0f}, {0.4f, -0.05f, -1.0f}};
  for (int i = 0; i < 2; ++i) {
    GM_GMK_LIGHT& l = groundLights[i];
    l.color = QX_RGBA{0.65f, 0.65f, 0.65f, 1.0f};
    l.intensity = 1.0f;
    qxVecNormalize(&l.direction, &kRaw[i]);
    gmLightSetParallel(1 + i, &l.color, l.intensity, &l.direction);
    l.active = 1;
  }
}

const GM_GMK_LIGHT& gmGmkBreakGroundLight(int32_t i) { return groundLights[i == 1 ? 1 : 0]; }
