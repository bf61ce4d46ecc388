/*
 * Places single rings that a player collects by touch, in two kinds that share creation and
 * collection. Creation attaches the common ring model and arms box 2 with the kind's own hit
 * handler; the handler checks who touched it and passes on to the shared collection, which pays
 * out and retires the object. The turning angle is read from the ring manager's work, so these
 * objects stay in step with one another.
 */
#include "game/gimmicks/course/gmGmkRingObj.h"

#include "game/gimmicks/common/gmGmkPly.h"
#include "game/gimmicks/common/gmGmkTouchBox.h"
#include "game/manager/play/gmRing.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"

namespace {

constexpr uint32_t kRingObjFlag = 0x8000;       // stage-object flag both kinds set
constexpr uint32_t kRingObjBackLayer = 0x400000;  // draw flag of the back-layer ring
constexpr int32_t kRingObjDepth = 25;
constexpr int32_t kRingObj2Depth = 22;

// Without ring work the angle is 0, so the ring still draws, but does not turn.
uint16_t ringObjSpin() { return gmRingWork ? gmRingWork->spin : 0; }

GM_GMK_RING_OBJ* ringObjCreate(GM_EVT_REC* rec, float x, float y, int32_t depth, GM_HIT_FUNC hit) {
  GM_GMK_RING_OBJ* w = gmGmkCreate<GM_GMK_RING_OBJ>(rec, x, y, GM_GMK_CREATE{.moveClear = 0});
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  gmGmkAttachModel(o, &w->model, &gmRingModel, 1, 0, depth);
  gmGmkBoxOff(o, 0);
  gmGmkBoxOff(o, 1);
  GM_HIT_BOX& b = w->so.box[2];
  gmHitBoxSet(&b, -16, -16, 16, 16, -16, 16);
  gmGmkTouchBox(&b, 0, 0, hit);
  w->so.stageFlags |= kRingObjFlag;
  return w;
}

// The collection both kinds share, once `other` is known to be a player's box.
void ringObjCollect(GM_HIT_BOX* own) {
  GM_OBJ_WORK* o = own->owner;
  gmGmkPly().addRings(1);
  gmEffSpawn53AtXYZ(o->pos.x, o->pos.y, o->pos.z - 8.0f);
  // The stage flag goes with the kill flag: killing removes the object, while this one marks its
  // placement as finished.
  gmStageObj(o)->stageFlags |= kGmStageObjGone;
  o->dispFlags |= kGmDispHidden;
  o->flags |= kGmObjKill;
}

bool ringObjPlayerHit(const GM_HIT_BOX* own, const GM_HIT_BOX* other) {
  return own->owner && other->owner && other->owner->kind == kGmObjKindPlayer && gmPlayerCanCollect();
}

}  // namespace

GM_OBJ_WORK* gmGmkRingObjCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_GMK_RING_OBJ* w = ringObjCreate(rec, x, y, kRingObjDepth, gmGmkRingObjHit);
  if (!w) return nullptr;
  // This kind has no main2 routine, so its angle is refreshed in the draw call.
  gmGmkObj(w)->draw = gmGmkRingObjDraw;
  return gmGmkObj(w);
}

GM_OBJ_WORK* gmGmkRingObj2Create(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_GMK_RING_OBJ* w = ringObjCreate(rec, x, y, kRingObj2Depth, gmGmkRingObj2Hit);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  o->dispFlags |= kRingObjBackLayer;
  o->draw = gmGmkDefaultDraw;
  // The default draw does not set the angle, so this kind refreshes it through its state routine,
  // which main2 runs.
  w->state = gmGmkRingObj2Spin;
  o->main2 = gmGmkRunState<GM_GMK_RING_OBJ>;
  return o;
}

void gmGmkRingObjHit(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  if (ringObjPlayerHit(own, other)) ringObjCollect(own);
}

void gmGmkRingObj2Hit(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  if (ringObjPlayerHit(own, other) && (other->owner->flags & kGmObjLayer1)) ringObjCollect(own);
}

void gmGmkRingObjDraw(GM_OBJ_WORK* obj) {
  obj->angle[1] = ringObjSpin();
  gmObjDraw(obj);
}

void gmGmkRingObj2Spin(GM_GMK_RING_OBJ* w) { gmGmkObj(w)->angle[1] = ringObjSpin(); }
