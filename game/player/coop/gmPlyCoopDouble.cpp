/*
 * Plays the two-player double attack as paired states, the lead in 76 to 86 and the partner in 87
 * to 97. Both fly to doublePoint, lock the camera there, arc apart, dash while presses are
 * counted, regroup and spiral in; the lead then judges the count and sends both to the charge and
 * blast or to the miss. The players keep in step by reading each other's state number, co-op
 * counter and timer, which the entries reset for their own use. Enemies held at the gather and the
 * freeze begun at the lock must be released on the way out, which is the lead's task.
 */
#include "game/player/coop/gmPlyCoopDouble.h"

#include <cmath>

#include "framework/gsSnd.h"
#include "game/manager/screens/gmFix.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmHitBox.h"
#include "game/objects/gmObjSys.h"
#include "game/player/moves/gmPlyAir.h"
#include "game/player/base/gmPlyBoxes.h"
#include "game/player/coop/gmPlyCoopBall.h"
#include "game/player/coop/gmPlyCoopDoubleTally.h"
#include "game/player/base/gmPlyCoopLink.h"
#include "game/player/draw/gmPlyEffObj.h"
#include "game/player/draw/gmPlyEffTask.h"
#include "game/player/moves/gmPlyForms.h"
#include "game/player/base/gmPlyHooks.h"
#include "game/player/base/gmPlyMotion.h"
#include "game/player/base/gmPlyProbe.h"
#include "game/player/base/gmPlyState.h"
#include "graphics/qxMath.h"

