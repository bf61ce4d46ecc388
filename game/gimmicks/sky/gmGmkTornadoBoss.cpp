// The tornado's boss-stage states: the course change and the boss idle with
// the requests the bosses and the metal units make through the status word,
// the climb and descend hooks, the release, the free flight with its scroll
// push, the dive, and the last run: the flight to the target marker, the
// guide's ride, both players' jumps off and the finish.
#include <algorithm>

#include "framework/gsSnd.h"
#include "game/gimmicks/course/gmGmkCameraLimitObj.h"
#include "game/gimmicks/common/gmGmkHooks.h"
#include "game/gimmicks/common/gmGmkPly.h"
#include "game/gimmicks/course/gmGmkScroll.h"
#include "game/gimmicks/sky/gmGmkTornado.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmMapColl.h"
#include "game/objects/gmObjMath.h"
#include "game/objects/gmObjSys.h"
#include "game/player/ai/gmPlyAi.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"

namespace {

constexpr int32_t kBossStage = 15;
constexpr int32_t kBossStHold = 151, kBossStRelease = 152, kBossStRide = 153;
constexpr int32_t kBossStFlyBack = 99, kBossStFlyBackEnd = 100, kBossStRespawn = 24, kBossStJump = 17;
constexpr uint32_t kBossSeekMoveFlags = 0x1F00u;
constexpr uint32_t kBossMoveHeldByScroll = 0x80000u;
constexpr uint32_t kBossCamDiving = 0x40u;
constexpr uint16_t kBossHeldUp = 1, kBossHeldDown = 2, kBossHeldLeft = 4, kBossHeldRight = 8;
constexpr uint16_t kBossPressedAction = 0x4000;
constexpr float kBossViewW = 383.0f, kBossViewH = 215.0f;
constexpr float kBossExitSpeedMax = 8.0f;  // the leftward speed an empty tornado leaves at, at most
// The lead's ride words: the first ends the ride, the second makes it get
// ready to jump (motion 160, then 161).
constexpr int kBossRideEnd = 0, kBossRideReady = 1;

GM_PLY_WORK* bossLead() { return gmPlyOfSlot(0); }
GM_PLY_WORK* bossPartner() { return gmPlyOfSlot(1); }
bool bossStage() { return gmStageNo == kBossStage; }
bool bossOnlineCoop() { return gmIsOnlinePlay() && gmStageNo < 28; }
bool bossIn(const GM_PLY_WORK* p, int32_t a, int32_t b) { return p && (p->state == a || p->state == b); }

GM_CAMERA* bossCamera() { return gmCameraGet(gmObjSys.camIndex); }

// Phase 0 with the previous phase kept.
void bossPhaseZero(GM_GMK_TORNADO* w) {
  w->prevPhase = w->phase;
  gmGmkTornadoSetPhase(w, 0);
}

void bossStill(GM_GMK_TORNADO* w) {
  GM_OBJ_WORK* o = gmGmkObj(w);
  o->speed.x = o->speed.y = 0.0f;
  w->pushAccel[0] = w->pushAccel[1] = 0.0f;
}

void bossSeekFlags(GM_OBJ_WORK* o) { o->moveFlags = (o->moveFlags & ~kBossMoveHeldByScroll) | kBossSeekMoveFlags; }

void bossSolidOff(GM_GMK_TORNADO* w) { w->so.solid.owner = nullptr; }

// The lead's boss-scroll push (its first flag 0x8000 and push word) off.
void bossPushOff(GM_PLY_WORK* lead) {
  if (!lead) return;
  lead->pushValue = 0.0f;
  lead->status &= ~kGmPlyStPush;
}

void bossEnter(GM_GMK_TORNADO* w, GM_PLY_WORK* p, int32_t state) {
  if (p) gmGmkPly().tornadoEnter(p, gmGmkObj(w), state);
}

bool bossMotionEnded(const GM_GMK_TORNADO* w, int32_t motion) {
  return w->bodyMotion == motion && (w->so.obj.dispFlags & kGmDispEnded);
}

float bossBodyFrame(const GM_GMK_TORNADO* w) {
  const GM_MODEL* m = w->so.obj.model;
  return m ? m->motionFrame[0] : 0.0f;
}

float bossTowardZero(float v, float step) { return v > 0.0f ? std::max(v - step, 0.0f) : std::min(v + step, 0.0f); }

}  // namespace

