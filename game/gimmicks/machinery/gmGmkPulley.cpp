/*
 * Runs a handle along a rope laid out from its starting x and its record. Grab hooks a player on
 * and sets the state to Ride, Ride works out speed, motion and sparks each frame, and Reset hands
 * over to Return, which goes back to a null state until the next grab. The ride tracks the player
 * in slot 0 and ends when that player lets go or the handle passes an end of the rope. Spark, cue
 * and wheel belong to the handle, while the rope's pieces are separate objects that share just the
 * model set.
 */
#include "game/gimmicks/machinery/gmGmkPulley.h"

#include <algorithm>
#include <cmath>

#include "framework/gsSnd.h"
#include "framework/gsTask.h"
#include "game/gimmicks/common/gmGmkPly.h"
#include "game/gimmicks/common/gmGmkTouchBox.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmObjMove.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmResTable.h"
#include "game/objects/gmSolid.h"
#include "game/player/react/gmPlyReactCarry.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"

namespace {

constexpr float kPulleyRaise = 6.0f;
constexpr float kPulleyFriction = 1.0f / 64.0f;
constexpr float kPulleySlopeAccel = 1.0f / 32.0f;
constexpr float kPulleyRestSpeed = 0.0625f;
constexpr int32_t kPulleyHangLimit = 10240;
// The slope's angle, with 65536 to a full turn: about 26.6 degrees, which matches the half unit of
// drop for each unit along that Ride applies.
constexpr uint16_t kPulleySparkSlopeTurn = 4836;
constexpr uint32_t kPulleySolidFlag = 0x8000000;

// Motions of the handle and of its rider.
constexpr int32_t kPulleyIdle = 0, kPulleyGrabbed = 3, kPulleyStart = 4, kPulleyBack = 5;
constexpr int32_t kRiderHang = 121, kRiderStart = 124, kRiderGrab = 132;

uint16_t pulleyFlags(const GM_GMK_PULLEY* w) { return w->so.rec ? w->so.rec->flags : 0; }
float pulleyLength(const GM_GMK_PULLEY* w) { return w->so.rec ? float(int8_t(w->so.rec->param[0])) * 64.0f : 0.0f; }

bool pulleyMotionEnded(const GM_OBJ_WORK* o) { return (o->dispFlags & kGmDispEnded) != 0; }

void pulleyBox(GM_GMK_PULLEY* w, int16_t halfWidth) {
  GM_HIT_BOX& b = w->so.box[2];
  gmHitBoxInit(&b, int16_t(-halfWidth), 9, halfWidth, 24);
  b.flags |= kGmHitActive;
}

GM_PLY_WORK* pulleyLead() { return gmPlyOfSlot(0); }

bool pulleyHolds(const GM_GMK_PULLEY* w, const GM_PLY_WORK* p) {
  return p && gmObjGet(p->holder) == &w->so.obj;
}

// Mutes the cue instead of ending it, so pulleySparkOn can bring the same sound back when the
// handle speeds up again. Reset is where a ride's cue is released.
void pulleySparkOff(GM_GMK_PULLEY* w) {
  if (GM_OBJ_WORK* e = gmObjGet(w->spark)) e->flags |= kGmObjKill;
  w->spark = {};
  w->sparking = false;
  if (GS_SND_CUE* cue = w->so.obj.cue) {
    cue->fade.volume = 0.0f;
    gsSndApplyVolume(cue);
  }
}

void pulleySparkOn(GM_GMK_PULLEY* w) {
  GM_OBJ_WORK* o = &w->so.obj;
  if (!w->sparking) {
    w->sparking = true;
    if (GM_EFF_WORK* e = gmEffSpawnZone(9, o, 6)) {
      if (o->speed.x < 0.0f) {
        gmEffAddOffset(e, 3.0f, 0.0f, 0.0f);
        e->obj.angle[2] = uint16_t(e->obj.angle[2] + 0xC000);
      }
      if (pulleyFlags(w) & kGmGmkPulleySlope) {
        const uint16_t turn = (pulleyFlags(w) & kGmGmkPulleyLeft) ? kPulleySparkSlopeTurn : uint16_t(-kPulleySparkSlopeTurn);
        e->obj.angle[2] = uint16_t(e->obj.angle[2] + turn);
      }
      w->spark = gmObjHandle(&e->obj);
    }
  }
  if (GS_SND_CUE* cue = o->cue) {
    cue->fade.volume = 1.0f;
    gsSndApplyVolume(cue);
  } else {
    gmGmkCuePlay(o, "Pulley");
  }
}

void pulleyDestroy(GS_TASK_HEAD* head) {
  if (auto* o = static_cast<GM_OBJ_WORK*>(head->extra)) {
    GM_GMK_PULLEY* w = gmGmkWork<GM_GMK_PULLEY>(o);
    if (GM_OBJ_WORK* e = gmObjGet(w->spark)) e->flags |= kGmObjKill;
    gmGmkCueRelease(&o->cue);
  }
  gmStageObjRelease(head);
}

void pulleyWheelMain(GM_OBJ_WORK* wheel) {
  GM_OBJ_WORK* h = gmObjGet(wheel->parent);
  if (!h) return;
  wheel->pos = h->pos;
  wheel->angle[2] = uint16_t(wheel->angle[2] + int32_t(h->speed.x * 0.5f));
}

}  // namespace