namespace {

// Gather and lock treat a partner or lead with either bit as gone and give up waiting for it.
constexpr uint32_t kDmOut = kGmPlyStCarried | kGmPlyStActDone;
constexpr uint32_t kDmMapContact = 0x2;
constexpr uint32_t kDmLockDone = 0x1;
constexpr uint32_t kDmArcDone = 0x2;
constexpr uint32_t kDmBoundsMoving = 0x8000;
constexpr float kDmLockZoom = 1.3f;

// The ball-end frame a player held in the co-op ball runs before gathering
// (by slot); set by the start entry.
GM_PLY_STATE_FUNC dmBallFrame[2];

bool dmOut(const GM_PLY_WORK* p) { return (p->status & kDmOut) != 0; }
bool dmOnline() { return gmStageNo < 28 && (gmGameFlags & kGmGfOnline); }
bool dmEnded(const GM_PLY_WORK* p) { return (p->obj.dispFlags & kGmDispEnded) != 0; }
bool dmLead(const GM_PLY_WORK* p) { return p->slot == 0; }
bool dmIn(const GM_PLY_WORK* p, int32_t lo, int32_t hi) { return p->state >= lo && p->state <= hi; }
// A slot above 1 is folded to 1, which keeps the index inside dmBallFrame.
int dmSlot(const GM_PLY_WORK* p) { return p->slot == 0 ? 0 : 1; }

void dmLoop(GM_PLY_WORK* p, int32_t motion) {
  gmPlySetMotion(p, motion);
  p->obj.dispFlags |= kGmDispLoop;
}

void dmSpinLoop(GM_PLY_WORK* p, int32_t style) {
  dmLoop(p, 39);
  gmPlyAttachSpinTrail(p);
  gmPlyTrailEmit(p, style);
}

// Flips at once, while dmTurnFace below goes through gmPlyTurnAround; both leave a player alone
// who already faces the wanted way.
void dmFace(GM_PLY_WORK* p, bool left) {
  if (gmPlyFacingLeft(p) != left) gmPlyFlipFacing(p);
}

void dmTurnFace(GM_PLY_WORK* p, bool left) {
  if (gmPlyFacingLeft(p) != left) gmPlyTurnAround(p, 0x1000);
}

void dmStopAll(GM_OBJ_WORK& o) {
  o.groundSpeed = 0.0f;
  o.speed = GM_VEC3{};
  o.accel = GM_VEC3{};
}

void dmClearBob(GM_PLY_WORK* p) {
  for (float& v : p->reaction) v = 0.0f;
}

// Off the map and out of the hits while flying to the point.
void dmFloat(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  o.flags |= kGmObjDefeated;
  o.mapHits &= ~kDmMapContact;
  o.moveFlags = (o.moveFlags & ~kGmMoveGravity) | kGmMoveNoMap | 0x10u;
}

// Switches the attack box on with a depth of 500 each way, so only x and y really limit it.
// Callers pass nullptr when no accept function is wanted.
void dmAttackBox(GM_PLY_WORK* p, int16_t x0, int16_t y0, int16_t x1, int16_t y1, GM_HIT_ACCEPT accept) {
  GM_HIT_BOX& b = p->box[kGmPlyBoxAttack];
  b.flags = (b.flags & ~kGmHitDisabled) | kGmHitActive;
  gmHitBoxSet(&b, x0, y0, x1, y1, -500, 500);
  b.accept = accept;
}

// Null while the HUD has no work, so callers test it before touching the trigger.
GM_FIX_PART* dmPanel() { return gmFixWork ? gmFixWork->slots[kGmFixPartBonus] : nullptr; }

void dmZoom(float target, float step) {
  gmCameraMgr.zoomTarget = target;
  gmCameraMgr.zoomStep = step;
}

// Counterpart of the gather entry, which clears the two-player camera bit under the same online
// test.
void dmFollowOn() {
  if (dmOnline()) gmCameraMgr.flags |= kGmCamMgrTwoPlayer;
}

// The camera opened again and zoomed back out.
void dmCameraBack(float step) {
  dmFollowOn();
  gmPlyHookSpawnCameraLimit(kGmPlyDoubleLockEdges);
  dmZoom(1.0f, step);
}

// The lead gives the move up: the world runs again and the lead stands.
void dmDrop(GM_PLY_WORK* p) {
  dmFollowOn();
  p->obj.flags &= ~kGmObjDefeated;
  p->obj.moveFlags &= ~kGmMoveNoMap;
  gmPlyHookSpawnCameraLimit(kGmPlyDoubleLockEdges);
  dmZoom(1.0f, 0.01f);
  gmPlyDoubleReleaseEnemies(p);
  gmPlyChangeState(p, 0);
}

// Besides starting the timer, it wipes this frame's trigger and stick values so that they do not
// steer the hop just begun.
void dmInputLock(GM_PLY_WORK* p) {
  p->inputLockTimer = 80.0f;
  p->prevTriggerBalance = p->triggerBalance;
  p->triggerBalance = 0;
  p->stickStrength = 0;
}

// ---- 76 / 87 start ----

void dmStartFrame(GM_PLY_WORK* p) {
  const bool lead = dmLead(p);
  if (lead && (p->status & kGmPlyStSuper)) gmPlyRevertForm(p);
  GM_PLY_STATE_FUNC& ball = dmBallFrame[dmSlot(p)];
  const int32_t next = lead ? 77 : 88;
  if (ball) {
    const int32_t before = p->state;
    // The ball's end frame tells that it is finished by changing the state itself. Until then this
    // state waits; state 16, its normal exit, is replaced by the gather, and a change to something
    // else is left to stand.
    ball(p);
    if (p->state == before) return;
    ball = nullptr;
    if (p->state == 16) gmPlyChangeState(p, next);
    return;
  }
  GM_OBJ_WORK& o = p->obj;
  // For a player who was linked without being in the ball: the link bits are dropped and the
  // cooldown starts. The partner is also reset and stopped, because it may still carry motion from
  // the link.
  if (p->mode & (kGmPlyMdCoopArrived | kGmPlyMdCoopPaired)) {
    o.moveFlags |= lead ? 0x20080u : 0x20000u;
    p->mode &= ~(kGmPlyMdCoopArrived | kGmPlyMdCoopHangs | kGmPlyMdCoopHold);
    gmPlyCoopSetCooldown(p);
    if (!lead) {
      gmPlyStateReset(p);
      o.speed = GM_VEC3{};
      o.groundSpeed = 0.0f;
    }
  }
  gmPlyChangeState(p, next);
}

void dmStartEnter(GM_PLY_WORK* p) {
  const bool lead = dmLead(p);
  GM_OBJ_WORK& o = p->obj;
  if (lead && (p->status & kGmPlyStSuper)) gmPlyRevertForm(p);
  GM_PLY_STATE_FUNC& ball = dmBallFrame[dmSlot(p)];
  ball = nullptr;
  if (p->mode & kGmPlyMdCoopHold) {
    // The ball's own end entry does the unwinding and installs its frame function. That pointer is
    // kept in dmBallFrame, then dmStartFrame takes over stateFunc and calls it from there.
    if (lead) gmPlyEnterCoopSpinEnd(p);
    else gmPlyEnterCoopPopOut(p);
    ball = p->stateFunc;
  }
  o.flags |= kGmObjDefeated;
  o.mapHits &= ~kDmMapContact;
  gmPlyCoopCounter(p) = 0;
  // Set after the ball's end entry, since the pop-out clears kGmMoveNoMap and the player has to
  // pass through the map on the way to the point.
  o.moveFlags = (o.moveFlags & ~kGmMoveNoMoveCb) | kGmMoveNoMap;
  if (!lead) {
    if (const GM_PLY_WORK* l = gmPlyOtherPlayer(p)) o.flags = (o.flags & ~kGmObjLayer1) | (l->obj.flags & kGmObjLayer1);
  }
  p->stateFunc = dmStartFrame;
}

// ---- 77 / 88 gather ----

void dmGatherCommon(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  dmFloat(p);
  dmStopAll(o);
  o.angle[2] = 0;
  gmPlyCoopCounter(p) = 0;
  gmPlyCoopTimer(p).f = 0.0f;
  gmPlyCoopMode(p) = 0;
  p->reaction[0] = 4.0f;
  dmSpinLoop(p, 1);
}

// The range covers start, gather and lock, because the partner may be a step behind the lead or
// already ahead.
bool dmPartnerGathering(const GM_PLY_WORK* q) { return q && !dmOut(q) && dmIn(q, 87, 89); }

void dmGatherLeadFrame(GM_PLY_WORK* p) {
  if (!dmPartnerGathering(gmPlyOtherPlayer(p))) {
    dmDrop(p);
    return;
  }
  gmPlyCoopTimer(p).f += 1.0f;
  // The lead needs only to arrive; the partner below also waits for the camera to settle before it
  // locks.
  if (gmPlyHomeToPoint(p, p->doublePoint[0], p->doublePoint[1])) gmPlyChangeState(p, 78);
}

void dmGatherPartnerFrame(GM_PLY_WORK* p) {
  const GM_PLY_WORK* lead = gmPlyOtherPlayer(p);
  if (!lead || dmOut(lead)) {
    // Puts back only the partner's own hits and map contact. The camera and the enemies are the
    // lead's to restore, in dmDrop.
    p->obj.flags &= ~kGmObjDefeated;
    p->obj.moveFlags &= ~kGmMoveNoMap;
    gmPlyChangeState(p, 0);
    return;
  }
  if (gmPlyHomeToPoint(p, p->doublePoint[0], p->doublePoint[1]) && gmPlyDoubleCameraSettled())
    gmPlyChangeState(p, 89);
}

// ---- 78 / 89 lock ----

void dmLockCommon(GM_PLY_WORK* p, bool left) {
  GM_OBJ_WORK& o = p->obj;
  dmStopAll(o);
  o.flags |= kGmObjDefeated;
  o.angle[2] = 0;
  o.moveFlags = (o.moveFlags & ~kGmMoveGravity) | 0x10u;
  dmTurnFace(p, left);
  gmPlyCoopMode(p) = 0;
  p->reaction[0] = p->reaction[1] = 0.0f;
  gmPlyCoopCounter(p) = 0;
  gmPlyCoopTimer(p).i = 0;
}

// The locked area: a quarter of the view at the lock's zoom each way from
// the point, as wide as half the view.
void dmSpawnLock(const GM_PLY_WORK* p) {
  const GM_CAMERA_PIXELS px = (gmGameFlags & kGmGfWide) ? gmCameraPixelViewWide : gmCameraPixelView;
  const float w = float(qxTruncInt(float(px.w) * kGmCameraZoomScale)) * kDmLockZoom;
  const float h = float(qxTruncInt(float(px.h) * kGmCameraZoomScale)) * kDmLockZoom;
  // Offsets are stored as bytes, the negative ones wrapping: with w 400 and h 240 the values -100,
  // -60, 200 and 120 become 156, 196, 200 and 120. Half of w must fit a byte, so w has to stay
  // below 512.
  const uint8_t params[4] = {uint8_t(qxTruncInt(-w / 4.0f)), uint8_t(qxTruncInt(-h / 4.0f)),
                             uint8_t(qxTruncInt(w / 2.0f)), uint8_t(qxTruncInt(h / 2.0f))};
  gmEvtSpawnObj(kGmPlyDoubleLockType, p->doublePoint[0], p->doublePoint[1], uint16_t(kGmPlyDoubleLockEdges), params,
                0);
}

void dmLockLeadFrame(GM_PLY_WORK* p) {
  GM_PLY_WORK* q = gmPlyOtherPlayer(p);
  if (!q || dmOut(q) || !dmIn(q, 87, 98)) {
    dmDrop(p);
    return;
  }
  if (p->motion == 69 && dmEnded(p)) {
    gmPlyEffCoopBurst2(p);
    gmPlyChangeState(p, 79);
    return;
  }
  uint32_t& counter = gmPlyCoopCounter(p);
  // Motion 69 starts only when the partner has locked too, the camera has settled and the stage
  // bounds are at rest. The done bit keeps the freeze and the bursts from starting twice.
  if (q->state != 89 || !gmPlyDoubleCameraSettled() || (gmStageStatus & kDmBoundsMoving) || (counter & kDmLockDone))
    return;
  gmPlyCoopFreezeBegin(p);
  // The lead starts the motion on both players in one frame, so that they play it together, facing
  // right.
  for (GM_PLY_WORK* w : {p, q}) {
    gmPlySetMotion(w, 69);
    w->obj.angle[2] = 0;
    dmTurnFace(w, false);
  }
  gmPlyEffCoopGlow(p);
  gmPlyEffCoopBurst1(p);
  counter |= kDmLockDone;
}

void dmLockPartnerFrame(GM_PLY_WORK* p) {
  uint32_t& counter = gmPlyCoopCounter(p);
  // Tested before the lead's state is looked at, because the lead may already have moved on to 79
  // when this motion ends.
  if ((counter & kDmLockDone) && p->motion == 69 && dmEnded(p)) {
    gmPlyChangeState(p, 90);
    return;
  }
  const GM_PLY_WORK* lead = gmPlyOtherPlayer(p);
  if (!lead || lead->state != 78 || (counter & kDmLockDone)) return;
  p->obj.pos.x = lead->obj.pos.x;
  p->obj.pos.y = lead->obj.pos.y;
  // The lead has started motion 69 on this player. Marking it here ends the copying of the lead's
  // position and arms the end test above.
  if (p->motion == 69) counter |= kDmLockDone;
}

// ---- 79 / 90 arc ----

void dmArcFrame(GM_PLY_WORK* p) {
  uint32_t& counter = gmPlyCoopCounter(p);
  if (!(counter & kDmArcDone)) {
    // Once the planned arc is finished the player is sent straight down at 8 and the bounce steps
    // take over from the next frame.
    if (gmPlyDoubleArcStep(p)) {
      counter |= kDmArcDone;
      p->obj.speed.x = 0.0f;
      p->obj.speed.y = 8.0f;
    }
    return;
  }
  gmPlyDoubleBounceStep(p);
  if (p->reaction[1] < 3.0f) return;
  // The partner enters its dash by itself and the lead follows only after seeing it in 91, so the
  // lead is the one that waits here.
  if (!dmLead(p)) {
    gmPlyChangeState(p, 91);
    return;
  }
  const GM_PLY_WORK* q = gmPlyOtherPlayer(p);
  if (q && q->state == 91) gmPlyChangeState(p, 80);
}

// ---- 80 / 91 dash ----

void dmDashFrame(GM_PLY_WORK* p) {
  gmPlyDoubleDashStep(p);
  gmPlyDoubleCountPress(p);
  // Both players read the lead's timer and only the lead counts it down, so the dash has one
  // length for both. A missing lead reads as 0 and ends the dash at once.
  GM_PLY_WORK* lead = dmLead(p) ? p : gmPlyOtherPlayer(p);
  const int32_t t = lead ? gmPlyCoopTimer(lead).i : 0;
  // With 40 left the pulses come at 40, 20 and 0.
  if (t % 20 == 0) gmPlyCoopPulse(p, 0, 0x2000, 2);
  if (t == 0) {
    gmPlyCoopCounter(p) = 0;
    // The lead's regroup entry leaves its timer at 0, so a partner that runs after the lead still
    // reads 0 and leaves as well.
    gmPlyChangeState(p, dmLead(p) ? 81 : 92);
    return;
  }
  if (dmLead(p)) --gmPlyCoopTimer(p).i;
}

// ---- 81 / 92 regroup ----

void dmRegroupFrame(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  if (!dmLead(p)) {
    // A counter of 1 means the partner has arrived, 64 left of the point; it then holds still
    // until the lead moves it on.
    if (gmPlyCoopCounter(p) != 0) return;
    if (gmPlyHomeToPoint(p, p->doublePoint[0] - 64.0f, p->doublePoint[1])) {
      o.flags &= ~kGmObjDefeated;
      o.moveFlags &= ~kGmMoveNoMap;
      o.speed = GM_VEC3{};
      gmPlyCoopCounter(p) = 1;
    }
    return;
  }
  GM_PLY_WORK* q = gmPlyOtherPlayer(p);
  // The lead takes the right side and changes both states itself, so the spirals begin together.
  if (gmPlyHomeToPoint(p, p->doublePoint[0] + 64.0f, p->doublePoint[1]) && q && gmPlyCoopCounter(q) != 0) {
    gmPlyChangeState(p, 82);
    gmPlyChangeState(q, 93);
  }
}

// ---- 82 / 93 spiral ----

void dmSpiralFrame(GM_PLY_WORK* p) {
  const int done = gmPlySpiralToPoint(p);
  if (!dmLead(p) || !done) return;
  // Judged once, by the lead, and handed to both, so the two cannot take different branches.
  const bool success = gmPlyDoubleIsSuccess(p) != 0;
  gmPlyChangeState(p, success ? 83 : 84);
  if (GM_PLY_WORK* q = gmPlyOtherPlayer(p)) gmPlyChangeState(q, success ? 94 : 95);
}

// ---- 83 / 94 charge ----

void dmChargeLeadFrame(GM_PLY_WORK* p) {
  int32_t& t = gmPlyCoopTimer(p).i;
  if (p->motion != 67) {
    // The entry sets the timer to 1, so the first frame starts motion 67 and loads 15; the blast
    // follows on the 15th frame after that.
    if (--t > 0) return;
    gmPlyEffCoopRoll(p);  // the charge burst, as in the pairing's charge
    dmLoop(p, 67);
    t = 15;
    return;
  }
  gmPlySetModelSpeed(p, 10.0f);
  if (--t <= 0) gmPlyChangeState(p, 85);
}

void dmChargePartnerFrame(GM_PLY_WORK* p) {
  int32_t& t = gmPlyCoopTimer(p).i;
  if (--t > 0) return;
  // The first frame hides the partner and loads 1 again, the second moves it to the blast, so it
  // is out of sight one frame before its state changes.
  if (!(p->obj.dispFlags & kGmDispHidden)) {
    p->obj.dispFlags |= kGmDispHidden;
    t = 1;
    return;
  }
  gmPlyChangeState(p, 96);
}

// ---- 84 / 95 miss ----

void dmMissLeadFrame(GM_PLY_WORK* p) {
  gmPlyCoopTimer(p).f += 1.0f;
  gmPlyDoubleFallFrame(p);
}

// Lead and partner get opposite x speeds, -2 and 2, and the same upward 3.6, so they fall away
// from each other. Hits and map contact return here, as the fall has to find the floor.
void dmMissCommon(GM_PLY_WORK* p, float vx) {
  GM_OBJ_WORK& o = p->obj;
  o.flags &= ~kGmObjDefeated;
  o.speed.x = vx;
  o.speed.y = -3.6f;
  o.moveFlags = (o.moveFlags & ~kGmMoveNoMap) | 0x90u;
  gmPlyCoopTimer(p).f = 0.0f;
  gmPlySetBodyResistance(p);
  dmLoop(p, 39);
  gmPlyAttachJumpBall(p);
}

// ---- 85 / 96 blast ----

void dmBlastLeadFrame(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  // Added on each falling frame, which makes the drop steeper than gravity alone would.
  if (o.speed.y > 0.0f) o.accel.y += 0.512f;
  // The timer is 0 in the air and 1 on landing. The next two frames raise it to 2 and 3, and the
  // third goes to state 86.
  int32_t& t = gmPlyCoopTimer(p).i;
  if (t >= 3) {
    dmCameraBack(0.01f);
    gmPlyChangeState(p, 86);
    return;
  }
  if (t > 0) {
    // The whole-screen box lasts the landing frame only.
    if (t == 1) gmPlySetCoopStrikeBox(p);
    ++t;
    return;
  }
  if (!gmPlyOnGround(p)) {
    p->spinHold = 15.0f;
    gmPlySetModelSpeed(p, 15.0f);
    return;
  }
  // The freeze and the hold on the enemies end before the wide attack box is opened, so the blast
  // meets them released.
  gmPlyCoopFreezeEnd(p);
  gmPlyDoubleReleaseEnemies(p);
  gmCameraShake(0.0f, 32.0f, 0.0f, 30);
  dmAttackBox(p, -500, -500, 500, 500, nullptr);
  gmPlyDoubleBlastGimmicks(p);
  o.groundSpeed = 0.0f;
  o.accel = GM_VEC3{};
  gmPlyLand(p, 0);
  o.moveFlags |= kGmMoveSlopeAccel;
  gmPlyCoopCounter(p) = 1;
  gsSndPlayCue(o.cue, "Double02", 0);
  gmPlyCoopPulse(p, 1, 0x4000, 2);
  t = 1;
}

void dmBlastPartnerFrame(GM_PLY_WORK* p) {
  const GM_PLY_WORK* lead = gmPlyOtherPlayer(p);
  // A carried lead takes priority over the follow code: the partner goes to 23 with it, or to 30
  // in other cases.
  if (lead && (lead->status & kGmPlyStCarried)) {
    if (lead->state == 23) {
      gmPlyChangeState(p, 23);
      if (lead->airTimer > lead->airLimit) p->obj.speed.y = 0.0f;
    } else {
      gmPlyChangeState(p, 30);
    }
    return;
  }
  p->airTimer = 0.0f;
  if (lead) {
    p->obj.pos.x = lead->obj.pos.x;
    p->obj.pos.y = lead->obj.pos.y;
  }
  // Motion 68 is set by the lead's end entry, so the partner appears as the lead begins to end.
  // The range 46 to 100 lets the partner wait through the lead's longer charge in 83.
  if (!lead || (lead->status & kGmPlyStActDone) || !dmIn(lead, 46, 100) || lead->motion == 68) {
    if (lead) p->airTimer = lead->airTimer;
    gmPlyChangeState(p, 97);
  }
}

// ---- 86 / 97 end ----

void dmEndLeadFrame(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  gmPlyCoopTimer(p).f += 1.0f;
  if (!dmEnded(p)) return;
  gmPlySetBodyResistance(p);
  p->mode &= ~(kGmPlyMdCoopArrived | kGmPlyMdCoopHangs | kGmPlyMdCoopHold);
  o.moveFlags |= kGmMoveSlopeAccel;
  gmPlyCoopSetCooldown(p);
  o.moveFlags |= kGmMoveGravity;
  o.flags &= ~kGmObjDefeated;
  gmPlyChangeState(p, 16);
  // Written after the change to state 16, which could otherwise replace the speeds. The partner
  // gets the mirrored x speed, -4.8.
  o.speed.x = 4.8f;
  o.speed.y = -6.0f;
  gmPlySetModelSpeed(p, 1.0f);
  // Releases the partner, whose end frame does nothing until this counter is set.
  if (GM_PLY_WORK* q = gmPlyOtherPlayer(p)) gmPlyCoopCounter(q) = 1;
  dmLoop(p, 39);
  gmPlyAttachJumpBall(p);
  dmInputLock(p);
}

void dmEndPartnerFrame(GM_PLY_WORK* p) {
  if (gmPlyCoopCounter(p) == 0) return;
  GM_OBJ_WORK& o = p->obj;
  o.moveFlags |= kGmMoveGravity;
  o.flags &= ~kGmObjDefeated;
  gmPlyChangeState(p, 16);
  o.speed.x = -4.8f;
  o.speed.y = -6.0f;
  gmPlySetModelSpeed(p, 1.0f);
  dmLoop(p, 39);
  gmPlyAttachJumpBall(p);
  dmInputLock(p);
}

}  // namespace