// ---- course change ----

void gmGmkTornadoToCourse(GM_GMK_TORNADO* w) {
  GM_OBJ_WORK* o = gmGmkObj(w);
  bossStill(w);
  bossSeekFlags(o);
  w->status |= kGmTornadoBusy;
  w->seekMeasured = 0.0f;
  w->seekDistance = 0.0f;
  w->state = gmGmkTornadoStCourse;
}

void gmGmkTornadoStCourse(GM_GMK_TORNADO* w) {
  if (!bossStage()) gmGmkTornadoScrollStep(w);
  GM_PLY_WORK* lead = bossLead();
  if (!lead || bossIn(lead, kBossStFlyBack, kBossStRespawn)) return;
  if (lead->state != kBossStRide) {
    if (!(w->status & (kGmTornadoAtCockpit | kGmTornadoReqCourse))) {
      gmGmkPly().changeState(lead, kBossStFlyBack);
      return;
    }
    bossEnter(w, lead, kBossStRide);
  }
  gmGmkTornadoFlags &= ~kGmTornadoFlagHeld;
  // y: the offset below the middle of what the camera shows (its y is the
  // drawing axes', upward). The shown view is kept inside the map, where
  // the camera's own follow point is not: that point follows the held lead,
  // so a target taken from it would move with the tornado and never be
  // reached.
  const GM_CAMERA* c = bossCamera();
  w->targetPoint[0] = gmCameraViewCenterX() + w->courseOffset[0];
  w->targetPoint[1] = w->courseOffset[1] - (c ? c->viewCentre.y : 0.0f);
  if (gmGmkTornadoSeek(w)) {
    gmGmkTornadoCourseReached(w);
    bossStill(w);
    w->targetPoint[0] = w->targetPoint[1] = w->targetPoint[2] = 0.0f;
  }
}

void gmGmkTornadoCourseReached(GM_GMK_TORNADO* w) {
  w->status &= ~(kGmTornadoBusy | kGmTornadoReqRelease);
  if (bossStage()) {
    if (!gmGmkTornadoBossBeaten()) {
      if (gmGmkTornadoBossLastHit()) w->notStage12 = 0;
    } else if (GM_PLY_WORK* lead = bossLead(); lead && (lead->status & kGmPlyStSuper)) {
      gmGmkPly().revertForm(lead);
    }
  }
  w->state = gmGmkTornadoStBossIdle;
}

// ---- boss idle ----

namespace {

// The catch animation's cues (phase 13, body motion 12): "Tornade08" in
// three windows, each once, then the engine again.
void bossCatchCues(GM_GMK_TORNADO* w) {
  GM_OBJ_WORK* o = gmGmkObj(w);
  const float f = bossBodyFrame(w);
  auto in = [f](float a, float b) { return f >= a && f <= b; };
  const bool handled = w->cueFlags & kGmTornadoCueWindow;
  if (in(50, 60) || in(100, 110) || in(180, 190)) {
    if (handled) return;
    if (in(50, 60) && o->cue) gsSndStopCue(o->cue, 0);
    gmGmkCuePlay(&w->cue[2], "Tornade08");
    w->cueFlags |= kGmTornadoCueWindow;
  } else if (in(70, 80) || in(120, 130) || in(200, 210)) {
    w->cueFlags &= ~kGmTornadoCueWindow;
  } else if (f >= 230.0f && !handled) {
    gmGmkCuePlay(o, "Tomado01");
    if (w->cue[2]) gsSndStopCue(w->cue[2], 0);
    w->cueFlags |= kGmTornadoCueWindow;
  }
}

}  // namespace

