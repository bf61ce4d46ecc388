/*
 * Builds static scenery boxes sized from record bytes, and solid blocks that travel vertically to
 * a target height stored in word[1]. Creation fixes that target once. The raise and lower calls
 * then give the block a speed, gmObjMove and a per-run handler in main2, and the handler compares
 * pos.y with the target until liftStop snaps the block there and removes both. Y grows downward,
 * so rising means a negative speed and a smaller target.
 */
#include "game/gimmicks/machinery/gmGmkLiftBlock.h"

#include <cmath>
#include <cstddef>

#include "framework/gsTask.h"
#include "framework/kyEffect.h"
#include "game/gimmicks/common/gmGmkPly.h"
#include "game/gimmicks/common/gmGmkSecondModel.h"
#include "game/gimmicks/common/gmGmkSolidShape.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmMapColl.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmObjMove.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmResTable.h"
#include "game/objects/gmStageHooks.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"

static_assert(offsetof(GM_GMK_LIFT_BLOCK, second) == offsetof(GM_GMK_SECOND_MODEL_WORK, second),
              "the second model's destroy releases the lifting block's second model");

namespace {

constexpr int32_t kLiftZoneFinal = 4, kLiftZoneCampaign = 7;
constexpr float kLiftSpeed = 4.0f;
constexpr int32_t kLiftEffect = 47;
constexpr uint32_t kLiftStageFlag = 0x4000;

bool liftZoneFinal() { return gmStageZone(gmStageNo) == kLiftZoneFinal; }

GM_GMK_LIFT_BLOCK* liftOf(GM_OBJ_WORK* o) { return gmGmkWork<GM_GMK_LIFT_BLOCK>(o); }
// The target is kept as an integer, so a fractional height is cut toward zero: 36.5 becomes 36.
float liftTarget(const GM_OBJ_WORK* o) { return float(o->word[1].i); }

// Snapping to the target removes any overshoot from the 4-unit step. With main2 and move cleared,
// nothing drives the block until another raise or lower call. The effect is told to stop, not
// killed, and its handle is dropped at once so a later move can spawn a new one.
void liftStop(GM_OBJ_WORK* o) {
  GM_GMK_LIFT_BLOCK* w = liftOf(o);
  o->pos.y = liftTarget(o);
  o->speed.y = 0.0f;
  o->main2 = nullptr;
  o->move = nullptr;
  if (GM_OBJ_WORK* e = gmObjGet(w->effect)) {
    if (e->effect && e->effect->effect) kyEffectStop(e->effect->effect);
  }
  w->effect = {};
}

void liftEffect(GM_OBJ_WORK* o, float dx, float dy) {
  GM_GMK_LIFT_BLOCK* w = liftOf(o);
  // The live-handle test keeps a repeated raise or lower call during the move from stacking a
  // second effect.
  if (!liftZoneFinal() || gmObjGet(w->effect)) return;
  if (GM_EFF_WORK* e = gmEffSpawn(kLiftEffect, nullptr)) {
    e->obj.pos = GM_VEC3{o->pos.x + dx, o->pos.y + dy, gmDepthEntry(23)};
    w->effect = gmObjHandle(&e->obj);
  }
}

// The second model is drawn at an explicit position, so it adds by hand the same dx and 32 that
// drawOffset holds for the first. Change both together or the two models drift apart.
void liftDraw(GM_OBJ_WORK* o, float dx) {
  GM_GMK_LIFT_BLOCK* w = liftOf(o);
  o->drawOffset = GM_VEC3{dx, 32.0f, 0.0f};
  gmObjDraw(o);
  if (!gmGmkSecondModelLive(&w->second)) return;
  // While paused the texture animation holds its frame, but the model is still drawn.
  if (!(gmObjSys.sysFlags & kGmSysPaused)) gmModelStepTexAnim(&w->second, 0);
  const GM_VEC3 at{o->pos.x + dx, o->pos.y + 32.0f, o->pos.z};
  uint32_t flags = o->dispFlags | kGmDispLoop;
  gmModelDraw(&at, &w->second, o->angle, &o->scale, &flags);
}
void liftDrawRise(GM_OBJ_WORK* o) { liftDraw(o, 16.0f); }
void liftDrawSink(GM_OBJ_WORK* o) { liftDraw(o, -16.0f); }

GM_GMK_LIFT_BLOCK* liftCreate(GM_EVT_REC* rec, float x, float y, bool rise) {
  const int32_t zone = gmStageZone(gmStageNo);
  if (zone != kLiftZoneFinal && zone != kLiftZoneCampaign) return nullptr;
  GM_GMK_CREATE c;
  c.moveSet = kGmMoveNoMap;
  c.dispSet = rise ? 0x400020 : 0x400000;
  c.objSet = kGmObjNoCull;
  GM_GMK_LIFT_BLOCK* w = gmGmkCreate<GM_GMK_LIFT_BLOCK>(rec, x, y, c);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  gmGmkBoxOff(o, 0);
  gmGmkBoxOff(o, 1);
  int32_t count = 0;
  const GM_MODEL* set = gmModelSetKept(kGmGmkLiftBlockModelSlot, &count);
  gmGmkAttachModel(o, &w->model, set, count, 0, 20);
  if (zone == kLiftZoneFinal) gmGmkSecondModel(&w->second, set, count, 2, kGmGmkLiftBlockMatSlot, 1);
  w->so.stageFlags |= kLiftStageFlag;
  GM_SOLID& s = w->so.solid;
  s.owner = o;
  s.boxLeft = -32;
  s.boxTop = -32;
  s.width = 64;
  s.height = 64;
  gmGmkSolidBlock(&s);
  // For a block placed at y 200, the rising kind aims at 136 and the sinking kind at 264.
  o->word[1].i = int32_t(y + (rise ? -kGmGmkLiftBlockTravel : kGmGmkLiftBlockTravel));
  // Only this zone gets a second model, so only here are the draw that shows it and the destroy
  // that releases it installed.
  if (zone == kLiftZoneFinal) {
    o->draw = rise ? liftDrawRise : liftDrawSink;
    o->task->destroy = gmGmkSecondModelDestroy;
  }
  return w;
}

}  // namespace