void gmPlyEnterDoubleStartLead(GM_PLY_WORK* p) { dmStartEnter(p); }
void gmPlyEnterDoubleStartPartner(GM_PLY_WORK* p) { dmStartEnter(p); }

void gmPlyEnterDoubleGatherLead(GM_PLY_WORK* p) {
  // Begins what has to be undone later: dmDrop, the miss entry and the blast landing each let the
  // enemies go again.
  gmPlyDoubleHoldEnemies(p);
  gmStageStatus &= ~0xC00u;
  if (dmOnline()) gmCameraMgr.flags &= ~kGmCamMgrTwoPlayer;
  dmZoom(kDmLockZoom, 0.01f);
  dmGatherCommon(p);
  gmPlyDoubleDarkenCreate(p);
  p->stateFunc = dmGatherLeadFrame;
}

void gmPlyEnterDoubleGatherPartner(GM_PLY_WORK* p) {
  dmGatherCommon(p);
  if (p->kind == 1) gmPlyClampToView(p);
  p->stateFunc = dmGatherPartnerFrame;
}

void gmPlyEnterDoubleLockLead(GM_PLY_WORK* p) {
  dmLockCommon(p, false);
  dmSpawnLock(p);
  p->stateFunc = dmLockLeadFrame;
}

void gmPlyEnterDoubleLockPartner(GM_PLY_WORK* p) {
  dmLockCommon(p, true);
  p->stateFunc = dmLockPartnerFrame;
}

