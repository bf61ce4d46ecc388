/*
 * Catches the lead player on a block, holds him at its centre while he earns points or a slot
 * machine spins, then lets him go. The touch box calls stopperHit, which starts the pull and sets
 * the catch state; from there the paying or the slot states lead to stopperRelease and
 * stopperAfter. Until the release, stopperStillHeld checks the hold and resets the block if it is
 * broken. The slot kind deals with the machine through gmSlotRequest and gmSlotPlayer: it writes
 * an id and waits for -1.
 */
#include "game/gimmicks/casino/gmGmkStopper.h"

#include "framework/gsSnd.h"
#include "framework/gsTask.h"
#include "game/gimmicks/casino/gmGmkCasino.h"
#include "game/gimmicks/common/gmGmkPly.h"
#include "game/gimmicks/casino/gmGmkSlot.h"
#include "game/gimmicks/common/gmGmkSlotAnims.h"
#include "game/gimmicks/common/gmGmkTouchBox.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmModelSlots.h"
#include "game/player/base/gmPlyState.h"

namespace {

constexpr int32_t kStopperMatSlot = kGmSlotGmkStopper + 2;
constexpr int32_t kStopperHeldState = 112;
constexpr uint32_t kStopperCueMark = 0x80000000u;
// stopperPay scores when the count is a multiple of 16, so 143 gives eight payments, at 128, 112
// and so on down to 16.
constexpr int16_t kStopperPayFrames = 143;

void stopperIdle(GM_GMK_STOPPER* w);
void stopperCatch(GM_GMK_STOPPER* w);
void stopperPay(GM_GMK_STOPPER* w);
void stopperSlotWait(GM_GMK_STOPPER* w);
void stopperAfter(GM_GMK_STOPPER* w);

GM_PLY_WORK* stopperHeld(const GM_GMK_STOPPER* w) { return gmGmkPlayerOf(w->held); }

// The held player still the lead, held by this stopper, in state 112;
// otherwise the stopper is idle again at once.
GM_PLY_WORK* stopperStillHeld(GM_GMK_STOPPER* w) {
  GM_PLY_WORK* p = stopperHeld(w);
  if (p && p->slot == 0 && p->holder == w->so.obj.handle && p->state == kStopperHeldState) return p;
  // After a null result the stopper is already idle again, so callers must return without setting
  // a state.
  gmGmkStopperReset(w);
  return nullptr;
}

void stopperMatFrame0(GM_GMK_STOPPER* w) {
  if (GM_MODEL* m = w->so.obj.model) m->texAnimFrame = 0.0f;
}

// The size is set once; later the owner alone is cleared by stopperHit and put back by
// gmGmkStopperReset.
void stopperSolidOn(GM_GMK_STOPPER* w) {
  GM_SOLID& s = w->so.solid;
  s.owner = &w->so.obj;
  s.width = 32;
  s.height = 32;
  s.boxLeft = -16;
  s.boxTop = -16;
  s.angle = 0;
}

// The camera stays where it is while the stopper holds the player.
void stopperHoldCamera() {
  if (GM_CAMERA* c = gmCameraGet(0)) gmCameraSetPosition(c->base.x, -c->base.y, c->base.z - 50.0f);
}

void stopperAnimate(GM_GMK_STOPPER* w) {
  GM_OBJ_WORK* o = &w->so.obj;
  o->dispFlags &= ~(kGmDispLoop | kGmDispEnded);
  gmGmkSelectMatAnim(o->model, 0);
  o->dispFlags = (o->dispFlags & ~kGmDispHeld) | kGmDispLoop;
}

void stopperPayStart(GM_GMK_STOPPER* w) {
  stopperAnimate(w);
  w->timer = kStopperPayFrames;
  w->state = stopperPay;
  gmCameraSetOffset(15.0f, 32.0f, 0.0f);
}

void stopperSlotStart(GM_GMK_STOPPER* w) {
  stopperAnimate(w);
  w->state = stopperSlotWait;
  gmCameraSetOffset(15.0f, 56.0f, 0.0f);
}

void stopperRelease(GM_GMK_STOPPER* w) {
  GM_OBJ_WORK* o = &w->so.obj;
  o->dispFlags |= kGmDispHeld;
  stopperMatFrame0(w);
  w->timer = 0;
  w->state = stopperAfter;
  const GM_PLY_WORK* lead = gmPlyOfSlot(0);
  GM_PLY_WORK* p = stopperHeld(w);
  if (p && lead && lead->state == kStopperHeldState) {
    p->obj.moveFlags |= 0x90;
    p->stateFunc = gmGmkPly().pullInRelease;
  }
}

void stopperHit(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  GM_OBJ_WORK* so = own->owner;
  GM_OBJ_WORK* o = other->owner;
  if (!so || !o || o->kind != kGmObjKindPlayer || gmPlyWork(o)->slot != 0) return;
  GM_GMK_STOPPER* w = gmGmkWork<GM_GMK_STOPPER>(so);
  GM_PLY_WORK* p = gmPlyWork(o);
  // y grows downwards, so a lead above the centre must be falling or still, and one at or below it
  // rising or still. Otherwise the contact marks are cleared and he is not caught.
  const bool fromAbove = o->pos.y < so->pos.y && o->speed.y >= 0.0f;
  const bool fromBelow = o->pos.y >= so->pos.y && o->speed.y <= 0.0f;
  if (!fromAbove && !fromBelow) {
    own->flags &= ~(kGmHitWasHit | kGmHitTouched | kGmHitContact);
    return;
  }
  gmGmkPly().pullIn(p, so);
  so->flags |= kGmObjDefeated;
  GM_SOLID& s = w->so.solid;
  s.owner = nullptr;
  w->held = gmObjHandle(o);
  // The height at which his top edge is clear of the block's bottom. For a block at y 100 and a
  // yMin of -14 it is 32 + 100 - 16 + 14 = 130; stopperAfter compares against it.
  so->word[2].i = int32_t(float(s.height) + so->pos.y + float(s.boxTop) - float(p->box[0].yMin));
  w->state = stopperCatch;
}

void stopperCatch(GM_GMK_STOPPER* w) {
  GM_PLY_WORK* p = stopperStillHeld(w);
  if (!p) return;
  const GM_OBJ_WORK* o = &w->so.obj;
  // Exact equality is required, so nothing starts until the pull has put him precisely on the
  // block's centre.
  if (p->obj.pos.x != o->pos.x || p->obj.pos.y != o->pos.y) return;
  if (gmGmkType(o) == int32_t(kGmGmkStopperSlotType)) {
    // Another spin may be running. The player is held here until the request is free, as writing
    // over it would cut into that spin.
    if (gmSlotRequest != -1) return;
    gmSlotRequest = w->machine;
    gmSlotPlayer = p;
    w->state = stopperSlotStart;
    gsSndPlayCue(nullptr, "Casino3", 0);
    return;
  }
  w->state = stopperPayStart;
  // An older cue is let go first, or its pointer would be lost. If no new one can be had, the
  // block still pays, without this sound.
  gmGmkCueRelease(&w->cue);
  w->cue = gsSndCueAlloc();
  if (w->cue) {
    w->cue->flags |= kStopperCueMark;
    gsSndPlayCue(w->cue, "Casino3", 0);
  }
}

void stopperIdle(GM_GMK_STOPPER* w) {
  if (!stopperHeld(w)) return;
  if (w->machine == -1)
    stopperPayStart(w);
  else
    stopperSlotStart(w);
}

void stopperPay(GM_GMK_STOPPER* w) {
  GM_PLY_WORK* p = stopperStillHeld(w);
  if (!p) return;
  stopperHoldCamera();
  if (--w->timer > 0) {
    if (w->timer % 16 == 0) {
      gmGmkPly().addScore(1000, p, p->obj.pos.x, p->obj.pos.y);
      if (w->cue) gsSndPlayCue(w->cue, "Casino3", 0);
    }
    return;
  }
  w->so.obj.dispFlags &= ~kGmDispLoop;
  stopperRelease(w);
}

void stopperSlotWait(GM_GMK_STOPPER* w) {
  if (!stopperStillHeld(w)) return;
  stopperHoldCamera();
  if (gmSlotRequest != -1) return;
  w->so.obj.dispFlags &= ~kGmDispLoop;
  stopperRelease(w);
}

// The solid's owner stays null until the player has dropped past the height kept by stopperHit;
// only then can the block catch again. If he is gone, the reset comes at once.
void stopperAfter(GM_GMK_STOPPER* w) {
  const GM_PLY_WORK* p = stopperHeld(w);
  if (!p || p->obj.pos.y > float(w->so.obj.word[2].i)) gmGmkStopperReset(w);
}

void stopperDestroy(GS_TASK_HEAD* head) {
  // The cue pointer lives in the object, so the cue has to go before the object is released.
  if (auto* o = static_cast<GM_OBJ_WORK*>(head->extra)) gmGmkCueRelease(&gmGmkWork<GM_GMK_STOPPER>(o)->cue);
  gmStageObjRelease(head);
}

GM_OBJ_WORK* stopperMake(GM_EVT_REC* rec, float x, float y, int32_t model) {
  GM_GMK_STOPPER* w = gmGmkCreate<GM_GMK_STOPPER>(
      rec, x, y,
      GM_GMK_CREATE{.moveSet = kGmMoveNoMap, .moveClear = 0, .dispSet = kGmDispNoFacing | kGmDispHeld | kGmDispLoop});
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  int32_t count = 0;
  const GM_MODEL* set = gmGmkCasinoSet(kGmGmkStopperSetSlot, &count);
  gmGmkAttachModel(o, &w->model, set, count, model, 23);
  gmGmkBindSlotMatAnims(o->model, kStopperMatSlot);
  gmGmkSelectMatAnim(o->model, model);
  if (o->model) o->model->texAnimSpeed = 1.0f;
  w->machine = model == 0 ? -1 : int8_t(rec ? rec->param[0] : 0);
  // The set-up.
  stopperSolidOn(w);
  gmGmkBoxOff(o, 0);
  gmGmkBoxOff(o, 1);
  GM_HIT_BOX& b = w->so.box[2];
  // Reaches one unit above the solid box, whose top is -16, so a player standing on the block
  // still touches it.
  gmHitBoxInit(&b, -15, -17, 15, 16);
  gmGmkTouchBox(&b, 0, 1, stopperHit);
  o->flags &= ~kGmObjDefeated;
  w->cue = nullptr;
  o->task->destroy = stopperDestroy;
  w->state = stopperIdle;
  o->main2 = gmGmkRunState<GM_GMK_STOPPER>;
  return o;
}

}  // namespace

// Also the way out when a hold breaks at any point, so it undoes what the catch, the animation and
// the cue have set.
void gmGmkStopperReset(GM_GMK_STOPPER* w) {
  GM_OBJ_WORK* o = &w->so.obj;
  o->flags &= ~kGmObjDefeated;
  o->dispFlags |= kGmDispHeld;
  stopperMatFrame0(w);
  w->so.solid.owner = o;
  w->timer = 0;
  w->held = {};
  w->state = stopperIdle;
  gmGmkCueRelease(&w->cue);
}

GM_OBJ_WORK* gmGmkStopperCreate(GM_EVT_REC* rec, float x, float y, int32_t) { return stopperMake(rec, x, y, 0); }
GM_OBJ_WORK* gmGmkStopperSlotCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  return stopperMake(rec, x, y, 1);
}