GM_OBJ_WORK* gmGmkPulleyCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_GMK_CREATE c;
  c.priority = kGmGmkCarrierPriority;
  c.dispSet = 0x400004;
  GM_GMK_PULLEY* w = gmGmkCreate<GM_GMK_PULLEY>(rec, x, y - kPulleyRaise, c);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  o->task->destroy = pulleyDestroy;
  int32_t count = 0;
  const GM_MODEL* set = gmModelSetKept(kGmGmkPulleyModelSlot, &count);
  if (gmGmkAttachModel(o, &w->model, set, count, 0, 4)) {
    if (GM_RES_SLOT* slot = gmResSlot(kGmGmkPulleyMotionSlot)) gmModelLoadMotion(nullptr, o->model, 0, 0, slot, nullptr, 0, 64, 16);
  }
  gmGmkSetMotion(o, kPulleyIdle, true);
  w->so.solid.flags |= kPulleySolidFlag;
  gmGmkBoxOff(o, 0);
  gmGmkBoxOff(o, 1);
  GM_HIT_BOX& b = w->so.box[2];
  pulleyBox(w, 4);
  gmGmkTouchBox(&b, kGmHitOnce, 1, gmGmkPulleyGrab);
  o->main2 = gmGmkRunState<GM_GMK_PULLEY>;
  // The wheel turns with the handle's speed.
  if (GM_EFF_WORK* e = gmEffCreate(sizeof(GM_EFF_WORK), o)) {
    GM_OBJ_WORK* wheel = &e->obj;
    wheel->moveFlags |= kGmMoveNoMoveCb | kGmMoveNoMap;
    wheel->flags |= kGmObjNoCull;
    wheel->dispFlags |= 0x400000;
    wheel->main2 = pulleyWheelMain;
    gmGmkAttachModel(wheel, nullptr, set, count, 1, -1);
  }
  return o;
}

GM_OBJ_WORK* gmGmkPulleyPieceCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  static constexpr int32_t kPieceModel[] = {3, 2, 4, 5, 5};
  // A missing record gives -1 and is turned away with the other foreign types, which keeps the
  // index into kPieceModel within its five entries. Type 119 takes entry 2, which is model 4.
  const int32_t type = rec ? int32_t(rec->type) : -1;
  if (type < kGmGmkPulleyPieceFirst || type > kGmGmkPulleyPieceLast) return nullptr;
  GM_GMK_CREATE c;
  c.dispSet = 0x400000;
  c.objSet = kGmObjDefeated;
  struct PIECE {
    GM_STAGE_OBJ_WORK so;
    GM_MODEL model;
  };
  PIECE* w = gmGmkCreate<PIECE>(rec, x, y - kPulleyRaise, c);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  int32_t count = 0;
  const GM_MODEL* set = gmModelSetKept(kGmGmkPulleyModelSlot, &count);
  gmGmkAttachModel(o, &w->model, set, count, kPieceModel[type - kGmGmkPulleyPieceFirst], 2);
  if (type == kGmGmkPulleyPieceLast) o->angle[1] = 0x8000;
  w->so.solid.flags |= kPulleySolidFlag;
  return o;
}

