// The tornado's flight over the sky act's course: waiting for its crew,
// flight with and without the lead, straining against a wall, the dash, the
// crash and the return, online co-op flight, and the fast section with its
// speed blur; and the two invisible course markers that drive it (the
// anchor where a crashed tornado comes back, the trigger of the fast
// section).
//
// Words used here: the lead is player slot 0, the partner slot 1; on board
// means the lead rides the tornado; at the cockpit is status 0x2; cue 1 is
// the tornado's first own cue player (straining and dash), cue 2 its second
// (damage).
#include <algorithm>

#include "framework/gsSnd.h"
#include "framework/kyEffect.h"
#include "game/gimmicks/common/gmGmkPly.h"
#include "game/gimmicks/sky/gmGmkTornado.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/screens/gmFix.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/scenery/gmMapFar.h"
#include "game/manager/effects/gmPfx.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmMapColl.h"
#include "game/objects/gmObjMath.h"
#include "game/objects/gmObjSys.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"

// Set by gmGmkTornadoAnchorCreate from the marker it has just made, so the anchor created last
// wins. gmGmkTornadoStCrash waits for kGmTornadoFlagAnchorSeen, which flyAnchorStep raises, before
// gmGmkTornadoToReturn uses the position.
GM_VEC3 gmGmkTornadoAnchor{};

namespace {

constexpr uint32_t kFlyCutscene = 0x10000000;   // gmStageFlags: a cut-scene runs
constexpr uint32_t kFlyLimitLock = 0x8000;      // gmStageFlags: the camera-limit lock
constexpr uint32_t kFlyLeadInFlight = 0x200000;  // the lead's second flag word
constexpr uint32_t kFlyCamDash = 0x40;          // the game camera's dash flag
constexpr uint32_t kFlyMoveDash = 0x80000;      // move flag of the dash
constexpr uint32_t kFlyWalls = 0xC;             // map contacts 4 and 8
constexpr uint16_t kFlyHeldDir = 0xF, kFlyPressedAction = 0x4000;
constexpr int32_t kFlyPilot = 154, kFlyHeld = 151, kFlyReleased = 152;
constexpr int32_t kFlyFlyBack = 99, kFlyDead = 24;
constexpr int32_t kFlyPartnerDash = 165;
constexpr int32_t kFlyPropeller = 8192, kFlyPropellerStrain = 1024;
constexpr int32_t kFlyStrainFrames = 120, kFlyFadeFrames = 60, kFlyReturnFrames = 60;
constexpr int32_t kFlyCrashDelay = 30;
constexpr int32_t kFlyPauseOwner = 583;
constexpr float kFlyDashTop = 12.0f, kFlyDashRun = 10.0f, kFlyDashStep = 0.5f;

GM_PLY_WORK* flyLead() { return gmPlyOfSlot(0); }
GM_PLY_WORK* flyPartner() { return gmPlyOfSlot(1); }
bool flyCutscene() { return gmStageFlags & kFlyCutscene; }

// A missing lead counts as not on board, so callers that get true may use the lead without a null
// test of their own.
bool flyOnBoard(GM_GMK_TORNADO* w) {
  const GM_PLY_WORK* lead = flyLead();
  return lead && gmObjGet(lead->obj.rideOn) == gmGmkObj(w);
}
bool flyEnded(const GM_GMK_TORNADO* w) { return w->so.obj.dispFlags & kGmDispEnded; }
bool flyWall(const GM_GMK_TORNADO* w) { return w->so.obj.moveFlags & kFlyWalls; }
float flyScrollX(const GM_GMK_TORNADO* w) { return w->scrollPoint.x; }
// The view's width grows with the zoom: at zoom 2 the centre lies a full kGmCameraBaseW right of
// the scroll origin.
float flyViewCentreX() { return float(kGmCameraBaseW) * gmCameraMgr.zoom / 2.0f + gmScrollOriginX(); }

// The action button at the cockpit, unless the partner is in its dash pose.
bool flyActionAtCockpit(const GM_GMK_TORNADO* w) {
  const GM_PLY_WORK* lead = flyLead();
  // Without a partner the pose test passes, so the button alone decides at the cockpit.
  const GM_PLY_WORK* partner = flyPartner();
  return lead && (lead->pressed & kFlyPressedAction) && (w->status & kGmTornadoAtCockpit) &&
         !(partner && partner->motion == kFlyPartnerDash);
}

void flyCue1Stop(GM_GMK_TORNADO* w) {
  if (w->cue[0]) gsSndStopCue(w->cue[0], 0);
}
void flyCue1Fade(GM_GMK_TORNADO* w) {
  if (w->cue[0]) gsSndStopCue(w->cue[0], kFlyFadeFrames);
}

void flyCameraFlag(uint32_t bit, bool on) {
  GM_CAMERA* c = gmCameraGet(gmObjSys.camIndex);
  if (!c) return;
  if (on) c->flags |= bit;
  else c->flags &= ~bit;
}

// A phase change; `keepPrev` leaves the previous phase as it is.
void flyPhase(GM_GMK_TORNADO* w, int32_t phase, bool keepPrev = false) {
  // Asking for the present phase does nothing, so a state may call this every frame without going
  // through gmGmkTornadoSetPhase again; gmGmkTornadoStGather does so once it has arrived. The
  // first dash records the flight phase at its wind-up, then its run and end pass keepPrev, so
  // prevPhase still names the phase from before the dash.
  if (w->phase == phase) return;
  if (!keepPrev) w->prevPhase = w->phase;
  gmGmkTornadoSetPhase(w, phase);
}

void flyStop(GM_GMK_TORNADO* w) {
  GM_OBJ_WORK* o = gmGmkObj(w);
  o->speed.x = o->speed.y = 0.0f;
  w->pushAccel[0] = w->pushAccel[1] = 0.0f;
}

// The lead has been left behind by a wall (d 288, or 192 in online co-op)
// or fell far behind the scroll; never in the boss stage.
bool flyCrashTest(const GM_GMK_TORNADO* w, float d) {
  if (gmStageNo == 15) return false;
  const GM_OBJ_WORK& o = w->so.obj;
  const float sx = flyScrollX(w);
  // Both cases need a wall contact; lagging behind alone does not crash the tornado. With the
  // scroll point at 1000 and d at 288, contact 4 crashes it left of 712. Contact 8 ignores d and
  // crashes it left of 640.
  return (sx - d > o.pos.x && (o.moveFlags & 4u)) || (o.pos.x < sx - 360.0f && (o.moveFlags & 8u));
}

void flyCrash(GM_GMK_TORNADO* w) {
  gmGmkTornadoToCrash(w);
  w->status &= ~kGmTornadoNoPush;
  // Straining may have slowed the propeller to 1024, and the crash does not go through
  // flyBackToFlight, so the normal speed is put back here.
  w->propellerSpeed = kFlyPropeller;
}

// Clearing fadeStarted is what lets the next wall contact in co-op flight start cue 1 again.
void flyStrainReset(GM_GMK_TORNADO* w) {
  flyCue1Stop(w);
  w->fadeStarted = 0;
  w->strainTimer = kFlyStrainFrames;
}

// Straining ends: back to flight with or without the lead.
void flyBackToFlight(GM_GMK_TORNADO* w) {
  w->status &= ~kGmTornadoNoPush;
  flyCue1Stop(w);
  w->propellerSpeed = kFlyPropeller;
  // The state is chosen by who is aboard now. Going to gmGmkTornadoStFly without the lead would
  // make its next frame treat this as a fresh jump off and start a dip.
  w->state = flyOnBoard(w) ? gmGmkTornadoStFly : gmGmkTornadoStFlyEmpty;
  w->returnTimer = kFlyReturnFrames;
  w->counter = 0;
}

// The flight the act goes on with: co-op flight in online co-op, else
// normal flight.
void flyResume(GM_GMK_TORNADO* w) {
  if (gmGmkTornadoCoopStage()) gmGmkTornadoToCoop(w);
  else w->state = gmGmkTornadoStFly;
}

// The dash's move flag: set while the tornado is right of the view centre.
void flyDashSide(GM_GMK_TORNADO* w) {
  GM_OBJ_WORK* o = gmGmkObj(w);
  if (o->pos.x > flyViewCentreX()) o->moveFlags |= kFlyMoveDash;
  else o->moveFlags &= ~kFlyMoveDash;
}

// The partner's boxes as a ram (its body box off, the others on) or back.
// A frame of the first dash, wind-up and run alike: the side step, the
// scroll, levelling and the speed up to the dash's top.
void flyDashFrame(GM_GMK_TORNADO* w) {
  flyDashSide(w);
  gmGmkTornadoScrollStep(w);
  gmGmkTornadoLevel(w);
  GM_OBJ_WORK* o = gmGmkObj(w);
  // The gain is 0.5 a frame. The run starts at 10, so it reaches the top of 12 after four frames;
  // the wind-up adds to whatever speed the flight left.
  o->speed.x = std::min(o->speed.x + kFlyDashStep, kFlyDashTop);
}

void flyRam(bool on) {
  GM_PLY_WORK* partner = flyPartner();
  if (!partner) return;
  // This call comes before the loop, so the box flags written below are the ones that stand after
  // it.
  gmGmkPly().tornadoRam(partner, on ? 1 : 0);
  for (int i = 0; i < 3; ++i) {
    if (on && i > 0) partner->box[i].flags |= kGmHitActive;
    else partner->box[i].flags &= ~kGmHitActive;
  }
}

// Target of the gather and the regroup: 64 behind the scroll point, at half
// the map's height; speeds 3 toward it.
void flySeekSetUp(GM_GMK_TORNADO* w) {
  GM_OBJ_WORK* o = gmGmkObj(w);
  // The scroll point moves on, so this x is only a starting value; gather and regroup refresh it
  // every frame.
  w->targetPoint[0] = flyScrollX(w) - 64.0f;
  w->targetPoint[1] = float(gmMapColl.pixelHeight / 2);
  w->targetPoint[2] = 0.0f;
  // The speed only needs the right sign: with the scroll point at 1000 the target is 936, so a
  // tornado at 900 gets 3 and one at 950 gets -3. Y grows downward, so -3 there means climbing.
  o->speed.x = w->targetPoint[0] < o->pos.x ? -3.0f : 3.0f;
  o->speed.y = w->targetPoint[1] < o->pos.y ? -3.0f : 3.0f;
  w->status &= ~(kGmTornadoSeekStopY | kGmTornadoSeekStopX | kGmTornadoPfxAtGoal | kGmTornadoSpeedAtGoal);
  w->seekMeasured = 1.0f;
  w->seekRamp = 1.0f;
  const float dx = w->targetPoint[0] - o->pos.x, dy = w->targetPoint[1] - o->pos.y;
  // The straight-line distance at the start of the seek: 300 across and 400 down give 500. It has
  // to be taken after the target is set.
  w->seekDistance = qxSqrt(dx * dx + dy * dy);
}

void flyPauseOthers() {
  // The pause is filed under the owner number 583 and must be popped under the same one.
  // gmGmkTornadoToCrash pushes it, gmGmkTornadoStCrash pops it when the crash delay has run out.
  gmObjPausePush(1, kFlyPauseOwner);
  gmGmkTornadoFlags |= kGmTornadoFlagHeld;
}
void flyResumeOthers() {
  gmObjPausePop(kFlyPauseOwner);
  gmGmkTornadoFlags &= ~kGmTornadoFlagHeld;
}

}  // namespace