void gmPlyEnterDoubleArc(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  const bool lead = dmLead(p);
  o.speed = GM_VEC3{};
  o.accel = GM_VEC3{};
  o.flags |= kGmObjDefeated;
  o.angle[2] = 0;
  o.moveFlags = (o.moveFlags & ~(kGmMoveGravity | kGmMoveNoMap)) | 0x10u;
  // The lead faces right and the partner left, and their arcs are planned with opposite offsets of
  // -64 and 64.
  dmFace(p, !lead);
  gmPlyCoopMode(p) = 0;
  dmClearBob(p);
  gmPlyCoopCounter(p) = 0;
  gmPlyCoopTimer(p).i = 0;
  dmSpinLoop(p, lead ? 2 : 1);
  gmPlyDoubleArcPlan(p, lead ? -64.0f : 64.0f);
  p->stateFunc = dmArcFrame;
}

void gmPlyEnterDoubleDash(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  const bool lead = dmLead(p);
  if (p->motion != 39) dmSpinLoop(p, 1);
  p->invincibleTimer = 300.0f;
  p->box[kGmPlyBoxBody].resistance = 255;
  // A full turn is 0x10000 and y grows downward: 0xD000 is 292.5 degrees, up and to the right, and
  // 0xB000 is 247.5, up and to the left.
  const uint16_t angle = lead ? 0xD000 : 0xB000;
  gmPlyCoopMode(p) = angle;
  o.speed.x = kGmPlyDoubleDashSpeed * qxCosAngle(angle);
  o.speed.y = kGmPlyDoubleDashSpeed * qxSinAngle(angle);
  o.flags &= ~kGmObjDefeated;
  gmPlyCoopCounter(p) = 0;
  // Only the lead's timer is loaded, since both dash frames read it from the lead.
  if (lead) gmPlyCoopTimer(p).i = kGmPlyDoubleDashFrames;
  p->reaction[2] = p->reaction[3] = 0.0f;
  dmAttackBox(p, -32, -51, 32, 13, gmPlyAttackSweep);
  // The success test follows the dash, so the press count must start from zero here.
  p->doubleCount = 0;
  if (lead) {
    if (GM_FIX_PART* panel = dmPanel()) panel->trigger[0] = 1;
    gmPlyDoubleTallyCreate(p);
  }
  p->stateFunc = dmDashFrame;
}