// Measures from the starting x, not the current one, so the ends stay put while the handle moves.
// From 1000 with a length parameter of 5 (320 units), a leftward rope spans 680 to 1000 and a
// rightward one 1000 to 1320.
void gmGmkPulleyEnds(const GM_GMK_PULLEY* w, float* left, float* right) {
  const float start = w->so.initX;
  const float length = pulleyLength(w);
  const bool leftward = (pulleyFlags(w) & kGmGmkPulleyLeft) != 0;
  *left = leftward ? start - length : start;
  *right = leftward ? start : start + length;
}

void gmGmkPulleyGrab(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  GM_OBJ_WORK* o = own ? own->owner : nullptr;
  GM_OBJ_WORK* po = other ? other->owner : nullptr;
  if (!o || !po || po->kind != kGmObjKindPlayer) return;
  GM_GMK_PULLEY* w = gmGmkWork<GM_GMK_PULLEY>(o);
  GM_PLY_WORK* p = gmPlyWork(po);
  if (pulleyHolds(w, p)) return;
  gmGmkPly().pulleyHang(p, o);
  gmGmkSetMotion(o, kPulleyGrabbed, false);
  o->angle[1] = gmPlyFacingLeft(p) ? 0x8000 : 0;
  o->word[0].u &= ~kGmGmkPulleyRest;
  w->state = gmGmkPulleyRide;
  pulleyBox(w, 32);
}

void gmGmkPulleyRide(GM_GMK_PULLEY* w) {
  GM_OBJ_WORK* o = &w->so.obj;
  GM_PLY_WORK* lead = pulleyLead();
  // The ride follows the lead only: a handle the partner took resets at once.
  if (!pulleyHolds(w, lead)) {
    gmGmkPulleyReset(w, 0.0f);
    o->flags |= kGmObjDefeated;
    o->word[2].i = kGmGmkPulleyRehit;
    return;
  }
  const uint16_t flags = pulleyFlags(w);
  float& vx = o->speed.x;
  // Friction stops at zero and cannot reverse the handle. The slope's pull is twice the friction,
  // so a downhill ride gains 1/64 a frame while an uphill one loses 3/64.
  vx = vx > 0.0f ? std::max(0.0f, vx - kPulleyFriction) : std::min(0.0f, vx + kPulleyFriction);
  if (flags & kGmGmkPulleySlope) vx += (flags & kGmGmkPulleyLeft) ? -kPulleySlopeAccel : kPulleySlopeAccel;
  // The rest flag makes the start motion play once for each departure from rest. From speed 0 on a
  // slope the frames give 1/32, 3/64 and 1/16, so the flag is set on the first, and the start
  // motion begins on the third unless a grab motion is still playing.
  if (lead->motion != kRiderStart && std::fabs(vx) < kPulleyRestSpeed) o->word[0].u |= kGmGmkPulleyRest;
  if ((lead->motion != kRiderStart && lead->motion != kRiderGrab) || pulleyMotionEnded(o)) {
    if (std::fabs(vx) >= kPulleyRestSpeed && (o->word[0].u & kGmGmkPulleyRest)) {
      gmGmkPly().setMotion(lead, kRiderStart);
      gmGmkSetMotion(o, kPulleyStart, false);
      o->word[0].u &= ~kGmGmkPulleyRest;
    } else if (lead->motion != kRiderHang) {
      gmGmkPly().setMotion(lead, kRiderHang);
      lead->obj.dispFlags |= kGmDispLoop;
      gmGmkSetMotion(o, kPulleyIdle, true);
    }
  }
  const int32_t hang = std::clamp(int32_t(vx * 0.25f), -kPulleyHangLimit, kPulleyHangLimit);
  o->angle[2] = uint16_t(hang);
  w->so.carry.angle[2] = uint16_t(hang);
  float left = 0.0f, right = 0.0f;
  gmGmkPulleyEnds(w, &left, &right);
  // The test is strict, so a handle standing exactly on an end is not thrown off. vx refers to
  // o->speed.x, which Reset zeroes, so the release has to come first or the player would lose the
  // speed.
  if (left > o->pos.x) {
    lead->obj.pos.x = std::min(lead->obj.pos.x, left + 8.0f);
    gmGmkPulleyRelease(w, lead, vx);
    gmGmkPulleyReset(w, left);
    o->word[2].i = 0;
  } else if (o->pos.x > right) {
    lead->obj.pos.x = std::max(lead->obj.pos.x, right - 8.0f);
    gmGmkPulleyRelease(w, lead, vx);
    gmGmkPulleyReset(w, right);
    o->word[2].i = 0;
  }
  if (w->state == gmGmkPulleyRide && std::fabs(vx) > 1.0f) {
    pulleySparkOn(w);
  } else {
    pulleySparkOff(w);
  }
  gmObjMove(o);
  // The height is worked out afresh from the distance to the start, so no error builds up: 100
  // units along puts the handle 50 lower.
  if (flags & kGmGmkPulleySlope) o->pos.y = w->so.initY + std::fabs(w->so.initX - o->pos.x) * 0.5f;
}