bool gmGmkTornadoCoopStage() { return gmIsOnlinePlay() && gmStageNo < 28; }

void gmGmkTornadoScrollInit(GM_GMK_TORNADO* w) {
  if (gmGmkTornadoCoopStage() && gmFixWork) gmFixWork->flags &= ~kGmFixHidden;
  // The scroll point starts at the centre of the present view, so the forced scroll takes over
  // from where the camera already is.
  w->scrollPoint = GM_VEC3{float(kGmCameraBaseW) * gmCameraMgr.zoom / 2.0f + gmScrollOriginX(),
                           float(kGmCameraBaseH) * gmCameraMgr.zoom / 2.0f + gmScrollOriginY(), 0.0f};
  if (gmStageNo != 15) gmStageFlags |= kFlyLimitLock;
}

// ---- waiting and normal flight ----

void gmGmkTornadoStWait(GM_GMK_TORNADO* w) {
  const GM_PLY_WORK* partner = flyPartner();
  GM_PLY_WORK* lead = flyLead();
  if (!partner || partner->state != kFlyPilot || !flyOnBoard(w)) return;
  gmGmkTornadoScrollInit(w);
  // The lead is not null here: flyOnBoard has already returned false for a missing lead, and the
  // function left above.
  lead->mode |= kFlyLeadInFlight;
  w->propellerSpeed = kFlyPropeller;
  flyResume(w);
}

void gmGmkTornadoStFly(GM_GMK_TORNADO* w) {
  gmGmkTornadoScrollStep(w);
  gmGmkTornadoSteerRidden(w);
  gmGmkTornadoTiltByInput(w);
  gmGmkTornadoLimitSpeed(w);
  // One transition is taken per frame and the first match wins: a dive or a course request goes
  // before the fast section, that before a wall, and a wall before a dash request.
  if (w->status & kGmTornadoToTarget) {
    gmGmkTornadoToDive(w);
  } else if (w->status & kGmTornadoReqCourse) {
    gmGmkTornadoToCourse(w);
    // The request is dropped as it is served; left standing, it would start the course again as
    // soon as this state came back.
    w->status &= ~kGmTornadoReqCourse;
  } else if (gmGmkTornadoFlags & kGmTornadoFlagFastStart) {
    // The start flag is not lowered here. It stays up until the end trigger swaps it for
    // kGmTornadoFlagFastEnd or gmGmkTornadoStRegroup clears both.
    gmGmkTornadoToPickup(w);
  } else if (flyWall(w)) {
    gmGmkTornadoToStrain(w);
  } else if (w->status & kGmTornadoDashRequest) {
    gmGmkTornadoToDash(w);
  } else if (!flyOnBoard(w)) {
    // The lead jumped off: the tornado dips and flies on empty.
    w->state = gmGmkTornadoStFlyEmpty;
    if (!gmGmkTornadoCoopStage() && !flyCutscene()) {
      w->dipSpeed = 5.6f;
      w->status |= kGmTornadoDip;
      // The height at the moment of the jump, noted before the dip has moved the tornado.
      w->dipStartY = gmGmkObj(w)->pos.y;
    }
  }
}