void gmGmkTornadoStBossIdle(GM_GMK_TORNADO* w) {
  GM_OBJ_WORK* o = gmGmkObj(w);
  GM_PLY_WORK* lead = bossLead();
  w->status &= ~kGmTornadoReady;
  gmGmkTornadoLevel(w);
  if (!bossStage()) gmGmkTornadoScrollStep(w);
  const uint32_t s = w->status;
  if (s & kGmTornadoReqCatch) {
    if (lead && lead->state != kBossStHold) bossEnter(w, lead, kBossStHold);
    w->status &= ~kGmTornadoReqCatch;
  } else if (s & kGmTornadoReqMotion157) {
    if (lead && lead->motion != 157) gmGmkPly().setMotion(lead, 157);
    w->status &= ~kGmTornadoReqMotion157;
  } else if (s & kGmTornadoReqMotionEnd) {
    if (lead && lead->motion == 158) lead->obj.word[0].u |= 1u;
    w->status &= ~kGmTornadoReqMotionEnd;
  } else if (s & kGmTornadoReqPilotless) {
    gmGmkTornadoToTarget(w);
    w->status &= ~kGmTornadoFreeFlying;
    bossPhaseZero(w);
  } else if (s & kGmTornadoReqRelease) {
    gmGmkTornadoToRelease(w);
    w->status &= ~kGmTornadoReqRelease;
    bossPhaseZero(w);
  } else if (s & kGmTornadoReqFree) {
    o->moveFlags &= ~kBossSeekMoveFlags;
    w->pushAccel[0] = 0.0f;
    w->status = (w->status & ~kGmTornadoReqFree) | kGmTornadoFreeFlying;
    w->state = gmGmkTornadoStBossFly;
  } else if ((s & (kGmTornadoReqClimb | kGmTornadoReqDescend)) || w->hook) {
    if (s & kGmTornadoReqClimb) {
      gmGmkTornadoPfxInit(w);
      w->hook = gmGmkTornadoHookClimb;
      w->status &= ~kGmTornadoReqClimb;
    } else if (s & kGmTornadoReqDescend) {
      w->hook = gmGmkTornadoHookDescend;
      w->status &= ~kGmTornadoReqDescend;
    }
    w->hook(w);
  } else if (w->phase != kGmTornadoPhaseCatch) {
    w->cueFlags &= ~kGmTornadoCueWindow;
    w->status |= kGmTornadoReady;
  } else {
    bossCatchCues(w);
  }
}

void gmGmkTornadoHookClimb(GM_GMK_TORNADO* w) {
  gmGmkTornadoPfxRise(w);
  gmGmkTornadoPfxApply(w);
  if (!(w->status & kGmTornadoPfxAtGoal)) return;
  w->status &= ~kGmTornadoPfxAtGoal;
  w->hook = nullptr;
}

void gmGmkTornadoHookDescend(GM_GMK_TORNADO* w) {
  gmGmkTornadoPfxFall(w);
  gmGmkTornadoPfxApply(w);
  if (!(w->status & kGmTornadoPfxAtGoal)) return;
  w->status &= ~kGmTornadoPfxAtGoal;
  w->hook = nullptr;
}

// ---- release ----

void gmGmkTornadoToRelease(GM_GMK_TORNADO* w) {
  GM_PLY_WORK* lead = bossLead();
  if (lead && lead->state == kBossStHold) bossEnter(w, lead, kBossStRelease);
  else if (lead && lead->state == kBossStRide) lead->reaction[kBossRideEnd] = 1.0f;
  w->state = gmGmkTornadoStRelease;
}

void gmGmkTornadoStRelease(GM_GMK_TORNADO* w) {
  if (bossIn(bossLead(), kBossStRelease, kBossStRide)) return;
  w->status &= ~kGmTornadoReqCourse;
  gmGmkObj(w)->moveFlags &= ~kBossSeekMoveFlags;
  w->state = gmGmkTornadoStFly;
}

// ---- free flight ----

void gmGmkTornadoStBossFly(GM_GMK_TORNADO* w) {
  gmGmkTornadoScrollStep(w);
  gmGmkTornadoSteerBoss(w);
  gmGmkTornadoTiltBySpeed(w);
  if (w->phase == kGmTornadoPhaseDashEnd && bossMotionEnded(w, 5)) bossPhaseZero(w);
  if (w->status & kGmTornadoReqPilotless) {
    gmGmkTornadoToTarget(w);
    w->status &= ~kGmTornadoFreeFlying;
  } else if (w->status & kGmTornadoReqRelease) {
    gmGmkTornadoToRelease(w);
    w->status &= ~(kGmTornadoFreeFlying | kGmTornadoReqRelease);
  } else if (w->status & kGmTornadoReqCourse) {
    gmGmkTornadoToCourse(w);
    bossEnter(w, bossLead(), kBossStRide);
    w->status &= ~(kGmTornadoFreeFlying | kGmTornadoReqCourse);
  } else {
    if (w->status & kGmTornadoDashRequest) gmGmkTornadoToDash2(w);
    return;
  }
  bossPhaseZero(w);
}