void gmGmkPulleyRelease(GM_GMK_PULLEY* w, GM_PLY_WORK* p, float speed) {
  GM_OBJ_WORK& po = p->obj;
  po.speed.z = 0.0f;
  po.groundSpeed = speed;
  po.angle[2] = 0;
  gmGmkPly().switchState(p, 17);
  // Whatever the ride's speed, the player leaves at 2 to 3 units a frame: 9 is held to 6 and
  // halved to 3, and -1 becomes -4 and then -2. A speed of exactly 0 takes the second branch and
  // throws left.
  float vx = speed > 0.0f ? std::clamp(speed, 4.0f, 6.0f) : std::clamp(speed, -6.0f, -4.0f);
  vx *= 0.5f;
  w->so.obj.word[2].i = 0;
  p->action &= ~kGmPlyAcCarried;
  // The launch lets go of the handle and installs the fall by play mode.
  gmGmkPly().launch(p, vx, -3.0f, 0);
}

void gmGmkPulleyReset(GM_GMK_PULLEY* w, float x) {
  GM_OBJ_WORK* o = &w->so.obj;
  if (x != 0.0f) o->pos.x = x;
  // Clears the ended flag so that Return does not take the previous motion's end for that of
  // kPulleyBack.
  o->dispFlags &= ~(kGmDispLoop | kGmDispEnded);
  o->speed.x = o->speed.y = 0.0f;
  o->groundSpeed = 0.0f;
  o->angle[2] = 0;
  w->so.carry.angle[2] = 0;
  gmGmkSetMotion(o, kPulleyBack, false);
  w->state = gmGmkPulleyReturn;
  pulleyBox(w, 4);
  // pulleySparkOff still writes to the cue, so the release has to follow it.
  pulleySparkOff(w);
  gmGmkCueRelease(&o->cue);
}

void gmGmkPulleyReturn(GM_GMK_PULLEY* w) {
  GM_OBJ_WORK* o = &w->so.obj;
  // Runs after a ride that was broken off along the rope, and the 36th pass clears kGmObjDefeated.
  // After a throw from an end the counter is 0, so the handle can be grabbed again straight away.
  if (o->word[2].i > 0 && --o->word[2].i == 0) o->flags &= ~kGmObjDefeated;
  // The step ends once the motion has ended and the handle takes hits
  // again: a return motion shorter than the wait would leave it untouchable.
  if (pulleyMotionEnded(o) && o->word[2].i <= 0) {
    gmGmkSetMotion(o, kPulleyIdle, true);
    w->state = nullptr;
  }
}