int32_t gmGmkShadowBlockSide(uint8_t b) {
  if (b == 0) return 64;
  if (b == 255) return 512;
  return 2 * int32_t(b);
}

// Bit 0x4 wins over 0x2 when 0x1 is set, and 0x2 alone changes nothing. Flags 0x5 give m 96 and l
// 32, so the box spans z from -64 to 32 and the caller centres it at -16.
void gmGmkShadowBlockDepth(uint16_t flags, int32_t* m, int32_t* l) {
  *m = 32;
  *l = 0;
  if (flags & 0x1) {
    *l = 32;
    if (flags & 0x4) {
      *m = 96;
    } else if (flags & 0x2) {
      *m = 64;
    }
  } else if (flags & 0x4) {
    *l = -32;
  }
}

GM_OBJ_WORK* gmGmkShadowBlockCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_GMK_CREATE c;
  c.dispSet = 0x400000;
  GM_GMK_SHADOW_BLOCK* w = gmGmkCreate<GM_GMK_SHADOW_BLOCK>(rec, x, y, c);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  int32_t count = 0;
  const GM_MODEL* set = gmModelSetKept(kGmGmkShadowBlockModelSlot, &count);
  if (GM_MODEL* m = gmGmkAttachModel(o, &w->model, set, count, 0, -1)) m->flags |= 0xC;
  // The offsets are signed: byte 0xF0 is -16 and moves the box by -32 units.
  const int8_t b6 = rec ? int8_t(rec->param[0]) : 0, b7 = rec ? int8_t(rec->param[1]) : 0;
  const int32_t wd = gmGmkShadowBlockSide(rec ? rec->param[2] : 0);
  const int32_t ht = gmGmkShadowBlockSide(rec ? rec->param[3] : 0);
  int32_t m = 0, l = 0;
  gmGmkShadowBlockDepth(rec ? rec->flags : 0, &m, &l);
  // The offset point is the box's corner, so half of each side is added to reach the centre. With
  // x 1000, b6 -16 and a side of 200, the centre is 1000 - 32 + 100 = 1068 and the x scale is
  // 3.125.
  o->pos = GM_VEC3{x + 2.0f * b6 + float(wd) / 2.0f, y + 2.0f * b7 + float(ht) / 2.0f, float(l) - float(m) / 2.0f};
  o->scale = GM_VEC3{float(wd) / 64.0f, float(ht) / 64.0f, float(m) / 32.0f};
  return o;
}