void gmGmkTornadoSteerBoss(GM_GMK_TORNADO* w) {
  const GM_PLY_WORK* lead = bossLead();
  const GM_PLY_WORK* partner = bossPartner();
  if (!lead || (lead->status & kGmPlyStCarried)) return;
  GM_OBJ_WORK* o = gmGmkObj(w);
  const bool coop = bossOnlineCoop() && partner;
  const uint16_t pressed = uint16_t(lead->pressed | (coop ? partner->pressed : 0));
  if (pressed & kBossPressedAction) w->status |= kGmTornadoDashRequest;
  const float v = gmGmkScroll.speed;
  float& a = w->pushAccel[0];
  if (lead->held & kBossHeldRight) {
    float cap = v + 0.4f;
    if (coop && (partner->held & kBossHeldRight)) cap += 0.4f;
    a = std::min(a + 0.4f, cap);
    if (o->pos.x < float(gmCameraBounds().left) + 8.0f) a = cap;
  } else {
    const bool left = (lead->held & kBossHeldLeft) || (coop && (partner->held & kBossHeldLeft));
    a = bossTowardZero(a, left ? 1.6f : 0.8f);
  }
  o->rideDisp.x += a;
  // Up and down as in free flight.
  if (lead->held & kBossHeldDown) {
    o->speed.y = 4.0f;
  } else if ((lead->held & kBossHeldUp) && !(o->moveFlags & 2u)) {
    o->speed.y = -4.0f;
  } else {
    o->speed.y = gmGmkTornadoAtEdge(w, 2) ? 0.0f : bossTowardZero(o->speed.y, 0.4f);
  }
}

void gmGmkTornadoBossScroll(GM_GMK_TORNADO* w) {
  GM_OBJ_WORK* o = gmGmkObj(w);
  GM_PLY_WORK* lead = bossLead();
  const float v = gmGmkScroll.speed;
  const bool leadFlying = lead && !bossIn(lead, kBossStFlyBack, kBossStFlyBackEnd);
  const bool coop = bossOnlineCoop() && w->notStage12;
  if (o->pos.x + o->rideDisp.x + o->speed.x < float(gmCameraBounds().left) + 4.0f) {
    w->status |= kGmTornadoBossPushed;
    o->rideDisp.x += v;
  } else if ((w->status & kGmTornadoBusy) && leadFlying) {
    o->rideDisp.x += v;
    w->status |= kGmTornadoBossPushed;
    bossPushOff(lead);
  } else if (w->status & kGmTornadoReqPilotless) {
    o->rideDisp.x = 0.0f;
    w->status |= kGmTornadoBossPushed;
    bossPushOff(lead);
  } else if (coop && leadFlying) {
    w->status |= kGmTornadoBossPushed;
    o->rideDisp.x += v;
  } else {
    w->status &= ~kGmTornadoBossPushed;
    bossPushOff(lead);
  }
  if (coop && leadFlying && !(lead->obj.moveFlags & kGmMoveGround)) lead->obj.rideDisp.x += v;
}

// ---- dive ----

void gmGmkTornadoToDive(GM_GMK_TORNADO* w) {
  GM_OBJ_WORK* o = gmGmkObj(w);
  o->speed.x = o->speed.y = 0.0f;
  bossSeekFlags(o);
  if (GM_CAMERA* c = bossCamera()) c->flags |= kBossCamDiving;
  GM_PLY_WORK* lead = bossLead();
  if (lead && !(w->status & kGmTornadoAtCockpit) && lead->state != kBossStFlyBack)
    gmGmkPly().changeState(lead, kBossStFlyBack);
  w->diveCap = o->pos.x < gmCameraViewCenterX() ? 8.0f : 4.0f;
  w->diveClimb = 1.0f;
  w->diveTimer = 40.0f;
  w->diveSaved[0] = o->angle[0];
  w->diveSaved[1] = o->angle[2];
  w->state = gmGmkTornadoStDive;
}

