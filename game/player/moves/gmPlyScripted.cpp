/*
 * Takes a player over from the pad by setting status bits and changing state. An entry function
 * sets the bit, gmPlyStateControl calls the matching step each frame while it stays set, and the
 * step clears it or changes state when its goal is met. The poses work through stateFunc instead,
 * with a frame function that follows the motion number or the shared timer. At a meeting point the
 * two players wait on each other's state 25, so the order in which they arrive matters.
 */
#include "game/player/moves/gmPlyScripted.h"

#include "framework/kyTrail.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/manager/base/gmGameHooks.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmObjSys.h"
#include "game/player/ai/gmPlyAi.h"
#include "game/player/moves/gmPlyAir.h"
#include "game/player/draw/gmPlyEffObj.h"
#include "game/player/draw/gmPlyEffTask.h"
#include "game/player/moves/gmPlyForms.h"
#include "game/player/moves/gmPlyGround.h"
#include "game/player/base/gmPlyHooks.h"
#include "game/player/moves/gmPlyIntegrate.h"
#include "game/player/base/gmPlyMotion.h"
#include "game/player/base/gmPlyProbe.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyStates_local.h"
#include "game/player/base/gmPlyTables.h"
#include "game/player/moves/gmPlyRunMotion.h"

namespace {

constexpr uint32_t kScrAutoPilot = 0x1000000 | kGmPlyStInputLocked;  // act done, pad locked
constexpr float kScrHoldAhead = 128.0f;  // the goal run holds right until this far past the view's centre
constexpr float kScrStartRunStep = 0.125f;
// At 0.125 a frame, 100 frames add 12.5 to the ground speed.
constexpr int32_t kScrStartRunFrames = 100;

bool scrHeld(const GM_PLY_WORK* p) { return (p->status & kGmPlyStCarried) != 0; }
bool scrPaused() { return (gmStageStatus & kGmPlyEventPause) != 0; }

// Writes the pad fields themselves; the steps run before the action checks and the state's frame
// function, so the press counts in the same frame.
void scrHoldRight(GM_PLY_WORK* p) {
  p->held |= kGmPlyRight;
  p->stickStrength = 0x7FFF;
}

// The per-frame steps call this again, so a value written over it in between lasts only until the
// next step.
void scrGuard(GM_PLY_WORK* p) { p->box[kGmPlyBoxBody].resistance = 255; }

// The other player the walk is measured against: none from stage 28 on.
GM_PLY_WORK* scrReference(const GM_PLY_WORK* p) { return gmStageNo >= 28 ? nullptr : gmPlyOtherPlayer(p); }

void scrLoop(GM_PLY_WORK* p, int32_t motion) {
  gmPlySetMotion(p, motion);
  p->obj.dispFlags |= kGmDispLoop;
}

void scrCelebrateFrame(GM_PLY_WORK* p) {
  const GM_PLY_WORK* other = gmPlyOtherPlayer(p);
  // The lead waits until the other player has arrived too.
  if (p->kind == 0 && other && other->state != 25) return;
  // The motion number marks the phase: 0 waits for the timer, 54 plays once, 55 loops. The lead's
  // timer stands still until the partner is in state 25, so both count their 60 from about the
  // same moment and turn together.
  GM_OBJ_WORD& timer = gmPlyTimer(p);
  if (p->motion == 0) {
    timer.f = gmTimerDec(timer.f);
    if (timer.f != 0.0f) return;
    // The two turn to face each other: the lead left, the others right.
    const bool wantLeft = p->kind == 0;
    if (gmPlyFacingLeft(p) != wantLeft) gmPlyTurnAround(p, 0x1000);
    gmPlySetMotion(p, 54);
  } else if (p->motion == 54 && (p->obj.dispFlags & kGmDispEnded)) {
    scrLoop(p, 55);
  }
}

void scrResultFrame(GM_PLY_WORK* p) {
  // Motion 4 from gmPlyEnterResultPose runs out into 5, and the same test starts 5 again whenever
  // it ends.
  if (p->obj.dispFlags & kGmDispEnded) gmPlySetMotion(p, 5);
  p->airTimer = 0.0f;
  scrGuard(p);
}

void scrStartRunFrame(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  int32_t& frames = gmPlyTimer(p).i;
  ++frames;
  o.groundSpeed += kScrStartRunStep;
  if (frames > kScrStartRunFrames) {
    o.moveFlags &= ~0x2400u;
    o.flags |= kGmObjNoCull;
    // Ends the acceleration: this function is no longer called from the next frame on, though the
    // rest of this call still runs.
    p->stateFunc = gmPlyNoFrame;
    frames = 0;
  }
  // The kGmPlyStGoalRun bit makes this happen once. The margin of one speed step lets it trigger
  // just before t[3] is passed.
  if (o.groundSpeed > p->runThreshold[3] - kScrStartRunStep && !(p->status & kGmPlyStGoalRun)) {
    // A slope of 1 passes the strict downhill test of gmPlySetRunMotion for a player facing right,
    // which loads the run boost; the angle is then put to 0, not to its earlier value.
    o.angle[2] = 1;
    gmPlySetRunMotion(p);
    gmPlyUpdateRunMotion(p);
    p->status |= kGmPlyStGoalRun;  // the goal run step takes over
    o.angle[2] = 0;
  }
  p->airTimer = 0.0f;
  scrGuard(p);
}

}  // namespace