void gmGmkTornadoStFlyEmpty(GM_GMK_TORNADO* w) {
  GM_OBJ_WORK* o = gmGmkObj(w);
  gmGmkTornadoScrollStep(w);
  gmGmkTornadoSteerEmpty(w);
  gmGmkTornadoLevel(w);
  gmGmkTornadoLimitSpeed(w);
  const GM_PLY_WORK* lead = flyLead();
  if (w->status & kGmTornadoToTarget) {
    gmGmkTornadoToDive(w);
  } else if (w->status & kGmTornadoReqCourse) {
    gmGmkTornadoToCourse(w);
    w->status &= ~kGmTornadoReqCourse;
  } else if (lead && lead->obj.pos.y > o->pos.y && gmStageNo != 15 && !flyCutscene()) {
    // Y grows downward, so the lead has fallen below the tornado: lead at 500 and tornado at 480
    // is a crash, equal heights are not. Only the empty flight tests this, and the boss stage and
    // cut-scenes are left out.
    flyCrash(w);
  } else if (gmGmkTornadoFlags & kGmTornadoFlagFastStart) {
    gmGmkTornadoToPickup(w);
  } else if (flyWall(w)) {
    gmGmkTornadoToStrain(w);
  } else if (flyOnBoard(w)) {
    // Back on board: a short drop.
    w->state = gmGmkTornadoStFly;
    if (!gmGmkTornadoCoopStage() && !flyCutscene()) {
      w->dropSpeed = 3.0f;
      w->status |= kGmTornadoDrop;
    }
  }
}

// ---- straining against a wall ----

void gmGmkTornadoToStrain(GM_GMK_TORNADO* w) {
  GM_OBJ_WORK* o = gmGmkObj(w);
  // The status bit stays on while straining and each way out of it takes it off again: the crash,
  // the return to flight and the dash.
  w->status |= kGmTornadoNoPush;
  gmGmkTornadoFlags &= ~kGmTornadoFlagMayBoard;
  o->speed.x = o->speed.y = 0.0f;
  w->counter = 0;
  w->fadeStarted = 0;
  // The counter runs up from zero over the whole strain, while this timer runs down from 120 and
  // decides when cue 1 begins to fade.
  w->strainTimer = kFlyStrainFrames;
  w->propellerSpeed = kFlyPropellerStrain;
  gmGmkCuePlay(&w->cue[0], "Tomado05");
  w->state = gmGmkTornadoStStrain;
}

void gmGmkTornadoStStrain(GM_GMK_TORNADO* w) {
  GM_OBJ_WORK* o = gmGmkObj(w);
  w->status |= kGmTornadoNoPush;
  gmGmkTornadoScrollStep(w);
  gmGmkTornadoSteerBlocked(w);
  if (flyCrashTest(w, 288.0f)) {
    // gmGmkTornadoToCrash stops only the engine cue of the object itself, so cue 1 has to be
    // stopped here or it would play on into the crash.
    flyCue1Stop(w);
    flyCrash(w);
    return;
  }
  const GM_PLY_WORK* lead = flyLead();
  // Without a lead the tornado's own x stands in. Contact 4 alone then ends the strain at once,
  // since x is below x + 38, while contact 8 alone does not.
  const float lx = lead ? lead->obj.pos.x : o->pos.x;
  const uint32_t walls = o->moveFlags & kFlyWalls;
  // With the tornado at 1000, contact 4 alone ends once the lead is at 1038 or further left,
  // contact 8 alone once the lead is at 1048 or further right. Both contacts together match
  // neither case, so the strain goes on; no contact ends it at once.
  if ((lx <= o->pos.x + 38.0f && walls == 4u) || (lx >= o->pos.x + 48.0f && walls == 8u) || walls == 0) {
    flyBackToFlight(w);
    return;
  }
  // The lead can dash out of the strain. The same values are put back as in flyBackToFlight, but
  // the state is left to gmGmkTornadoToDash.
  if (flyActionAtCockpit(w)) {
    w->status &= ~kGmTornadoNoPush;
    flyCue1Stop(w);
    w->propellerSpeed = kFlyPropeller;
    w->returnTimer = kFlyReturnFrames;
    w->counter = 0;
    gmGmkTornadoToDash(w);
    return;
  }
  ++w->counter;
  if (w->strainTimer > 0) --w->strainTimer;
  // The timer stays at zero after 120 frames, so fadeStarted is needed to ask for the 60-frame
  // fade once and not on every later frame.
  if (w->strainTimer == 0 && !w->fadeStarted) {
    flyCue1Fade(w);
    w->fadeStarted = 1;
  }
}

// ---- the dash ----

void gmGmkTornadoToDash(GM_GMK_TORNADO* w) {
  GM_OBJ_WORK* o = gmGmkObj(w);
  flyPhase(w, kGmTornadoPhaseDashWindup);
  // The lead is put into state 151 for the length of the dash; gmGmkTornadoStDashEnd lets go with
  // state 152.
  if (GM_PLY_WORK* lead = flyLead()) gmGmkPly().tornadoEnter(lead, o, kFlyHeld);
  o->speed.y = 0.0f;
  o->rideDisp.y = 0.0f;
  // This flag and the dash's move flag last until gmGmkTornadoToDashEnd; the camera's dash flag
  // lasts longer, until the slowing down is over.
  o->flags |= kGmObjDefeated;
  o->moveFlags |= kFlyMoveDash;
  w->status = (w->status & ~kGmTornadoDashRequest) | kGmTornadoDashing;
  flyCameraFlag(kFlyCamDash, true);
  gmGmkTornadoFlags &= ~kGmTornadoFlagMayBoard;
  if (w->cue[1]) gsSndStopCue(w->cue[1], 0);
  w->state = gmGmkTornadoStDashWindup;
}

void gmGmkTornadoStDashWindup(GM_GMK_TORNADO* w) {
  flyDashFrame(w);
  // The dash has no timer of its own: wind-up, run and end each last until their motion is flagged
  // as ended.
  if (flyEnded(w)) gmGmkTornadoToDashRun(w);
}

void gmGmkTornadoToDashRun(GM_GMK_TORNADO* w) {
  // The run starts from 10 whatever the wind-up reached, even if it had already got to the top of
  // 12.
  gmGmkObj(w)->speed.x = kFlyDashRun;
  w->counter = 60;
  flyPhase(w, kGmTornadoPhaseDashRun, true);
  gmGmkCuePlay(&w->cue[0], "Tomado02");
  flyRam(true);
  gmGmkTornadoTrailA(w);
  gmGmkTornadoTrailB(w);
  // flyTrailStep watches kGmTornadoDashRun: while it is set the trails keep their full strength,
  // and clearing it in gmGmkTornadoToDashEnd starts their fade.
  w->status |= kGmTornadoDashRun | kGmTornadoDashRun2;
  w->state = gmGmkTornadoStDashRun;
}