void gmGmkTornadoStDive(GM_GMK_TORNADO* w) {
  constexpr int32_t kPitchStep = 176, kPitchMax = 14563, kRollStep = 64, kRollMax = 4096;
  GM_OBJ_WORK* o = gmGmkObj(w);
  GM_PLY_WORK* lead = bossLead();
  if (lead && lead->state == kBossStFlyBack) return;
  if (lead && lead->state != kBossStHold) {
    bossEnter(w, lead, kBossStHold);
    o->speed.x = -1.0f;
    w->pitch = 0;
  }
  float& t = w->diveTimer;
  if (t > 0.0f) {
    t -= 1.0f;
    o->speed.x = std::max(o->speed.x - 0.1f, -4.8f);
    w->pitch = std::min(w->pitch + kPitchStep, kPitchMax);
    w->roll = std::min(w->roll + kRollStep, kRollMax);
    if (t <= 0.0f) t = -20.0f;
  } else if (t < 0.0f) {
    t += 1.0f;
    w->pitch = std::min(w->pitch + kPitchStep, kPitchMax);
    o->speed.x = std::min(o->speed.x + 0.1f, -0.1f);
  } else {
    o->speed.x = std::min(o->speed.x + 0.4f, w->diveCap);
    if (o->pos.z > 240.0f) o->speed.y = std::min(o->speed.y + 0.2f, 12.0f);
    w->diveClimb = std::min(w->diveClimb + 0.2f, 10.0f);
    o->pos.z = std::min(o->pos.z + w->diveClimb, 450.0f);
    w->pitch = std::min(w->pitch + kPitchStep, kPitchMax);
  }
  if (const GM_CAMERA* c = bossCamera(); c && o->pos.x > float(c->limitRight) && o->cue) gsSndStopCue(o->cue, 0);
  o->angle[0] = uint16_t(w->pitch);
  o->angle[2] = uint16_t(w->roll);
}

// ---- the target marker, the guide and the exit ----

void gmGmkTornadoToTarget(GM_GMK_TORNADO* w) {
  GM_OBJ_WORK* o = gmGmkObj(w);
  bossSeekFlags(o);
  if (GM_CAMERA* c = bossCamera()) c->flags &= ~kBossCamDiving;
  // Without a marker the target is (0, 0), which the seek takes as reached.
  float tx = 0.0f, ty = 0.0f;
  if (GM_OBJ_WORK* marker = gmGmkTornadoTarget()) {
    tx = marker->pos.x;
    ty = marker->pos.y;
    marker->word[0].i = 1;
  }
  w->status |= kGmTornadoToTarget;
  w->targetPoint[0] = tx;
  w->targetPoint[1] = ty;
  w->targetPoint[2] = 0.0f;
  w->seekSpeed = 4.0f;
  w->state = gmGmkTornadoStTarget;
}

void gmGmkTornadoStTarget(GM_GMK_TORNADO* w) {
  GM_OBJ_WORK* o = gmGmkObj(w);
  GM_PLY_WORK* lead = bossLead();
  gmGmkTornadoLevel(w);
  const float x = o->pos.x, tx = w->targetPoint[0];
  if (tx - 120.0f < x) {
    if (lead && lead->motion != 160 && lead->motion != 161) lead->reaction[kBossRideReady] = 1.0f;
  } else if (tx - 360.0f < x) {
    if (lead && lead->state != kBossStRide) bossEnter(w, lead, kBossStRide);
  } else if (lead && lead->state != kBossStHold) {
    const bool aboard = gmObjGet(lead->obj.rideOn) == o && (lead->state == kBossStRide || (lead->status & 1u));
    if (!aboard) return;
    bossEnter(w, lead, kBossStHold);
  }
  if (gmGmkTornadoSeekAt(w, w->seekSpeed)) {
    gmGmkTornadoToGuide(w);
    o->speed.x = 4.0f;
    w->targetPoint[0] = w->targetPoint[1] = w->targetPoint[2] = 0.0f;
  }
}

