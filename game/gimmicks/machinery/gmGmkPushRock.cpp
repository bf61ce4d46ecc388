/*
 * Takes a rock through its stages by swapping the function in w->state: standing, wobbling,
 * rolling slowly, rolling faster, rolling free and ridden, until it meets a wall and stops. Player
 * contact comes in through the callback of hit box 2, which is Touch until the roll starts and
 * Mount once the rock rolls free; in between, the box is closed. No state here begins the wobble
 * or the first roll; that takes a call to gmGmkRockWobbleStart or gmGmkRockRollStart. The drawn
 * angles live in word[1] and word[2], apart from the object's own.
 */
#include "game/gimmicks/machinery/gmGmkPushRock.h"

#include <algorithm>
#include <cmath>

#include "framework/gsSnd.h"
#include "framework/gsTask.h"
#include "game/gimmicks/common/gmGmkPly.h"
#include "game/manager/base/gmDepth.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEffInst.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmObjMove.h"
#include "game/objects/gmRand.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"

namespace {

constexpr float kPushRockReach = 56.0f;
constexpr float kPushRockFast = 3.0f, kPushRockMedium = 0.5f;
constexpr int32_t kPushRockRideState = 103;
constexpr int32_t kPushRockPulseEvery = 30;
constexpr float kPushRockPulseFrames = 10.0f;

GM_GMK_PUSH_ROCK* pushRockOf(GM_OBJ_WORK* o) {
  return o && gmGmkType(o) == kGmGmkPushRockType ? gmGmkWork<GM_GMK_PUSH_ROCK>(o) : nullptr;
}

GM_OBJ_WORK* pushRockLead(GM_GMK_PUSH_ROCK* w) {
  return gmGmkKeptLead(&w->target);
}

// +1 when the lead is at or left of the rock (it rolls right), else -1.
float pushRockAway(GM_GMK_PUSH_ROCK* w) {
  GM_OBJ_WORK* lead = pushRockLead(w);
  return !lead || lead->pos.x <= gmGmkObj(w)->pos.x ? 1.0f : -1.0f;
}

// word[2] is the drawn roll angle, with 65536 to a turn. A ground speed of 3 adds 768 a frame; a
// negative speed wraps through uint16_t and so turns the rock backwards.
void pushRockSpin(GM_GMK_PUSH_ROCK* w) {
  GM_OBJ_WORK* o = gmGmkObj(w);
  o->word[2].u = uint16_t(o->word[2].u + uint16_t(int32_t(o->groundSpeed * 256.0f)));
}

void pushRockSpeedCue(GM_GMK_PUSH_ROCK* w) {
  gmGmkCueSetControl(w->cue, "Speed", std::min(std::fabs(gmGmkObj(w)->groundSpeed) / 6.0f, 1.0f));
}

void pushRockMapBox(GM_OBJ_WORK* o) {
  o->mapBox[0] = -16;
  o->mapBox[1] = -16;
  o->mapBox[2] = 16;
  o->mapBox[3] = 16;
}

// Drops the callback as well as changing the guard values, so neither Touch nor Mount can run
// until pushRockFastSetup opens the box again.
void pushRockClosedBox(GM_GMK_PUSH_ROCK* w, bool once) {
  GM_HIT_BOX& b = w->so.box[2];
  b.guardMask = 0xFFFF;
  b.resistance = 255;
  b.onDefence = nullptr;
  b.flags = (b.flags & ~(kGmHitWasHit | kGmHitOnce)) | kGmHitActive | (once ? kGmHitOnce : 0);
}

bool pushRockAtWall(const GM_OBJ_WORK* o) { return (o->moveFlags & 0xCu) != 0; }

// Zeroes the speed, its limit and the slope pull and clears the state, so the rock stays where it
// hit. The cue is stopped here but released only in pushRockDestroy.
void pushRockStop(GM_GMK_PUSH_ROCK* w) {
  GM_OBJ_WORK* o = gmGmkObj(w);
  pushRockClosedBox(w, true);
  o->slopeAccelWith = o->slopeAccelAgainst = 0.0f;
  o->groundSpeedMax = 0.0f;
  o->groundSpeed = 0.0f;
  o->flags &= ~kGmObjLayer1;
  pushRockMapBox(o);
  o->moveFlags = (o->moveFlags & ~kGmMoveGround) | kGmMoveNoMap;
  if (w->cue) gsSndStopCue(w->cue, 0);
  w->state = nullptr;
  if (GM_OBJ_WORK* dust = gmObjGet(w->dust)) gmObjEffectStop(dust);
  gmGmkRumbleStop(0);
}

// From here the lead's position no longer drives the rock: slopes and gravity act through
// gmObjMove, and the box opens again with Mount as its callback.
void pushRockFastSetup(GM_GMK_PUSH_ROCK* w) {
  GM_OBJ_WORK* o = gmGmkObj(w);
  GM_HIT_BOX& b = w->so.box[2];
  gmHitBoxSet(&b, -48, -48, 48, 48, -500, 500);
  b.guardMask = 0xFFFE;
  b.resistance = 1;
  b.flags = (b.flags & ~kGmHitWasHit) | kGmHitActive | kGmHitOnce;
  b.onDefence = gmGmkPushRockMount;
  o->flags &= ~kGmObjLayer1;
  o->slopeAccelWith = o->slopeAccelAgainst = kGmGmkPushRockSlopeFactor;
  o->groundSpeedMax = kGmGmkPushRockSpeedLimit;
  pushRockMapBox(o);
  o->pos.z = gmDepthEntry(3);
  o->moveFlags = (o->moveFlags & ~(kGmMoveNoMoveCb | kGmMoveNoMap)) | kGmMoveSlopeAccel | kGmMoveGravity |
                 kGmMoveGroundSpeed;
  o->move = gmObjMove;
  w->state = gmGmkPushRockRolling;
}

// Borrows the object's position and angles for the draw and then restores them, so the wobble and
// the roll angle stay out of its movement.
void pushRockDraw(GM_OBJ_WORK* o) {
  GM_GMK_PUSH_ROCK* w = gmGmkWork<GM_GMK_PUSH_ROCK>(o);
  const GM_VEC3 at = o->pos;
  const uint16_t ax = o->angle[0], az = o->angle[2];
  o->pos.x += w->wobble;
  o->pos.y -= 0.5f * w->wobble;
  o->angle[2] = uint16_t(o->word[2].u);
  o->angle[0] = uint16_t(o->word[1].u);
  gmObjDraw(o);
  o->pos = at;
  o->angle[0] = ax;
  o->angle[2] = az;
}

void pushRockDestroy(GS_TASK_HEAD* head) {
  if (auto* o = static_cast<GM_OBJ_WORK*>(head->extra)) {
    GM_GMK_PUSH_ROCK* w = gmGmkWork<GM_GMK_PUSH_ROCK>(o);
    gmGmkCueRelease(&w->cue);
    // A ridden rock's pulses end with it.
    if (w->state == gmGmkPushRockRidden) gmGmkRumbleStop(0);
  }
  gmStageObjRelease(head);
}

}  // namespace