void gmGmkTornadoStDashRun(GM_GMK_TORNADO* w) {
  flyDashFrame(w);
  if (flyEnded(w)) gmGmkTornadoToDashEnd(w);
}

void gmGmkTornadoToDashEnd(GM_GMK_TORNADO* w) {
  GM_OBJ_WORK* o = gmGmkObj(w);
  o->flags &= ~kGmObjDefeated;
  flyPhase(w, kGmTornadoPhaseDashEnd, true);
  flyRam(false);
  if (GM_PLY_WORK* partner = flyPartner()) partner->obj.word[0].i = 1;
  // The leftover speed points back to the scroll point: with that at 1000, a tornado at 1100 gets
  // -4 and one at 900 gets 4. gmGmkTornadoStDashEnd takes it off in steps of 0.1, about 40 of
  // them.
  o->speed.x = flyScrollX(w) >= o->pos.x ? 4.0f : -4.0f;
  flyCue1Stop(w);
  o->moveFlags &= ~kFlyMoveDash;
  w->status &= ~(kGmTornadoDashing | kGmTornadoDashRun | kGmTornadoDashRun2);
  w->state = gmGmkTornadoStDashEnd;
}

void gmGmkTornadoStDashEnd(GM_GMK_TORNADO* w) {
  GM_OBJ_WORK* o = gmGmkObj(w);
  gmGmkTornadoScrollStep(w);
  o->speed.x = gmDecelZero(o->speed.x, 0.1f);
  gmGmkTornadoLimitSpeed(w);
  // Both are needed, the end motion played out and the speed at exactly zero; whichever finishes
  // last sets the length of this state.
  if (!flyEnded(w) || o->speed.x != 0.0f) return;
  flyCameraFlag(kFlyCamDash, false);
  // A dash asked for during the dash is dropped here, as is a dip or drop still marked from before
  // it, so flight resumes with none of them pending.
  w->status &= ~(kGmTornadoDip | kGmTornadoDrop | kGmTornadoDashRequest);
  if (GM_PLY_WORK* lead = flyLead()) gmGmkPly().tornadoEnter(lead, o, kFlyReleased);
  flyPhase(w, kGmTornadoPhaseFly, true);
  // Whether the lead is still aboard need not be asked here, since gmGmkTornadoStFly turns to the
  // empty flight itself.
  flyResume(w);
}

// ---- the trails of the dash ----

namespace {
// The trail's words: 0 its fade counter (20 frames), 1 its slot (0 A, 1 B).
constexpr int32_t kTrailFade = 20;

void flyTrailStep(GM_OBJ_WORK* e) {
  GM_OBJ_WORK* parent = gmObjGet(e->parent);
  // The trail lives no longer than the object it was spawned on or its own effect.
  if (!parent || (e->dispFlags & kGmDispEnded)) {
    e->flags |= kGmObjKill;
    return;
  }
  // The tornado's work is used only if the parent is the current tornado. With any other parent w
  // stays null and the trail goes straight to its fade.
  GM_GMK_TORNADO* w = parent == gmGmkTornadoObj() ? gmGmkTornado() : nullptr;
  const int32_t slot = e->word[1].i;
  // The trails stream from the pilot's seat.
  if (w && w->nodesKept) e->pos = GM_VEC3{w->nodeSeat.m[12], -w->nodeSeat.m[13], w->nodeSeat.m[14]};
  // Trail B also spins. The 16-bit angle wraps by itself, and at 0xB00 a frame a full turn takes a
  // little over 23 frames.
  if (w && (slot == 1)) e->angle[0] = uint16_t(e->angle[0] - 0xB00);
  // The counter is not touched while the run lasts, so all 20 frames of fade are left when it
  // ends.
  if (w && (w->status & kGmTornadoDashRun)) return;
  // The fade value falls from 256 in proportion to the frames left: 19 left gives 243, 10 gives
  // 128, and 0 gives 0, at which point the trail is hidden and killed.
  const int32_t left = --e->word[0].i;
  if (auto* eff = reinterpret_cast<GM_EFF_WORK*>(e); eff->inst.effect)
    eff->inst.effect->fade = std::max(left, 0) * 256 / kTrailFade;
  if (left > 0) return;
  e->dispFlags |= kGmDispHidden;
  e->flags |= kGmObjKill;
  // The slot is emptied only if it still holds this trail, so a newer one placed there is not
  // lost.
  if (w && slot >= 0 && slot < 2 && gmObjGet(w->trail[slot]) == e) w->trail[slot] = {};
}

// A trail spawned on the tornado unless one is there; none when the effect
// cannot be made (nothing is touched then).
void flyTrail(GM_GMK_TORNADO* w, int32_t slot) {
  // Each slot holds one trail, so a second call while the first is alive adds nothing.
  if (gmObjGet(w->trail[slot])) return;
  GM_EFF_WORK* e = gmEffSpawn(slot == 0 ? 151 : 152, gmGmkObj(w));
  if (!e) return;
  e->obj.flags |= 0x80010u;
  e->obj.dispFlags &= ~0x100u;
  gmEffSetOffset(e, 0.0f, 0.0f, 0.0f);
  e->obj.word[0].i = kTrailFade;
  e->obj.word[1].i = slot;
  // Trail B starts a sixteenth of a turn round from its spawn angle; flyTrailStep goes on turning
  // it from there.
  if (slot == 1) e->obj.angle[0] = uint16_t(e->obj.angle[0] - 0x1000);
  e->obj.main2 = flyTrailStep;
  w->trail[slot] = gmObjHandle(&e->obj);
}
}  // namespace

void gmGmkTornadoTrailA(GM_GMK_TORNADO* w) { flyTrail(w, 0); }
void gmGmkTornadoTrailB(GM_GMK_TORNADO* w) { flyTrail(w, 1); }

// ---- the crash and the return ----

void gmGmkTornadoToCrash(GM_GMK_TORNADO* w) {
  GM_OBJ_WORK* o = gmGmkObj(w);
  gmGmkTornadoFlags &= ~kGmTornadoFlagMayBoard;
  // With map collision off the tornado can sink through the wall it was caught on.
  // gmGmkTornadoStReturn turns it on again.
  o->moveFlags |= kGmMoveNoMap;
  o->flags |= kGmObjDefeated;
  o->pos.z -= 32.0f;
  // Without an owner the tornado is no longer solid ground to stand on; the return gives the owner
  // back.
  w->so.solid.owner = nullptr;
  flyPhase(w, kGmTornadoPhaseFly);
  // The tilt starts one step of 512 below zero because the angle is unsigned. From 0, the first
  // step in gmGmkTornadoStCrash would give -512, and its lower limit of 0xC000 would put the nose
  // straight down at once. From 0xFE00 it takes 31 frames to get there.
  o->angle[0] = 0xFE00;
  flyPauseOthers();
  w->status |= kGmTornadoCrashDelay;
  w->counter = kFlyCrashDelay;
  gsSndPlayCue(nullptr, "Tomado03", 0);
  if (o->cue) gsSndStopCue(o->cue, 0);
  gmGmkRumble(1, kGmGmkRumbleStrength, 30.0f);
  w->state = gmGmkTornadoStCrash;
}

