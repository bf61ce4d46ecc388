/*
 * Runs the roll and the charged dash that launches it. States 11 and 12 share rollDashStep, which
 * drains dashPower while down is held and, on letting go, turns what is left into ground speed and
 * enters the roll, state 10. Entering state 11 again from either of them adds power up to dashMax;
 * from elsewhere it starts at dashBase. The roll installs an empty frame function, as its friction
 * and slope pull belong to the movement step.
 */
#include "game/player/moves/gmPlyRoll.h"

#include <cmath>

#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmMapCollide.h"
#include "game/objects/gmObjMath.h"
#include "game/objects/gmObjSys.h"
#include "game/player/base/gmPlyBoxes.h"
#include "game/player/draw/gmPlyEffObj.h"
#include "game/player/draw/gmPlyEffTask.h"
#include "game/player/base/gmPlyRestart.h"
#include "game/player/base/gmPlyMotion.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyStates_local.h"

namespace {

constexpr float kRollRevFrames = 17.0f;

bool rollSuper(const GM_PLY_WORK* p) { return (p->status & kGmPlyStSuper) != 0; }
bool rollDashMotion(const GM_PLY_WORK* p) { return p->motion >= 28 && p->motion <= 30; }

void rollRelease(GM_PLY_WORK* p) {
  // A power of 8 gives 12, or -12 facing left. Only magnitudes are compared below, so a player
  // already moving at 14 keeps that speed and its direction.
  p->controlLock = 1.0f;
  // The order of the terms is kept: power x 0.5 + 8.
  float v = p->dashPower * 0.5f + 8.0f;
  if (gmPlyFacingLeft(p)) v = -v;
  GM_OBJ_WORK& o = p->obj;
  if (std::fabs(o.groundSpeed) < std::fabs(v)) o.groundSpeed = v;  // a faster roll stays
  o.moveFlags |= kGmMoveKeepSpeed;
  gmPlyChangeState(p, 10);
  gmPlyEffDashRelease(p);
  if (rollSuper(p)) {
    if (GM_EFF_WORK* e = gmEffSpawn(89, &p->obj)) {
      e->obj.dispFlags = (e->obj.dispFlags & ~kGmDispMirrorX) | (o.dispFlags & kGmDispMirrorX);
      e->obj.pauseLevel = 2;
    }
  }
  gmPlyRumble(p);
}

// The frame callback of states 11 and 12.
void rollDashStep(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  int32_t& timer = gmPlyTimer(p).i;
  if (timer > 0) --timer;
  p->dashRevTimer = gmTimerDec(p->dashRevTimer);
  const bool ended = (o.dispFlags & kGmDispEnded) != 0;
  // Motion changes are tested before the release, so on a frame that moves on to state 12 letting
  // go of down waits for the next one.
  if (p->motion == 28 && p->dashRevTimer == 0.0f) {
    if (p->state == 11) {
      gmPlyChangeState(p, 12);
    } else {
      gmPlySetMotion(p, 30);
    }
  } else if (p->motion == 29 && ended) {
    gmPlyChangeState(p, 12);
  } else if (!(p->held & kGmPlyDown) || o.groundSpeed != 0.0f) {
    rollRelease(p);
  } else {
    // Loses a 32nd each time, 8 falling to 7.75, so a long wait weakens the launch.
    p->dashPower = gmDecelZero(p->dashPower, p->dashPower / 32.0f);
    if (p->held & kGmPlyUp) gmPlyChangeState(p, 0);
  }
}

void rollAura(GM_PLY_WORK* p) {
  if (rollSuper(p)) gmPlyEffSuperAuraRoll(p);
}

}  // namespace

void gmPlyEnterRoll(GM_PLY_WORK* p) {
  gmPlySetMotion(p, 27);
  p->obj.dispFlags |= kGmDispLoop;
  p->obj.moveFlags &= ~kGmMoveFree;
  p->stateFunc = gmPlyNoFrame;
  gmPlySetAttackBox(p);
  if (p->prevState != 109 && !(p->status & kGmPlyStRidingA)) gmPlyPlayCue(p, "Spin", "RV_Spin");
  gmPlyEffRollDust(p);
  rollAura(p);
  gmPlyAttachSpinBall(p, 1);
  gmPlyAttachSpinTrail(p);
  gmPlyTrailEmit(p, 1);
}

void gmPlyEnterDashCharge(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  p->dashRevTimer = 0.0f;
  // Judged by the motion still playing, so it must come before gmPlySetMotion. A first charge gets
  // 17 frames of motion 28; a repeat leaves the timer at 0 and plays 29, which lasts until its own
  // end.
  if (!rollDashMotion(p)) {
    gmPlyEffDashRing(p);
    p->dashRevTimer = kRollRevFrames;
  }
  if (rollSuper(p)) gmPlyEffSuperSparkle(p);
  rollAura(p);
  gmPlySetMotion(p, p->dashRevTimer > 0.0f ? 28 : 29);
  o.moveFlags &= ~kGmMoveFree;
  if (p->prevState == 11 || p->prevState == 12) {
    p->dashPower = gmAccelLimit(p->dashPower, p->dashStep, p->dashMax);
  } else {
    p->dashPower = p->dashBase;
  }
  p->stateFunc = rollDashStep;
  o.speed = GM_VEC3{};
  // rollDashStep releases on any ground speed, so leftover speed would launch the dash at once.
  o.groundSpeed = 0.0f;
  gmPlySetAttackBox(p);
  gmPlySetAttackBoxWide(p);
  gmPlyPlayCue(p, "Dash1", "RV_Dash1");
  gmPlyPlayCue(p, "Dash2", "RV_Dash2");
  if (p->prevState != 11) gmPlyEffDashCharge(p);
}

void gmPlyEnterDashHold(GM_PLY_WORK* p) {
  // The power is not touched here, so the hold carries on with what the charge built up.
  if (!rollDashMotion(p)) gmPlyEffDashRing(p);
  gmPlySetMotion(p, 30);
  p->obj.dispFlags |= kGmDispLoop;
  p->obj.moveFlags &= ~kGmMoveFree;
  p->stateFunc = rollDashStep;
  rollAura(p);
  gmPlySetAttackBox(p);
  gmPlyEffDashHold(p);
}