GM_OBJ_WORK* gmGmkPushRockCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_GMK_PUSH_ROCK* w = gmGmkCreate<GM_GMK_PUSH_ROCK>(rec, x, y);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  gmGmkBoxOff(o, 0);
  gmGmkBoxOff(o, 1);
  int32_t count = 0;
  const GM_MODEL* set = gmModelSetKept(kGmGmkPushRockModelSlot, &count);
  gmGmkAttachModel(o, &w->model, set, count, 0, -1);
  GM_HIT_BOX& b = w->so.box[2];
  gmHitBoxSet(&b, -48, -56, 48, 56, -500, 500);
  b.guardMask = 0xFFFE;
  b.resistance = 1;
  b.flags = (b.flags & ~(kGmHitWasHit | kGmHitOnce)) | kGmHitActive;
  b.onDefence = gmGmkPushRockTouch;
  o->flags |= kGmObjLayer1;
  o->groundSpeed = 0.0f;
  o->moveFlags |= kGmMoveNoMoveCb | kGmMoveNoMap;
  o->dispFlags |= 0x400000u;
  w->target = gmObjHandle(gmPlyOfSlot(0) ? &gmPlyOfSlot(0)->obj : nullptr);
  o->word[2].u = gmRand();
  o->word[1].u = gmRand();
  w->cue = gsSndCueAlloc();
  // With no state and no move function, the rock stands still until one of the start functions is
  // called.
  w->state = nullptr;
  o->main2 = gmGmkRunState<GM_GMK_PUSH_ROCK>;
  o->move = nullptr;
  o->draw = pushRockDraw;
  o->task->destroy = pushRockDestroy;
  return o;
}

void gmGmkPushRockTouch(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  GM_OBJ_WORK* o = own ? own->owner : nullptr;
  GM_OBJ_WORK* po = other ? other->owner : nullptr;
  if (!o || !po || po->kind != kGmObjKindPlayer) return;
  GM_PLY_WORK* p = gmPlyWork(po);
  const float dx = o->pos.x - po->pos.x;
  if (gmPlyOnGround(p)) {
    const GM_EVT_REC* rec = gmStageObj(o)->rec;
    // A record with flags 0, or no record, lets the rock be pushed from its left; any other value
    // wants the player on its right.
    const bool fromLeft = !rec || rec->flags == 0;
    if ((fromLeft && po->pos.x < o->pos.x) || (!fromLeft && po->pos.x > o->pos.x)) gmGmkPly().rockPush(p, o);
    return;
  }
  const float dy = o->pos.y - po->pos.y;
  if (dx * dx + dy * dy > kPushRockReach * kPushRockReach) return;
  if (p->state != 16 && p->state != 17 && p->state != 21 && p->state != 101) return;
  // Sends a player in the air out sideways, harder near the centre: 26 units off gives a speed of
  // 1, and straight above gives 56/30, about 1.87. Equal x counts as left.
  float v = (kPushRockReach - std::fabs(dx)) / 30.0f;
  if (po->pos.x <= o->pos.x) v = -v;
  gmGmkPly().catchBounce(p, v, 0.0f, 60, 1, 0.0f);
}