void gmPlyEnterDoubleRegroup(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  gmPlyCoopMode(p) = 0;
  o.angle[2] = 0;
  gmPlyCoopCounter(p) = 0;
  gmPlyCoopTimer(p).i = 0;
  if (p->motion != 39) dmSpinLoop(p, 1);
  dmFace(p, false);
  dmAttackBox(p, -16, -19, 16, 13, nullptr);
  p->reaction[0] = 8.0f;
  if (dmLead(p)) {
    // Switches off the HUD panel that the dash entry triggered. It is the lead's job in both
    // places.
    if (GM_FIX_PART* panel = dmPanel()) panel->trigger[0] = 0;
  } else {
    dmFloat(p);
  }
  p->stateFunc = dmRegroupFrame;
}

void gmPlyEnterDoubleSpiral(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  const bool lead = dmLead(p);
  o.angle[2] = 0;
  gmPlyCoopCounter(p) = 0;
  gmPlyCoopTimer(p).i = 0;
  dmFace(p, false);
  dmAttackBox(p, -16, -19, 16, 13, nullptr);
  p->reaction[0] = 64.0f;
  // The 64 and the angles 0 and 180 fit the places where the regroup left the players, on opposite
  // sides of the point.
  p->reaction[1] = lead ? 0.0f : 180.0f;
  gmPlyTrailEmit(p, 2);
  if (lead) {
    gsSndPlayCue(o.cue, "Coop04", 0);
  } else {
    dmFloat(p);
    dmLoop(p, 39);
    p->invincibleTimer = 0.0f;
  }
  p->stateFunc = dmSpiralFrame;
}