void gmPlyGoalRun(GM_PLY_WORK* p) {
  // Set ahead of the tests, so a call while carried or paused still locks the pad but does nothing
  // else.
  p->status |= kGmPlyStInputLocked;
  if (scrHeld(p) || scrPaused()) return;
  GM_OBJ_WORK& o = p->obj;
  // Saved before the reset and put back below, so the player stays grounded or airborne as it was,
  // whatever gmPlyStateReset does to the bit.
  const uint32_t ground = o.moveFlags & kGmMoveGround;
  gmPlyStateReset(p);
  // A spin dash being charged or held is dropped, so that the run starts from state 0.
  if (p->state == 11 || p->state == 12) gmPlyChangeState(p, 0);
  p->hurtTimer = 0.0f;
  p->status |= kScrAutoPilot | kGmPlyStGoalRun;
  o.moveFlags = (o.moveFlags & ~(0x80400u | kGmMoveGround)) | ground;
  scrGuard(p);
}

void gmPlyGoalRunStep(GM_PLY_WORK* p) {
  if (scrPaused()) return;
  p->status |= kGmPlyStInputLocked;
  p->hurtTimer = 0.0f;
  scrGuard(p);
  p->airTimer = 0.0f;
  // The limit moves with the view: for a view 400 wide starting at x 1000 it is 1000 + 200 + 128 =
  // 1328. Beyond it no direction is written.
  if (p->obj.pos.x < gmScrollOriginX() + float(gmObjSys.viewW) * 0.5f + kScrHoldAhead) scrHoldRight(p);
}

// Locks the pad without resetting the state or steering; unlike gmPlyGoalRun it leaves the status
// untouched when it is refused.
void gmPlyEventLock(GM_PLY_WORK* p) {
  if (scrHeld(p) || scrPaused()) return;
  gmPlyHookTornadoEventSet(kGmPlyTornadoLocked);
  p->hurtTimer = 0.0f;
  p->obj.moveFlags &= ~0x80400u;
  p->status |= kScrAutoPilot;
  scrGuard(p);
}