void gmGmkTornadoStCrash(GM_GMK_TORNADO* w) {
  GM_OBJ_WORK* o = gmGmkObj(w);
  if (w->counter > 0) --w->counter;
  // The status bit makes the release happen once: the counter stays at zero afterwards, but the
  // pause must be popped only as often as it was pushed.
  if (w->counter == 0 && (w->status & kGmTornadoCrashDelay)) {
    flyResumeOthers();
    w->status &= ~kGmTornadoCrashDelay;
  }
  gmGmkTornadoScrollStep(w);
  // Nose down, 512 a frame to a quarter turn.
  o->angle[0] = uint16_t(std::max(int32_t(o->angle[0]) - 512, 0xC000));
  o->pos.z = std::max(o->pos.z, -256.0f);
  // Off to the left of the view, sinking until well below it.
  const GM_MAP_COLL& b = gmCameraBounds();
  // With the left bound at 1000 the parking place is 620. It is worked out anew every frame, so a
  // parked tornado keeps its distance as the bound moves.
  const float away = float(b.left) - 380.0f;
  if (o->pos.x > away) {
    o->speed.x = -4.0f;
    // Sinking stops 128 below the bottom bound, though the move to the left may still go on.
    o->speed.y = o->pos.y > float(b.bottom) + 128.0f ? 0.0f : 2.0f;
  } else {
    // A speed of exactly zero is also the sign, tested below, that the tornado has arrived.
    o->speed.x = o->speed.y = 0.0f;
    o->pos.x = away;
  }
  // The return needs an anchor that the view has not passed, a parked tornado and a finished crash
  // delay. Leaving earlier would skip the pop of the pause, as only this state does it.
  if ((gmGmkTornadoFlags & kGmTornadoFlagAnchorSeen) && o->speed.x == 0.0f && !(w->status & kGmTornadoCrashDelay))
    gmGmkTornadoToReturn(w);
}

void gmGmkTornadoToReturn(GM_GMK_TORNADO* w) {
  GM_OBJ_WORK* o = gmGmkObj(w);
  // Collision stays off while the return motion plays; the flag also tells gmGmkTornadoStReturn
  // that its one-time switch back is still to come.
  o->moveFlags |= kGmMoveNoMap;
  o->speed = GM_VEC3{};
  o->rideDisp.x = 0.0f;
  o->angle[0] = o->angle[1] = o->angle[2] = 0;
  w->pitch = w->roll = 0;
  w->pushAccel[0] = w->pushAccel[1] = 0.0f;
  o->pos = GM_VEC3{gmGmkTornadoAnchor.x, gmGmkTornadoAnchor.y, gmDepthEntry(4)};
  // The previous position is moved along, so the jump to the anchor does not look like one frame
  // of very fast movement.
  o->prevPos = o->pos;
  w->status |= kGmTornadoNoPush;
  flyPhase(w, kGmTornadoPhasePickup);
  gsSndPlayCue(nullptr, "Tomado04", 0);
  w->state = gmGmkTornadoStReturn;
}

void gmGmkTornadoStReturn(GM_GMK_TORNADO* w) {
  GM_OBJ_WORK* o = gmGmkObj(w);
  gmGmkTornadoScrollStep(w);
  // The block below clears kGmMoveNoMap, which keeps it from running a second time when a later
  // motion ends.
  if (flyEnded(w) && (o->moveFlags & kGmMoveNoMap)) {
    // Back in the course: solid and colliding again, the engine on.
    o->flags &= ~kGmObjDefeated;
    o->moveFlags &= ~kGmMoveNoMap;
    flyPhase(w, kGmTornadoPhaseFly, true);
    // The tornado becomes solid again only if its collision heights are there.
    if (gmTornadoCollision.heights) w->so.solid.owner = o;
    gmGmkCuePlay(o, "Tomado01");
  }
  // Map contacts may come back with the collision, so a returning tornado can be caught on a wall
  // and crash again before anyone has boarded it.
  if (flyCrashTest(w, 288.0f)) {
    flyCue1Stop(w);
    flyCrash(w);
    return;
  }
  // Nothing more happens until the tornado, 64 added to its x, is within one and a half view
  // widths of the scroll origin.
  if (o->pos.x + 64.0f > flyViewCentreX() + float(kGmCameraBaseW) * gmCameraMgr.zoom) return;
  const GM_MAP_COLL& b = gmCameraBounds();
  if (gmGmkTornadoCoopStage()) {
    if (w->phase != kGmTornadoPhaseFly) return;
    if (flyEnded(w)) gmGmkTornadoFlags |= kGmTornadoFlagMayBoard;
    const GM_PLY_WORK* partner = flyPartner();
    const bool steering = partner && (partner->held & kFlyHeldDir);
    // Co-op flight starts when the partner holds a direction and the tornado is left of the right
    // bound. With no input it starts once the left bound catches up: with that bound at 500, a
    // tornado at 500 or less goes at once.
    if ((o->pos.x < float(b.right) && steering) || o->pos.x <= float(b.left)) gmGmkTornadoToCoop(w);
    return;
  }
  const GM_PLY_WORK* lead = flyLead();
  // The tornado waits until the lead is at least 32 to its right and above it. With the tornado at
  // 1000, 400 a lead at 1032, 399 is enough, one at 1031 is not.
  if (lead && lead->obj.pos.x >= o->pos.x + 32.0f && flyEnded(w) && lead->obj.pos.y < o->pos.y) {
    w->status &= ~kGmTornadoNoPush;
    gmGmkTornadoFlags |= kGmTornadoFlagMayBoard;
    w->state = flyOnBoard(w) ? gmGmkTornadoStFly : gmGmkTornadoStFlyEmpty;
  }
}

// ---- online co-op flight ----

void gmGmkTornadoToCoop(GM_GMK_TORNADO* w) {
  w->status &= ~kGmTornadoNoPush;
  gmGmkTornadoFlags |= kGmTornadoFlagMayBoard;
  // Co-op flight has no state of its own for straining, so the mark of a faded cue must be clear
  // before its first wall contact.
  w->fadeStarted = 0;
  w->state = gmGmkTornadoStCoop;
}

namespace {
// The band of heights a co-op tornado must keep: the view and 64 beyond,
// where the view is held at a scroll bound the band is held with it.
bool flyCoopOutOfBand(const GM_GMK_TORNADO* w) {
  const GM_MAP_COLL& b = gmCameraBounds();
  const float h = float(kGmCameraBaseH) * gmCameraMgr.zoom;
  const float top = gmScrollOriginY(), centre = top + h / 2.0f;
  float lo = top - 64.0f, hi = top + h + 64.0f;
  // The low limit comes from the bottom bound once the view is at or past it. With a view 200 high
  // starting at 1050 and the bottom bound at 1200, lo is 936 instead of 986, so a view lying
  // beyond the bound does not narrow the band. The top bound holds hi in the same way.
  if (centre >= float(b.bottom) - h / 2.0f) lo = float(b.bottom) - h - 64.0f;
  if (centre <= float(b.top) + h / 2.0f) hi = float(b.top) + h + 64.0f;
  const float y = w->so.obj.pos.y;
  return y < lo || y > hi;
}
}  // namespace