void gmPlyEnterDoubleCharge(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  gmPlySetMotion(p, 66);
  gmPlySetModelSpeed(p, 2.0f);
  o.groundSpeed = 0.0f;
  o.speed = GM_VEC3{};
  // One for both players, but the frame functions reload it differently: 15 for the lead, 1 for
  // the partner.
  gmPlyCoopTimer(p).i = 1;
  if (dmLead(p)) {
    p->stateFunc = dmChargeLeadFrame;
    return;
  }
  o.moveFlags |= kGmMoveNoMap;
  o.mapHits &= ~kDmMapContact;
  p->stateFunc = dmChargePartnerFrame;
}

void gmPlyEnterDoubleMissLead(GM_PLY_WORK* p) {
  // World, camera and enemies are restored by the lead alone; the partner's miss entry only sets
  // up its own fall. The zoom goes back at 0.1 a step, ten times the rate used after a blast.
  gmPlyCoopFreezeEnd(p);
  gmPlyHookSpawnCameraLimit(kGmPlyDoubleLockEdges);
  dmZoom(1.0f, 0.1f);
  gmPlyDoubleReleaseEnemies(p);
  dmFollowOn();
  dmMissCommon(p, -2.0f);
  gsSndPlayCue(p->obj.cue, "Double03", 0);
  p->stateFunc = dmMissLeadFrame;
}