void gmPlyWalkToPoint(GM_PLY_WORK* p, float x, float y, int ownPosition) {
  GM_OBJ_WORK& o = p->obj;
  GM_PLY_WORK* ref = scrReference(p);
  // A carried player is not refused here but released: shown again, fully reset and set above the
  // other player by the probed distance, so that the walk starts from a usable place.
  if (scrHeld(p)) {
    o.dispFlags &= ~kGmDispHidden;
    o.moveFlags &= ~kGmMoveNoMoveCb;
    p->frameCounter = 0;
    gmPlyFullReset(p);
    if (GM_PLY_WORK* other = gmPlyOtherPlayer(p)) {
      const float up = gmPlyProbeDistance(3, other, 32.0f, nullptr);
      o.pos = GM_VEC3{other->obj.pos.x, other->obj.pos.y - up, other->obj.pos.z};
    }
  }
  gmPlyStateReset(p);
  p->status |= kScrAutoPilot | kGmPlyStWalkToPoint;
  scrGuard(p);
  // Without a reference the player's own x picks the side.
  const float fromX = (ownPosition || !ref) ? o.pos.x : ref->obj.pos.x;
  // For x = 1000 a player coming from the left stops at 928 and one from the right at 1080; kind 1
  // stands 22.4 further left, at 905.6 or 1057.6.
  float offset = fromX < x ? -72.0f : 80.0f;
  if (p->kind == 1) offset += -22.4f;
  p->walkTarget[0] = x + offset;
  // Raises the target by the map box's edge: y 200 with an edge of 16 gives 184.
  p->walkTarget[1] = y - float(o.mapBox[3]);
  gmPlyAiMoveTo(p, GM_VEC3{p->walkTarget[0], p->walkTarget[1], kGmPlyDefaultDepth}, p->kind == 1 ? 0 : 1);
  // Makes the first step call only count down, so arrival is not tested until the one after.
  p->walkArrival = 1;
  if (p->kind != 1) {
    gmPlyChangeState(p, 0);
    return;
  }
  const float zoom = gmCameraMgr.zoom > 0.0f ? gmCameraMgr.zoom : 1.0f;
  const float left = gmScrollOriginX(), top = gmScrollOriginY();
  if (o.pos.x < left || o.pos.y < top) {
    // A partner off the view flies in from its top.
    o.pos.x = left + zoom * 383.0f * 0.5f;
    o.pos.y = top + 24.0f;
    gmPlyChangeState(p, 34);
    kyTrailEndTag(1);
  } else {
    gmPlyChangeState(p, 0);
  }
}

void gmPlyWalkToPointStep(GM_PLY_WORK* p) {
  // Lifts only the pad lock of kScrAutoPilot while the walk lasts; entering state 25 locks the pad
  // again.
  p->status &= ~kGmPlyStInputLocked;
  p->airTimer = 0.0f;
  scrGuard(p);
  if (p->walkArrival > 0) {
    --p->walkArrival;
    return;
  }
  GM_PLY_WORK* ref = scrReference(p);
  bool arrived = !gmPlyAiIsMovingTo(p) && !(ref && gmPlyAiIsMovingTo(ref));
  // The partner also waits for the reference to stand in state 25.
  if (p->kind == 1 && ref) arrived = arrived && ref->state == 25;
  if (!arrived) return;
  p->status &= ~kGmPlyStWalkToPoint;
  // Puts the player exactly on the target, dropping any remainder the walk left.
  p->obj.pos.x = p->walkTarget[0];
  p->obj.pos.y = p->walkTarget[1];
  p->obj.pos.z = kGmPlyDefaultDepth;
  gmPlyChangeState(p, 25);
}

void gmPlyRunToX(GM_PLY_WORK* p, float x, int finished) {
  if (scrHeld(p)) return;
  GM_OBJ_WORK& o = p->obj;
  o.groundSpeed = 0.0f;
  o.speed.x = 0.0f;
  gmPlyLand(p, 0);
  p->status |= kGmPlyStRunToX | kGmPlyStInputLocked;
  if (finished) {
    p->status |= kGmPlyStActDone;
    scrGuard(p);
  }
  p->walkTarget[0] = x;
  gmPlyChangeState(p, 0);
}

// Past the target no direction is held and the player has to come to a full stop before state 26.
// One that starts at or beyond x with no speed gets there on the first step.
void gmPlyRunToXStep(GM_PLY_WORK* p) {
  if (p->obj.pos.x < p->walkTarget[0]) {
    scrHoldRight(p);
  } else if (p->obj.speed.x == 0.0f) {
    p->status &= ~kGmPlyStRunToX;
    gmPlyChangeState(p, 26);
  }
}

void gmPlyEnterResults(GM_PLY_WORK* p) { gmPlyChangeState(p, 27); }