void gmGmkTornadoStCoop(GM_GMK_TORNADO* w) {
  gmGmkTornadoScrollStep(w);
  gmGmkTornadoSteerCoop(w);
  gmGmkTornadoTiltByInput(w);
  gmGmkTornadoLimitSpeed(w);
  if (w->status & kGmTornadoToTarget) {
    gmGmkTornadoToDive(w);
    return;
  }
  if (w->status & kGmTornadoReqCourse) {
    gmGmkTornadoToCourse(w);
    w->status &= ~kGmTornadoReqCourse;
    flyStrainReset(w);
    return;
  }
  if (gmGmkTornadoFlags & kGmTornadoFlagFastStart) {
    gmGmkTornadoToPickup(w);
    return;
  }
  if (flyCrashTest(w, 192.0f) || flyCoopOutOfBand(w)) {
    // The crash comes first and the reset after it: gmGmkTornadoToCrash leaves cue 1 alone, so
    // flyStrainReset is what silences it.
    flyCrash(w);
    flyStrainReset(w);
    return;
  }
  if (flyWall(w)) {
    // Co-op strains without leaving flight, so steering goes on. The cue is started whenever it is
    // not playing, and the timer with it; after the fade has begun, fadeStarted blocks a restart
    // until the contact ends.
    if (!w->fadeStarted && !gmGmkCueBusy(w->cue[0])) {
      gmGmkCuePlay(&w->cue[0], "Tomado05");
      w->strainTimer = kFlyStrainFrames;
    }
    if (w->strainTimer > 0) --w->strainTimer;
    if (w->strainTimer == 0 && !w->fadeStarted) {
      flyCue1Fade(w);
      w->fadeStarted = 1;
    }
  } else {
    flyStrainReset(w);
  }
  // This test stands apart from the wall case above, so in co-op a dash can start while the
  // tornado is still against a wall, unlike in gmGmkTornadoStFly.
  if (w->status & kGmTornadoDashRequest) {
    flyStrainReset(w);
    gmGmkTornadoToDash(w);
  }
}

// ---- the fast section ----

void gmGmkTornadoToPickup(GM_GMK_TORNADO* w) {
  GM_PLY_WORK* lead = flyLead();
  // A lead away from the cockpit is sent there in state 99. One already in that state is not
  // restarted, and one in state 24 is left alone.
  if (lead && !(w->status & kGmTornadoAtCockpit) && lead->state != kFlyFlyBack && lead->state != kFlyDead)
    gmGmkPly().changeState(lead, kFlyFlyBack);
  flyStop(w);
  w->state = gmGmkTornadoStPickup;
}

void gmGmkTornadoStPickup(GM_GMK_TORNADO* w) {
  gmGmkTornadoScrollStep(w);
  GM_PLY_WORK* lead = flyLead();
  // Nothing is done while the lead is missing, on the way back or dead. If that state ends with
  // the lead still not at the cockpit, the lead is sent again below, so the section does not go on
  // without a lead.
  if (!lead || lead->state == kFlyFlyBack || lead->state == kFlyDead) return;
  if (w->status & kGmTornadoAtCockpit) {
    flyStop(w);
    gmGmkTornadoToGather(w);
    w->status &= ~(kGmTornadoSeekStopX | kGmTornadoPfxAtGoal | kGmTornadoSpeedAtGoal);
  } else {
    gmGmkPly().changeState(lead, kFlyFlyBack);
  }
}

void gmGmkTornadoToGather(GM_GMK_TORNADO* w) {
  flySeekSetUp(w);
  // The lead is held from here through the whole fast section, until gmGmkTornadoStRegroup lets go
  // with state 152.
  if (GM_PLY_WORK* lead = flyLead()) gmGmkPly().tornadoEnter(lead, gmGmkObj(w), kFlyHeld);
  gmGmkTornadoFlags &= ~kGmTornadoFlagMayBoard;
  w->state = gmGmkTornadoStGather;
}

void gmGmkTornadoStGather(GM_GMK_TORNADO* w) {
  GM_OBJ_WORK* o = gmGmkObj(w);
  gmGmkTornadoScrollStep(w);
  gmGmkTornadoLevel(w);
  w->targetPoint[0] = flyScrollX(w) - 64.0f;
  // Everything below waits for the seek to report arrival; from then on it runs each frame while
  // the gather motion plays.
  if (!gmGmkTornadoSeek(w)) return;
  if (w->phase == kGmTornadoPhaseGather) {
    // The crew's pose: the engine gives way to "Tornade07", then comes back.
    const float f = w->model.motionFrame[0];
    // The cue has a window of frames rather than one exact frame, since the motion frame is a
    // float and may step past a single value. kGmTornadoCueClimb keeps it to one play and tells
    // the second window that the engine is to come back.
    if (f >= 60.0f && f <= 70.0f && !(w->cueFlags & kGmTornadoCueClimb)) {
      if (o->cue) gsSndStopCue(o->cue, 0);
      gsSndPlayCue(nullptr, "Tornade07", 0);
      w->cueFlags |= kGmTornadoCueClimb;
    } else if (f >= 200.0f && f <= 210.0f && (w->cueFlags & kGmTornadoCueClimb)) {
      gmGmkCuePlay(o, "Tomado01");
      w->cueFlags &= ~kGmTornadoCueClimb;
    }
  }
  flyStop(w);
  flyPhase(w, kGmTornadoPhaseGather, true);
  // The motion number is tested along with the end flag, so the end of some other motion does not
  // start the climb.
  if (flyEnded(w) && w->bodyMotion == 7) {
    gmGmkTornadoToClimb(w);
    w->cueFlags &= ~kGmTornadoCueClimb;
    w->status &= ~(kGmTornadoSeekStopY | kGmTornadoSeekStopX | kGmTornadoPfxAtGoal | kGmTornadoSpeedAtGoal);
    flyPhase(w, kGmTornadoPhaseFly, true);
  }
}

void gmGmkTornadoToClimb(GM_GMK_TORNADO* w) {
  GM_OBJ_WORK* o = gmGmkObj(w);
  gmGmkTornadoPfxInit(w);
  w->status &= ~(kGmTornadoSeekStopX | kGmTornadoPfxAtGoal | kGmTornadoSpeedAtGoal);
  // The tornado moves from its gathering place, 64 behind the scroll point, to 160 behind it: with
  // the scroll point at 1000 a tornado at 936 is right of 840 and gets -1.2.
  o->speed.x = o->pos.x > flyScrollX(w) - 160.0f ? -1.2f : 1.2f;
  gsSndPlayCue(nullptr, "Tomado06", 0);
  gmGmkRumble(0, kGmGmkRumbleStrength, 30.0f);
  gmGmkRumble(1, kGmGmkRumbleStrength, 30.0f);
  w->state = gmGmkTornadoStClimb;
}