void gmGmkRockWobbleStart(GM_OBJ_WORK* rock) {
  GM_GMK_PUSH_ROCK* w = pushRockOf(rock);
  if (!w) return;
  rock->moveFlags &= ~kGmMoveNoMoveCb;
  GM_OBJ_WORK* lead = pushRockLead(w);
  w->wobbleSpeed = lead && (lead->dispFlags & kGmDispMirrorX) ? -0.25f : 0.25f;
  w->state = gmGmkRockWobble;
  // A dust effect that is still alive is kept, so repeated starts do not pile up more.
  if (gmObjGet(w->dust)) return;
  if (GM_EFF_WORK* e = gmEffSpawnZone(29, rock, 8)) {
    e->obj.parentOffset.y = 32.0f;
    e->obj.parentOffset.z = 24.0f;
    e->obj.main2 = nullptr;
    w->dust = gmObjHandle(&e->obj);
  }
}

void gmGmkRockRollStart(GM_OBJ_WORK* rock) {
  GM_GMK_PUSH_ROCK* w = pushRockOf(rock);
  if (!w) return;
  pushRockClosedBox(w, false);
  rock->groundSpeed = 0.0f;
  rock->flags &= ~kGmObjLayer1;
  w->wobbleSpeed = 0.0f;
  pushRockMapBox(rock);
  rock->moveFlags = (rock->moveFlags & ~(kGmMoveSlopeAccel | kGmMoveNoMoveCb | kGmMoveNoMap)) | kGmMoveGravity |
                    kGmMoveGroundSpeed;
  gmGmkCuePlay(&w->cue, "BigRock3");
  w->state = gmGmkPushRockRollSlow;
  rock->move = gmObjMove;
}

// The turn sets in past 0.5 and passes through speed 0, so the offset swings between -0.75 and
// 0.75. From 0 at speed 0.25 it runs 0.25, 0.5, 0.75, 0.75, 0.5 and on down.
void gmGmkRockWobble(GM_GMK_PUSH_ROCK* w) {
  if (w->wobble > 0.5f) {
    w->wobbleSpeed -= 0.25f;
  } else if (w->wobble < -0.5f) {
    w->wobbleSpeed += 0.25f;
  }
  w->wobble += w->wobbleSpeed;
}

// Speeds up away from the lead, whose side is read afresh each frame, so a lead who gets past the
// rock turns the push round. Above 0.5 in either direction the medium stage takes over.
void gmGmkPushRockRollSlow(GM_GMK_PUSH_ROCK* w) {
  GM_OBJ_WORK* o = gmGmkObj(w);
  pushRockSpin(w);
  o->groundSpeed += kGmGmkPushRockSlowAccel * pushRockAway(w);
  if (std::fabs(o->groundSpeed) > kPushRockMedium) w->state = gmGmkPushRockRollMedium;
}

void gmGmkPushRockRollMedium(GM_GMK_PUSH_ROCK* w) {
  GM_OBJ_WORK* o = gmGmkObj(w);
  pushRockSpin(w);
  o->groundSpeed += kGmGmkPushRockMediumAccel * pushRockAway(w);
  if (std::fabs(o->groundSpeed) > kPushRockFast) pushRockFastSetup(w);
  pushRockSpeedCue(w);
}

void gmGmkPushRockRolling(GM_GMK_PUSH_ROCK* w) {
  pushRockSpin(w);
  pushRockSpeedCue(w);
  if (pushRockAtWall(gmGmkObj(w))) pushRockStop(w);
}

void gmGmkPushRockMount(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  GM_OBJ_WORK* o = own ? own->owner : nullptr;
  GM_OBJ_WORK* po = other ? other->owner : nullptr;
  if (!o || !po || po->kind != kGmObjKindPlayer) return;
  GM_GMK_PUSH_ROCK* w = gmGmkWork<GM_GMK_PUSH_ROCK>(o);
  gmGmkPly().rockRide(gmPlyWork(po), o);
  o->pos.z = gmDepthEntry(3);
  w->state = gmGmkPushRockRidden;
}

void gmGmkPushRockRidden(GM_GMK_PUSH_ROCK* w) {
  GM_OBJ_WORK* o = gmGmkObj(w);
  pushRockSpin(w);
  pushRockSpeedCue(w);
  // The return matters: the code below could otherwise put Rolling over the null state that
  // pushRockStop leaves.
  if (pushRockAtWall(o)) {
    pushRockStop(w);
    return;
  }
  // Pulses at counts 0, 30, 60 and so on. Setting the counter back to 0 when the lead leaves gives
  // the next ride a pulse at once.
  if (w->rideCounter % kPushRockPulseEvery == 0) gmGmkRumble(0, kGmGmkPushRockRumble, kPushRockPulseFrames);
  ++w->rideCounter;
  const GM_PLY_WORK* lead = gmPlyOfSlot(0);
  if (lead && lead->state == kPushRockRideState) return;
  w->state = gmGmkPushRockRolling;
  gmGmkRumbleStop(0);
  w->rideCounter = 0;
  o->pos.z = gmDepthEntry(2) - 32.0f;
}