GM_OBJ_WORK* gmGmkLiftBlockRiseCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_GMK_LIFT_BLOCK* w = liftCreate(rec, x, y, true);
  if (!w) return nullptr;
  w->so.obj.main2 = gmGmkLiftBlockWait;
  return &w->so.obj;
}

// No main2 is set here, so the block stands still until gmGmkLiftBlockLower is called.
GM_OBJ_WORK* gmGmkLiftBlockSinkCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_GMK_LIFT_BLOCK* w = liftCreate(rec, x, y, false);
  return w ? &w->so.obj : nullptr;
}

void gmGmkLiftBlockRaise(GM_OBJ_WORK* o) {
  if (!o || o->pos.y <= liftTarget(o)) return;
  o->dispFlags &= ~kGmDispHidden;
  o->speed.y = -kLiftSpeed;
  o->move = gmObjMove;
  // Replacing the wait handler makes the trigger fire once.
  o->main2 = gmGmkLiftBlockRising;
  liftEffect(o, 16.0f, -32.0f);
}

void gmGmkLiftBlockLower(GM_OBJ_WORK* o) {
  if (!o || o->pos.y >= liftTarget(o)) return;
  o->main2 = gmGmkLiftBlockSinking;
  o->speed.y = kLiftSpeed;
  o->move = gmObjMove;
  liftEffect(o, -16.0f, 32.0f);
}

void gmGmkLiftBlockWait(GM_OBJ_WORK* o) {
  const GM_PLY_WORK* lead = gmPlyOfSlot(0);
  if (lead && lead->obj.pos.x >= o->pos.x + 64.0f) gmGmkLiftBlockRaise(o);
}

// A lead standing or falling above the rising block is pushed off toward the middle of the camera
// bounds: 4 units a run on the ground, a launch in the air. The distance test against the travel
// is strict, so no push happens before the block has left its start.
void gmGmkLiftBlockRising(GM_OBJ_WORK* o) {
  GM_PLY_WORK* lead = gmPlyOfSlot(0);
  if (lead && std::fabs(lead->obj.pos.x - o->pos.x) < 32.0f && lead->obj.pos.y <= o->pos.y &&
      std::fabs(o->pos.y - liftTarget(o)) < kGmGmkLiftBlockTravel) {
    const GM_MAP_COLL& b = gmCameraBounds();
    const int32_t mid = b.left + (b.right - b.left) / 2;
    const bool toRight = lead->obj.pos.x <= float(mid);
    if (gmPlyOnGround(lead)) {
      lead->obj.disp.x += toRight ? 4.0f : -4.0f;
    } else {
      gmGmkPly().launch(lead, toRight ? 1.0f : -1.0f, 0.0f, 1);
      gmGmkPly().switchState(lead, 17);
    }
  }
  if (o->pos.y <= liftTarget(o)) liftStop(o);
}

void gmGmkLiftBlockSinking(GM_OBJ_WORK* o) {
  if (o->pos.y < liftTarget(o)) return;
  // Hidden only on arrival, so the whole descent stays visible.
  o->dispFlags |= kGmDispHidden;
  liftStop(o);
}