void gmGmkTornadoStClimb(GM_GMK_TORNADO* w) {
  // From a standstill the scroll needs about 20 frames to reach 8.
  w->scrollSpeed = std::min(w->scrollSpeed + 0.4f, 8.0f);
  if (w->scrollSpeed >= 8.0f) w->status |= kGmTornadoSpeedAtGoal;
  gmGmkTornadoScrollStep(w);
  gmGmkTornadoPfxRise(w);
  gmGmkTornadoPfxApply(w);
  gmGmkTornadoBrakeX(w);
  constexpr uint32_t kAll = kGmTornadoPfxAtGoal | kGmTornadoSeekStopX | kGmTornadoSpeedAtGoal;
  // The motion, the blur, the x position and the scroll speed finish in no fixed order, so each
  // leaves its own bit and the hover waits for them all. The bits are cleared afterwards because
  // later states wait on them again.
  if (flyEnded(w) && (w->status & kAll) == kAll) {
    flyStop(w);
    flyPhase(w, kGmTornadoPhaseFly, true);
    w->status &= ~kAll;
    w->state = gmGmkTornadoStHover;
  }
}

void gmGmkTornadoStHover(GM_GMK_TORNADO* w) {
  gmGmkTornadoScrollStep(w);
  gmGmkTornadoPfxApply(w);
  gmGmkTornadoSteerFree(w);
  gmGmkTornadoTiltBySpeed(w);
  gmGmkTornadoWallPush(w);
  // The end of the section goes before a dash, and a request made on the same frame is thrown
  // away, so it cannot start a dash after the regroup.
  if (gmGmkTornadoFlags & kGmTornadoFlagFastEnd) {
    gmGmkTornadoToRegroup(w);
    w->status &= ~kGmTornadoDashRequest;
  } else if (w->status & kGmTornadoDashRequest) {
    gmGmkTornadoToDash2(w);
  }
}

void gmGmkTornadoToDash2(GM_GMK_TORNADO* w) {
  GM_OBJ_WORK* o = gmGmkObj(w);
  o->speed.y = 0.0f;
  o->flags |= kGmObjDefeated;
  o->rideDisp.y = 0.0f;
  flyPhase(w, kGmTornadoPhaseDashWindup, true);
  // In the boss stage the busy bit covers just the wind-up; gmGmkTornadoToDash2Run takes it off.
  if (gmStageNo == 15) w->status |= kGmTornadoBusy;
  w->status = (w->status & ~kGmTornadoDashRequest) | kGmTornadoDashing;
  flyCameraFlag(kFlyCamDash, true);
  w->state = gmGmkTornadoStDash2Windup;
}

void gmGmkTornadoStDash2Windup(GM_GMK_TORNADO* w) {
  // Unlike the wind-up of the first dash this one adds no speed; the gain starts with the run.
  flyDashSide(w);
  gmGmkTornadoScrollStep(w);
  gmGmkTornadoLevel(w);
  if (flyEnded(w)) gmGmkTornadoToDash2Run(w);
}

void gmGmkTornadoToDash2Run(GM_GMK_TORNADO* w) {
  flyPhase(w, kGmTornadoPhaseDashRun, true);
  flyRam(true);
  gmGmkTornadoTrailA(w);
  gmGmkTornadoTrailB(w);
  gmGmkObj(w)->speed.x = kFlyDashRun;
  w->status = (w->status & ~kGmTornadoBusy) | kGmTornadoDashRun | kGmTornadoDashRun2;
  gmGmkCuePlay(&w->cue[0], "Tomado02");
  w->state = gmGmkTornadoStDash2Run;
}

void gmGmkTornadoStDash2Run(GM_GMK_TORNADO* w) {
  GM_OBJ_WORK* o = gmGmkObj(w);
  flyDashSide(w);
  gmGmkTornadoScrollStep(w);
  o->speed.x = std::min(o->speed.x + kFlyDashStep, kFlyDashTop);
  if (flyEnded(w)) gmGmkTornadoToDash2End(w);
}

void gmGmkTornadoToDash2End(GM_GMK_TORNADO* w) {
  GM_OBJ_WORK* o = gmGmkObj(w);
  flyPhase(w, kGmTornadoPhaseDashEnd, true);
  flyRam(false);
  o->moveFlags &= ~kFlyMoveDash;
  w->status &= ~(kGmTornadoDashing | kGmTornadoSeekStopX | kGmTornadoDashRun | kGmTornadoDashRun2);
  // The camera's dash flag goes down here, at the start of the recovery, whereas the first dash
  // keeps it until its recovery is over.
  flyCameraFlag(kFlyCamDash, false);
  flyCue1Stop(w);
  // The boss stage has no recovery state: the tornado stops dead and goes straight to its boss
  // flight.
  if (gmStageNo == 15) {
    o->speed.x = 0.0f;
    w->state = gmGmkTornadoStBossFly;
    return;
  }
  // The resting place is 160 behind the scroll point. With that at 1000, a tornado at 1100 is sent
  // back at -8, while one at 800 gets zero, which makes the next state skip the braking.
  o->speed.x = o->pos.x > flyScrollX(w) - 160.0f ? -8.0f : 0.0f;
  w->state = gmGmkTornadoStDash2End;
}

void gmGmkTornadoStDash2End(GM_GMK_TORNADO* w) {
  GM_OBJ_WORK* o = gmGmkObj(w);
  gmGmkTornadoScrollStep(w);
  if (o->speed.x != 0.0f) gmGmkTornadoBrakeX(w);
  gmGmkTornadoSteerFree(w);
  gmGmkTornadoTiltBySpeed(w);
  gmGmkTornadoWallPush(w);
  // The end of the section may cut the recovery short at any frame, but another dash or the hover
  // must wait for the end motion.
  if (gmGmkTornadoFlags & kGmTornadoFlagFastEnd) {
    gmGmkTornadoToRegroup(w);
    w->status &= ~kGmTornadoDashRequest;
  } else if ((w->status & kGmTornadoDashRequest) && flyEnded(w)) {
    gmGmkTornadoToDash2(w);
  } else if (((w->status & kGmTornadoSeekStopX) || o->speed.x == 0.0f) && flyEnded(w)) {
    o->speed.x = 0.0f;
    w->status &= ~(kGmTornadoSeekStopX | kGmTornadoDashRequest);
    // Both phase fields are written directly and not through flyPhase, so gmGmkTornadoSetPhase is
    // not called and no dash phase is left behind as the previous one.
    w->phase = w->prevPhase = kGmTornadoPhaseFly;
    w->state = gmGmkTornadoStHover;
  }
}

void gmGmkTornadoToRegroup(GM_GMK_TORNADO* w) {
  flySeekSetUp(w);
  w->state = gmGmkTornadoStRegroup;
}

void gmGmkTornadoStRegroup(GM_GMK_TORNADO* w) {
  gmGmkTornadoScrollStep(w);
  gmGmkTornadoStopAtTarget(w);
  gmGmkTornadoLevel(w);
  w->targetPoint[0] = flyScrollX(w) - 64.0f;
  // Flight does not resume until the blur is switched off; after that both axes, the blur and the
  // scroll speed must also have reported in.
  if (w->pfxOn) return;
  constexpr uint32_t kArrived = kGmTornadoSeekStopX | kGmTornadoSeekStopY;
  constexpr uint32_t kSettled = kGmTornadoPfxAtGoal | kGmTornadoSpeedAtGoal;
  if ((w->status & kArrived) != kArrived || (w->status & kSettled) != kSettled) return;
  flyStop(w);
  flyPhase(w, kGmTornadoPhaseFly, true);
  flyResume(w);
  if (GM_PLY_WORK* lead = flyLead()) gmGmkPly().tornadoEnter(lead, gmGmkObj(w), kFlyReleased);
  // Both flags must be down before normal flight runs: it would take a standing start flag as a
  // new fast section and go back to the pickup.
  gmGmkTornadoFlags &= ~(kGmTornadoFlagFastStart | kGmTornadoFlagFastEnd);
  w->status &= ~(kGmTornadoSeekStopY | kGmTornadoPfxAtGoal | kGmTornadoSpeedAtGoal);
}