void gmPlyEnterDoubleMissPartner(GM_PLY_WORK* p) {
  dmMissCommon(p, 2.0f);
  p->stateFunc = gmPlyDoubleFallFrame;
}

void gmPlyDoubleFallFrame(GM_PLY_WORK* p) {
  if (!gmPlyOnGround(p)) return;
  gmPlyLand(p, 0);
  gmPlyChangeState(p, 0);
}

void gmPlyEnterDoubleBlastLead(GM_PLY_WORK* p) {
  if (dmOut(p)) return;
  GM_OBJ_WORK& o = p->obj;
  // The reset runs before the mode bits are set, so the paired and hold bits last through the
  // blast.
  gmPlyStateReset(p);
  o.groundSpeed = 15.0f;
  p->mode |= kGmPlyMdCoopPaired | kGmPlyMdCoopHold;
  p->spinHold = 15.0f;
  o.flags &= ~kGmObjDefeated;
  for (float& v : p->coopValue) v = 0.0f;
  gmPlyCoopCounter(p) = 0;
  o.moveFlags = (o.moveFlags & ~0x20101u) | 0x8010u;
  o.moveFlags |= 0x90u;
  gmPlyAttachJumpBall(p);
  gmPlyAttachSpinBall(p, 2);
  gmPlyAttachSpinTrail(p);
  p->box[kGmPlyBoxBody].resistance = 255;
  gmPlySetCoopStrikeBox(p);
  o.speed.x = 0.0f;
  gmPlyCoopTimer(p).i = 0;
  // A short hop upward first; the falling part is what dmBlastLeadFrame speeds up.
  o.speed.y = -4.2f;
  p->stateFunc = dmBlastLeadFrame;
}