void gmPlyEnterCelebrate(GM_PLY_WORK* p) {
  if (scrHeld(p)) return;
  gmPlyStateReset(p);
  p->status |= kGmPlyStInputLocked;
  p->obj.pos.z = kGmPlyDefaultDepth;
  p->airTimer = 0.0f;
  scrGuard(p);
  scrLoop(p, 0);
  // The timer slot is shared: a float here, an integer in the start run. Each entry sets it before
  // its frame function reads it.
  gmPlyTimer(p).f = 60.0f;
  p->stateFunc = scrCelebrateFrame;
}

void gmPlyEnterStandLocked(GM_PLY_WORK* p) {
  if (scrHeld(p)) return;
  gmPlyStateReset(p);
  p->status |= kGmPlyStInputLocked;
  // A player already in motion 0 keeps it running instead of starting it over.
  if (p->motion != 0) scrLoop(p, 0);
  p->stateFunc = gmPlyNoFrame;
}

void gmPlyEnterResultPose(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  // The cart ride and the super form are ended ahead of the state reset and the parameter reload.
  // There is no scrHeld test, so a carried player is posed too.
  if (p->status & kGmPlyStCart) gmPlyCartRideEnd(p);
  if (p->status & kGmPlyStSuper) gmPlyRevertForm(p);
  gmPlyStateReset(p);
  gmPlyLoadParams(p);
  o.dispFlags &= ~(kGmDispMirrorX | kGmDispMirrorY);
  o.groundSpeed = 0.0f;
  o.speed = GM_VEC3{0.0f, 0.0f, 0.0f};
  o.angle[0] = o.angle[1] = o.angle[2] = 0;
  gmPlySetMotion(p, 4);
  p->status &= ~kGmPlyStGoalRun;
  // A stage-wide flag, so the lane handling of the other player changes with it.
  gmStageFlags &= ~kGmPlyTwoLaneStage;
  gmDepthLayersReset();
  p->status |= kGmPlyStSpecialOff | kGmPlyStCarried;
  o.pos.z = kGmPlyDefaultDepth;
  o.flags |= kGmObjDefeated;
  p->airTimer = p->hurtTimer = 0.0f;
  scrGuard(p);
  p->cartHeading = 0;
  p->cartHeadingWide = 0;
  // Replaces the whole word, so earlier movement bits are lost, where the other entries only mask
  // some out.
  o.moveFlags = 0x3F40;
  o.moveAngle = 0;
  gmPlyCartGravity = 0;
  o.mapHits &= ~0x2u;
  p->mode &= ~0x200000u;
  p->extra |= 0x800;
  o.slopeDeadZone = 0x2000;
  o.rideOn = o.rideX = GM_OBJ_HANDLE{};
  p->status = (p->status & ~0x40100000u) | kGmPlyStInputLocked;
  kyTrailEndTag(int16_t(p->kind == 2 ? 2 : p->kind == 1 ? 1 : 0));
  p->stateFunc = scrResultFrame;
}

void gmPlyEnterStartRun(GM_PLY_WORK* p) {
  // Must come before gmPlySetRunMotion, whose step effects are left out while this bit is set.
  p->status |= kGmPlyStStartRun;
  gmPlyRunStep(p);
  gmPlySetRunMotion(p);
  gmPlyTimer(p).i = 0;
  p->stateFunc = scrStartRunFrame;
}

void gmPlyResultPose(GM_PLY_WORK* p) {
  p->action &= ~kGmPlyAcPose;
  p->status |= kGmPlyStSpecialOff;
  p->cameraOffset[0] = p->cameraOffset[1] = 0.0f;
  p->cameraShift[0] = p->cameraShift[1] = 0;
}

void gmPlyResultGameHooksFill(GM_GAME_HOOKS* h) {
  // Passes a player's object on to gmPlyResultPose; null is ignored, and another kind of object
  // must not be given.
  h->plyResultPose = [](GM_OBJ_WORK* p) {
    if (p) gmPlyResultPose(gmPlyWork(p));
  };
}