// ---- the speed blur ----

namespace {
constexpr float kPfxTop = 0.8f, kPfxStep = 0.1f, kFarRest = 6.0f, kFarTop = 15.0f;
}  // namespace

void gmGmkTornadoPfxInit(GM_GMK_TORNADO* w) {
  w->pfxOn = 1;
  w->pfxStrength = 0.0f;
  // The far map's factor starts from its resting value of 6, so the first gmGmkTornadoPfxApply
  // causes no jump in the background.
  w->pfxFarFactor = kFarRest;
}

void gmGmkTornadoPfxRise(GM_GMK_TORNADO* w) {
  w->pfxStrength = std::min(w->pfxStrength + kPfxStep, kPfxTop);
  w->pfxFarFactor = std::min(w->pfxFarFactor + kPfxStep, kFarTop);
  // The two values do not arrive together: the blur needs about 8 frames to reach 0.8, the far map
  // about 90 to go from 6 to 15. The far map therefore sets how long the climb waits for this bit.
  if (w->pfxStrength >= kPfxTop && w->pfxFarFactor >= kFarTop) w->status |= kGmTornadoPfxAtGoal;
}

void gmGmkTornadoPfxFall(GM_GMK_TORNADO* w) {
  w->pfxStrength -= kPfxStep;
  if (w->pfxStrength <= 0.0f) {
    w->pfxStrength = 0.0f;
    // The blur is switched off as soon as its strength is gone, while the far map still has a long
    // way to fall.
    w->pfxOn = 0;
  }
  w->pfxFarFactor -= kPfxStep;
  if (w->pfxFarFactor <= kFarRest) {
    w->pfxFarFactor = kFarRest;
    // The resting factor is written to the far map here as well, so it ends at exactly 6 even if
    // gmGmkTornadoPfxApply is not called again.
    gmMapFarSetPartFactor(&gmMapFarStage, kFarRest);
  }
  if (w->pfxStrength == 0.0f && w->pfxFarFactor == kFarRest) w->status |= kGmTornadoPfxAtGoal;
}

// The blur is the fake-blur pass: 20 across, a zoom of 1.0 about the
// screen's centre, no scroll, distortion map 2.
void gmGmkTornadoPfxApply(GM_GMK_TORNADO* w) {
  if (GM_PFX_MANAGER* m = gmPfxManager()) {
    gm::CPfxParam p;
    gmPfxParamInit(&p);
    // The current parameters are read first and the whole set is written back, so effect settings
    // not named below keep their values.
    gmPfxGetParams(&p, m);
    p.fakeBlurOn = w->pfxOn;
    p.fakeBlurX = 20.0f;
    p.fakeBlurY = 0.0f;
    p.fakeBlurBlend = w->pfxStrength;
    p.fakeBlurZoom = 1.0f;
    p.fakeBlurCentreX = p.fakeBlurCentreY = 0.5f;
    p.scrollBaseX = p.scrollBaseY = p.scrollSpeedX = p.scrollSpeedY = 0.0f;
    p.distortIndex = 2;
    gmPfxSetParams(m, p);
  }
  // The far map is set even when there is no effect manager.
  gmMapFarSetPartFactor(&gmMapFarStage, w->pfxFarFactor);
}

// ---- the course markers ----

namespace {
struct GM_GMK_TORNADO_MARK;
using GM_TORNADO_MARK_FUNC = void (*)(GM_GMK_TORNADO_MARK* w);
struct GM_GMK_TORNADO_MARK {
  GM_STAGE_OBJ_WORK so;
  GM_TORNADO_MARK_FUNC state;
};

void flyAnchorStep(GM_GMK_TORNADO_MARK* m) {
  // The flag is raised again each frame, also while the anchor is still ahead to the right. Once
  // the left bound has passed the anchor the flag is lowered and the step unhooked, so a crash
  // after that does not bring the tornado back to it.
  gmGmkTornadoFlags |= kGmTornadoFlagAnchorSeen;
  if (m->so.obj.pos.x < float(gmCameraBounds().left)) {
    gmGmkTornadoFlags &= ~kGmTornadoFlagAnchorSeen;
    m->state = nullptr;
  }
}

void flyTriggerStep(GM_GMK_TORNADO_MARK* m) {
  GM_OBJ_WORK* o = &m->so.obj;
  // The trigger fires when the view's right bound goes past it, wherever the tornado is.
  if (o->pos.x >= float(gmCameraBounds().right)) return;
  o->flags |= kGmObjKillNext;
  const uint32_t bits = o->word[0].u;
  // Each bit raises one flag and lowers the other, so the section is not marked as starting and
  // ending at once. Start wins if both are set: 3 acts like 1. With neither bit the marker just
  // removes itself.
  if (bits & 1u) gmGmkTornadoFlags = (gmGmkTornadoFlags & ~kGmTornadoFlagFastEnd) | kGmTornadoFlagFastStart;
  else if (bits & 2u) gmGmkTornadoFlags = (gmGmkTornadoFlags & ~kGmTornadoFlagFastStart) | kGmTornadoFlagFastEnd;
  m->state = nullptr;
}

GM_GMK_TORNADO_MARK* flyMarkCreate(GM_EVT_REC* rec, float x, float y, GM_TORNADO_MARK_FUNC step) {
  GM_GMK_CREATE c;
  c.priority = kGmGmkCarrierPriority;
  // Hidden, flagged as defeated and with boxes 0 and 1 off, a marker has nothing to show or to
  // hit; it exists for its position and its step.
  c.objSet = kGmObjDefeated;
  c.dispSet = kGmDispHidden;
  GM_GMK_TORNADO_MARK* m = gmGmkCreate<GM_GMK_TORNADO_MARK>(rec, x, y, c);
  if (!m) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(m);
  gmGmkBoxOff(o, 0);
  gmGmkBoxOff(o, 1);
  o->main2 = gmGmkRunState<GM_GMK_TORNADO_MARK>;
  m->state = step;
  return m;
}
}  // namespace

GM_OBJ_WORK* gmGmkTornadoAnchorCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_GMK_TORNADO_MARK* m = flyMarkCreate(rec, x, y, flyAnchorStep);
  if (!m) return nullptr;
  // Reached only when the marker was made, so a failed creation leaves the former anchor in place.
  gmGmkTornadoAnchor = m->so.obj.pos;
  return gmGmkObj(m);
}

GM_OBJ_WORK* gmGmkTornadoTriggerCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_GMK_TORNADO_MARK* m = flyMarkCreate(rec, x, y, flyTriggerStep);
  if (!m) return nullptr;
  // Without an event record the bits are zero, and the trigger will remove itself without touching
  // the flags.
  m->so.obj.word[0].u = rec ? rec->flags : 0u;
  return gmGmkObj(m);
}