void gmPlyEnterDoubleBlastPartner(GM_PLY_WORK* p) {
  if (dmOut(p)) return;
  GM_OBJ_WORK& o = p->obj;
  gmPlyCoopHideAndHold(p);
  o.moveFlags = (o.moveFlags & ~kGmMoveGravity) | kGmMoveNoMap;
  p->stateFunc = dmBlastPartnerFrame;
}

void gmPlyEnterDoubleEndLead(GM_PLY_WORK* p) {
  if (p->status & kGmPlyStCarried) return;
  GM_OBJ_WORK& o = p->obj;
  gmPlyResetCoopBoxes(p);
  p->box[kGmPlyBoxBody].resistance = 255;
  if (o.dispFlags & kGmDispHidden) {
    if (const GM_PLY_WORK* q = gmPlyOtherPlayer(p)) o.flags = (o.flags & ~kGmObjLayer1) | (q->obj.flags & kGmObjLayer1);
  }
  o.moveFlags &= ~kGmMoveGravity;
  o.flags |= kGmObjDefeated;
  if (!(o.moveFlags & 0x10u)) {
    // Lifted 3 units off the floor along its normal.
    const uint16_t n = uint16_t(0x4000 - o.angle[2]);
    o.pos.x += 3.0f * qxCosAngle(n);
    o.pos.y -= 3.0f * qxSinAngle(n);
  }
  dmFace(p, false);
  o.groundSpeed = 0.0f;
  o.speed = GM_VEC3{};
  o.accel.y = 0.0f;
  o.moveFlags = (o.moveFlags & ~(kGmMoveWasGround | kGmMoveGround)) | 0x10u;
  gmPlyCoopTimer(p).f = 0.0f;
  o.angle[2] = 0;
  gmPlySetMotion(p, 68);
  gmPlySetModelSpeed(p, 10.0f);
  p->stateFunc = dmEndLeadFrame;
}

void gmPlyEnterDoubleEndPartner(GM_PLY_WORK* p) {
  if (p->status & kGmPlyStCarried) return;
  GM_OBJ_WORK& o = p->obj;
  o.groundSpeed = 0.0f;
  o.angle[2] = 0;
  o.speed = GM_VEC3{};
  if (o.dispFlags & kGmDispHidden) {
    // Done while the hidden bit is still set; it is cleared a few lines below, together with the
    // mirror bit, so the partner comes out facing right.
    if (const GM_PLY_WORK* l = gmPlyOtherPlayer(p)) o.flags = (o.flags & ~kGmObjLayer1) | (l->obj.flags & kGmObjLayer1);
  }
  o.moveFlags = (o.moveFlags & ~(kGmMoveWasGround | kGmMoveNoMap | kGmMoveGravity | kGmMoveGround)) | 0x10u;
  o.dispFlags &= ~(kGmDispHidden | kGmDispMirrorX);
  gmPlySetMotion(p, 68);
  gmPlySetModelSpeed(p, 10.0f);
  // Zero keeps the partner waiting in place until dmEndLeadFrame sets it to 1.
  gmPlyCoopCounter(p) = 0;
  p->stateFunc = dmEndPartnerFrame;
}