void gmGmkTornadoToGuide(GM_GMK_TORNADO* w) {
  GM_OBJ_WORK* o = gmGmkObj(w);
  bossSeekFlags(o);
  o->moveFlags |= kGmMoveNoMap;
  o->flags |= kGmObjDefeated;
  bossStill(w);
  o->rideDisp.z = 0.0f;
  bossSolidOff(w);
  const GM_EVT_REC* rec = w->so.rec;
  const uint8_t none[4] = {0, 0, 0, 0};
  // At the target point: the marker's place, or (0, 0) without a marker.
  GM_OBJ_WORK* guide = gmEvtSpawnObj(kGmGmkTornadoGuideType, w->targetPoint[0], w->targetPoint[1],
                                     rec ? rec->flags : 0, rec ? rec->param : none, 0);
  if (guide) guide->flags |= kGmObjNoCull;
  w->guide = gmObjHandle(guide);
  w->guideFromX = o->pos.x;
  w->state = gmGmkTornadoStGuide;
}

void gmGmkTornadoStGuide(GM_GMK_TORNADO* w) {
  bossStill(w);
  if (gmGmkTornadoFollowGuide(w)) return;
  gmGmkTornadoToLeadJump(w);
  GM_OBJ_WORK* o = gmGmkObj(w);
  o->dispFlags &= ~0x400000u;
  w->model.postMatrix = KY_MATRIX{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
}

int32_t gmGmkTornadoFollowGuide(GM_GMK_TORNADO* w) {
  GM_OBJ_WORK* o = gmGmkObj(w);
  o->dispFlags &= ~0x1400000u;
  GM_OBJ_WORK* guide = gmObjGet(w->guide);
  if (!guide) return 0;
  if (guide->dispFlags & kGmDispHeld) return 1;
  if (gmGmkTornadoGuideDone(guide)) return 0;
  const KY_MATRIX* node = gmGmkTornadoGuideNode(guide);
  if (!node) return 0;
  o->dispFlags |= 0x400000u;
  const GM_VEC3 was = o->pos;
  w->guideFromX = was.x;
  o->pos.x = node->m[12];
  o->pos.y = -node->m[13];
  o->moveDisp.x = o->pos.x - was.x;
  o->moveDisp.y = o->pos.y - was.y;
  o->dispFlags |= 0x1000000u;
  // The node's rotation alone: its world matrix also carries the guide's
  // scale, which the body's own placement applies once more (the lead held
  // on the body would be put far above the view).
  w->model.postMatrix = gmGmkMatrixRotation(*node);
  return 1;
}

namespace {

// A player's jump off the tornado: no boarding again, the stick let go, the
// jump at `speed`, a computer controller for the partner character.
void bossJumpOff(GM_PLY_WORK* p, float speed) {
  p->status |= kGmPlyStInputLocked;
  p->stickStrength = 0;
  p->triggerBalance = 0;
  p->raw.stickX = p->raw.stickY = 0;
  p->obj.groundSpeed = speed;
  p->obj.flags &= ~kGmObjDefeated;
  p->obj.moveFlags = (p->obj.moveFlags & ~(kGmMoveNoGroundXY | kGmMoveNoMap)) | kGmMoveGravity;
  p->obj.angle[2] = 0;
  gmGmkPly().changeState(p, kBossStJump);
  GM_PLY_AI_SYS* ai = gmPlyAiSysGet();
  if (p->kind == 1 && !bossOnlineCoop() && ai && ai->active) gmPlyAiCreate(0, p, ai);
  p->holder = {};
}

// The tornado with nobody on board: out of the hit pass and the map, no
// solid.
void bossEmpty(GM_GMK_TORNADO* w) {
  GM_OBJ_WORK* o = gmGmkObj(w);
  o->flags |= kGmObjDefeated;
  o->moveFlags |= kGmMoveNoMap;
  bossSolidOff(w);
}

float bossParkX() { return gmScrollOriginX() - 96.0f; }

}  // namespace

void gmGmkTornadoToLeadJump(GM_GMK_TORNADO* w) {
  GM_OBJ_WORK* o = gmGmkObj(w);
  bossSeekFlags(o);
  if (GM_PLY_WORK* lead = bossLead()) bossJumpOff(lead, 15.0f);
  // The move step after each of the guide's steps has already made the
  // previous position the current one, which would leave the tornado
  // standing in view for good: it flies on at the guide's last step.
  o->speed.x = o->pos.x - (w->state == gmGmkTornadoStGuide ? w->guideFromX : o->prevPos.x);
  // A guide that never moved it (its model or motion refused) would leave
  // it standing in view for good, the partner on board: it leaves to the
  // left all the same.
  if (o->speed.x == 0.0f) o->speed.x = -kBossExitSpeedMax;
  bossEmpty(w);
  o->speed.y = 0.0f;
  w->state = gmGmkTornadoStExit;
}

void gmGmkTornadoStExit(GM_GMK_TORNADO* w) {
  GM_OBJ_WORK* o = gmGmkObj(w);
  const float x0 = bossParkX();
  if (w->status & kGmTornadoExitStopped) {
    o->speed.x = o->speed.y = 0.0f;
    o->pos.x = x0;
  }
  // The guide may leave the tornado moving right, and the leftward cap
  // never turns it: once it is as far past the view's right edge as the
  // park point lies left of the view, it parks all the same, or the
  // partner would never jump and the act would not end.
  const bool goneRight = o->speed.x > 0.0f && o->pos.x >= gmScrollOriginX() + gmCameraViewWidth() + 96.0f;
  if (x0 >= o->pos.x || goneRight) {
    gmGmkTornadoToPilotJump(w);
    w->status |= kGmTornadoExitStopped;
  } else {
    o->speed.x = std::max(o->speed.x, -kBossExitSpeedMax);
  }
}

void gmGmkTornadoToPilotJump(GM_GMK_TORNADO* w) {
  GM_OBJ_WORK* o = gmGmkObj(w);
  if (GM_PLY_WORK* partner = bossPartner()) {
    partner->box[kGmPlyBoxBody].flags |= kGmHitActive;
    partner->box[kGmPlyBoxTouch].flags |= kGmHitActive;
    bossJumpOff(partner, 14.0f);
  }
  if (o->cue) gsSndStopCue(o->cue, 0);
  bossEmpty(w);
  o->speed.x = o->speed.y = 0.0f;
  w->pushAccel[1] = 0.0f;
  w->state = gmGmkTornadoStFinish;
}

void gmGmkTornadoFinishBytes(float w, float h, uint8_t out[4]) {
  // Kept to their byte ranges: the low byte alone would wrap a wide view's
  // edges around (-143 to 113) and close the view on the players.
  out[0] = uint8_t(int8_t(std::clamp(int32_t(-w / 4.0f), -128, 127)));
  out[1] = uint8_t(int8_t(std::clamp(int32_t(-h / 4.0f), -128, 127)));
  out[2] = uint8_t(std::clamp(int32_t(w / 2.0f), 0, 255));
  out[3] = uint8_t(std::clamp(int32_t(h / 2.0f), 0, 255));
}

void gmGmkTornadoStFinish(GM_GMK_TORNADO* w) {
  GM_OBJ_WORK* o = gmGmkObj(w);
  GM_PLY_WORK* lead = bossLead();
  GM_PLY_WORK* partner = bossPartner();
  if (!w->finished && partner && (partner->obj.moveFlags & kGmMoveGround)) {
    partner->status = (partner->status & ~kGmPlyStInputLocked) | 0x80000u;
    partner->extra &= ~0x800u;
    if (lead) {
      lead->status &= ~kGmPlyStInputLocked;
      lead->mode &= ~0x200000u;
      lead->extra &= ~0x800u;
    }
    gmStageFlags |= 0xC00u;
    w->cueFlags |= kGmTornadoCueFlown;
    const float vw = kBossViewW * gmCameraMgr.zoom, vh = kBossViewH * gmCameraMgr.zoom;
    uint8_t bytes[4];
    gmGmkTornadoFinishBytes(vw, vh, bytes);
    gmEvtSpawnObj(kGmGmkCloseType, gmCameraViewCenterX(), gmCameraViewCenterY(), kGmGmkEdgeLeft, bytes, 0);
    w->finished = 1;
  }
  o->speed.x = o->speed.y = 0.0f;
  o->pos.x = bossParkX();
}

int32_t gmGmkTornadoStateKept(const GM_GMK_TORNADO* w) {
  return w->state == gmGmkTornadoStExit || w->state == gmGmkTornadoStFinish || w->state == gmGmkTornadoStCrash ||
                 w->state == gmGmkTornadoStReturn
             ? 1
             : 0;
}
