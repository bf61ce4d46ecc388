/*
 * Runs a flower body and a separate head object that the body reaches by handle. The body's touch
 * callback turns the player's speed into a blend step, starts the sway on the body and, if the
 * head is not already knocked, the knock on the head. The body's per-frame state then blends it
 * back to motion 0. The head's own state does nothing, since the body drives it.
 */
#include "game/gimmicks/scenery/gmGmkFlower.h"

#include <cmath>

#include "framework/kyMotion.h"
#include "game/gimmicks/common/gmGmkSlotAnims.h"
#include "game/gimmicks/common/gmGmkTouchBox.h"
#include "game/manager/base/gmDepth.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmModelSet.h"

namespace {

constexpr int32_t kFlowerDepth = 2;
constexpr uint32_t kFlowerSwayMotion = 2;
constexpr uint32_t kFlowerHeadKnock = 3;
constexpr float kFlowerBlendBack = 0.03f;
constexpr float kFlowerBackFrames = 10.0f;
constexpr uint32_t kFlowerAirborne = 0x8000;  // moving on its own speed vector

GM_GMK_FLOWER* flowerOf(GM_OBJ_WORK* o) { return gmGmkWork<GM_GMK_FLOWER>(o); }

GM_MODEL* flowerAttach(GM_OBJ_WORK* o, GM_MODEL* own, int32_t model, int32_t motion) {
  int32_t count = 0;
  const GM_MODEL* set = gmModelSetKept(kGmGmkFlowerModelSlot, &count);
  GM_MODEL* m = gmGmkAttachModel(o, own, set, count, model, kFlowerDepth);
  o->pos.z = gmDepthEntry(kFlowerDepth);
  gmGmkBindSlotMotions(m, kGmGmkFlowerMotionSlot);
  if (m && m->motion) gmGmkSetMotion(o, motion, false);
  o->dispFlags |= kGmDispNoFacing | kGmDispLoop;
  o->draw = gmGmkDefaultDraw;
  return m;
}

// Clearing the loop flag lets the motion reach an end, and a stale ended flag would make
// flowerSwayBack jump to motion 0 at once.
void flowerBlend(GM_OBJ_WORK* o, float step, uint32_t motion) {
  GM_MODEL* m = o->model;
  if (!m) return;
  m->blendStep = step;
  o->dispFlags &= ~(kGmDispLoop | kGmDispEnded);
  gmModelBlendMotion(m, motion);
}

void flowerTouch(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  GM_OBJ_WORK* p = other ? other->owner : nullptr;
  if (!own || !own->owner || !p || p->kind != kGmObjKindPlayer) return;
  // An airborne player is measured by horizontal speed, any other by groundSpeed. A speed of 3
  // gives 0.012 and is ignored; 5 gives 0.02 and sways the flower.
  const float s = gmGmkFlowerSway((p->moveFlags & kFlowerAirborne) ? p->speed.x : p->groundSpeed);
  if (s < kGmGmkFlowerSwayMin) return;
  GM_OBJ_WORK* o = own->owner;
  GM_GMK_FLOWER* w = flowerOf(o);
  flowerBlend(o, s, kFlowerSwayMotion);
  GM_OBJ_WORK* head = gmObjGet(w->head);
  // The body sways again on a fast touch, but a head already in its knock is left alone, so that
  // motion does not restart.
  if (!head || !head->model || head->model->motionId[0] == kFlowerHeadKnock) return;
  flowerBlend(head, s, kFlowerHeadKnock);
  // The knock goes into the high byte, which gmGmkFlowerCreate tests; the low byte is kept.
  if (GM_EVT_REC* rec = w->so.rec) rec->last = uint16_t((rec->last & 0xFF) | (1u << 8));
}

// Sways back into motion 0 ten frames before the other motion ends.
void flowerSwayBack(GM_GMK_FLOWER* w) {
  GM_OBJ_WORK* o = gmGmkObj(w);
  GM_MODEL* m = o->model;
  if (!m || !m->motion || m->motionId[0] == 0) return;
  // Covers a motion that ended before the blend back took over: motion 0 is set outright.
  if (o->dispFlags & kGmDispEnded) {
    gmGmkSetMotion(o, 0, true);
    m->motionSpeed[0] = 1.0f;
    return;
  }
  const float last = kyMotionLastFrame(m->motion, int32_t(m->motionId[0]));
  // With a last frame of 40 the blend back starts at frame 30.
  if (m->motionFrame[0] < last - kFlowerBackFrames) return;
  m->blendStep = kFlowerBlendBack;
  gmModelBlendMotion(m, 0);
  m->motionSpeed[0] = 1.0f;
  o->dispFlags |= kGmDispLoop;
}

void flowerHeadRest(GM_GMK_FLOWER*) {}

}  // namespace

float gmGmkFlowerSway(float v) { return std::fabs(v * 0.004f); }

GM_OBJ_WORK* gmGmkFlowerCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_GMK_FLOWER* w = gmGmkCreate<GM_GMK_FLOWER>(rec, x, y);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  flowerAttach(o, &w->model, 0, 0);
  gmGmkBoxOff(o, 0);
  gmGmkBoxOff(o, 1);
  GM_HIT_BOX& b = w->so.box[2];
  gmHitBoxSet(&b, -16, -32, 16, 0, -500, 500);
  gmGmkTouchBox(&b, kGmHitOnce, 0, flowerTouch);
  gmStageObjSetHitSide(&w->so, 0);
  // Its head comes only while the record says it has not been knocked.
  if (rec && (rec->last >> 8) == 0) {
    if (GM_OBJ_WORK* head = gmEvtSpawnObj(kGmGmkFlowerHeadType, x, y, rec->flags, rec->param, 0)) {
      // The head is kept by handle, so flowerTouch looks it up each time and copes when it is
      // gone.
      head->parent = o->handle;
      w->head = head->handle;
    }
  }
  w->state = flowerSwayBack;
  o->main2 = gmGmkRunState<GM_GMK_FLOWER>;
  return o;
}

GM_OBJ_WORK* gmGmkFlowerHeadCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_GMK_FLOWER* w = gmGmkCreate<GM_GMK_FLOWER>(rec, x, y);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  flowerAttach(o, &w->model, 1, 1);
  for (int i = 0; i < 3; ++i) gmGmkBoxOff(o, i);
  w->state = flowerHeadRest;
  o->main2 = gmGmkRunState<GM_GMK_FLOWER>;
  return o;
}
