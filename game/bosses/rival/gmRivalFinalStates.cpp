/*
 * Runs the rival's part of the final-zone fight as a set of states. Each entry function sets up
 * speeds and boxes, then leaves a frame function in stateFunc to carry the state on. The longer
 * ones steer by the motion now playing and its end. Flying in and being hurt lead to standing; the
 * halt leads through throw and recovery to standing again, while standing and charging have no
 * exit of their own. The states reuse the same three work words, so an entry resets what its frame
 * function reads.
 */
#include "game/bosses/rival/gmRivalFinalStates.h"

#include <algorithm>
#include <cmath>

#include "framework/gsSnd.h"
#include "game/bosses/common/gmBossEase.h"
#include "game/bosses/rival/gmBossRival.h"
#include "game/bosses/rival/gmRaceCtrl.h"
#include "game/bosses/rival/gmRaceParam.h"
#include "game/bosses/rival/gmRaceServices.h"
#include "game/bosses/rival/gmRivalChase.h"
#include "game/bosses/rival/gmRivalCore.h"
#include "game/bosses/rival/gmRivalEnergyBall.h"
#include "game/bosses/rival/gmRivalFinal.h"
#include "game/bosses/rival/gmRivalRaceStates.h"
#include "game/gimmicks/course/gmGmkScroll.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmHitBox.h"
#include "game/objects/gmMapCollide.h"
#include "game/objects/gmModel.h"
#include "game/objects/gmObjMath.h"
#include "game/objects/gmObjSys.h"
#include "game/player/moves/gmPlyAir.h"
#include "game/player/draw/gmPlyEffObj.h"
#include "game/player/base/gmPlyMotion.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyTables.h"
#include "graphics/qxMath.h"

namespace {

constexpr int32_t kRsTable = 5;
// Motions.
constexpr int32_t kRsFly = 22;
constexpr int32_t kRsHurtMotion = 36;
constexpr int32_t kRsWindUp = 166;
constexpr int32_t kRsHold = 167;
constexpr int32_t kRsBurst = 168;
constexpr int32_t kRsStand = 169;
constexpr int32_t kRsTouch = 170;
constexpr int32_t kRsDrop = 172;
constexpr int32_t kRsArrive = 174;
constexpr int32_t kRsRaise = 183;
constexpr int32_t kRsHoldBall = 184;
constexpr int32_t kRsThrowMotion = 185;
// States.
constexpr int32_t kRsStStand = 189;
constexpr int32_t kRsStThrow = 192;
constexpr int32_t kRsStRecover = 193;
// Work flags (the rival's first work word).
constexpr int32_t kRsBurstDone = 0x1;
constexpr int32_t kRsStreakDone = 0x2;
constexpr int32_t kRsThrown = 0x100;
constexpr float kRsBurstFrame = 24.0f;
constexpr float kRsStreakFrame = 30.0f;
constexpr uint32_t kRsEntrance = 0x20000000;  // action word: the fly-in runs
constexpr uint32_t kRsTurnBits = 0x80000110;
constexpr uint32_t kRsAirMode = 0x8010;
constexpr float kRsArrived = 0.5f;
constexpr float kRsStill = 0.1f;
constexpr float kRsAngleUnits = 10430.378f;
constexpr uint16_t kRsTurnStep = 256;
constexpr float kRsHurtX = 1.5f;
constexpr float kRsHurtY = -3.0f;
constexpr int16_t kRsStrong = 4;

// The words change meaning with the state: word 0 holds the charge's two bits or the throw's one,
// word 1 the fly-in's step, word 2 a wait or, in flight, the progress from 0 to 1.
int32_t& rsFlags(GM_PLY_WORK* r) { return r->obj.word[0].i; }
int32_t& rsStep(GM_PLY_WORK* r) { return r->obj.word[1].i; }
float& rsTimer(GM_PLY_WORK* r) { return r->obj.word[2].f; }
float rsScroll() { return gmGmkScroll.speed; }
bool rsEnded(const GM_PLY_WORK* r) { return (r->obj.dispFlags & kGmDispEnded) != 0; }
// Gives 0 without a model, so the charge's events at frames 24 and 30 then never come.
float rsFrame(const GM_PLY_WORK* r) { return r->obj.model ? r->obj.model->motionFrame[0] : 0.0f; }
void rsMotion(GM_PLY_WORK* r, int32_t m, bool loop = false) {
  gmPlySetMotion(r, m);
  if (loop) r->obj.dispFlags |= kGmDispLoop;
}
float rsLaneZ(const GM_PLY_WORK* r) { return gmPlyLaneDepth((r->obj.flags & kGmObjLayer1) ? 1 : 0); }

void rsFaceLeftQuiet(GM_PLY_WORK* r) {
  if (gmPlyFacingLeft(r)) return;
  gmPlyToggleFacing(r);
  r->status &= ~kRsTurnBits;
}

void rsStrong(GM_PLY_WORK* r) {
  gmRivalArmAttackBox(r);
  r->box[kGmPlyBoxAttack].strength = kRsStrong;
}

// Halts the rival relative to the view, not the world, by keeping the scroll speed. The movement
// mode decides which speed carries it; the other stays 0.
void rsHaltSpeeds(GM_PLY_WORK* r) {
  GM_OBJ_WORK& o = r->obj;
  o.speed.x = o.speed.y = 0.0f;
  o.groundSpeed = 0.0f;
  if (o.moveFlags & kGmMoveNoGroundXY)
    o.speed.x = rsScroll();
  else
    o.groundSpeed = rsScroll();
}

void rsBodyGuarded(GM_PLY_WORK* r) {
  GM_HIT_BOX& b = r->box[kGmPlyBoxBody];
  b.flags = (b.flags & ~kGmHitDisabled) | kGmHitActive;
  b.resistance = kGmRivalGuarded;
  gmRivalResistance = 1;
}

// ---- 188 ----
void rsFlyInHold(GM_PLY_WORK* r) {
  GM_OBJ_WORK& o = r->obj;
  // Worked out anew during the wait, so the rival keeps its place on screen while the view
  // scrolls. The previous position is set too, so the jump does not count as movement.
  o.pos = GM_VEC3{gmScrollOriginX() + gmRaceParamF(11), gmRaceBaseY() + gmRaceParamF(12), gmRaceParamF(13)};
  o.prevPos = o.pos;
}

// Step 0 waits, step 1 covers flight and landing, told apart by the motion, and step 2 lets the
// speeds settle before the stand.
void rsFlyInFrame(GM_PLY_WORK* r) {
  GM_OBJ_WORK& o = r->obj;
  int32_t& step = rsStep(r);
  if (step == 0) {
    rsTimer(r) += gmObjSys.timeStep;
    if (rsTimer(r) < gmRaceParamF(14)) {
      rsFlyInHold(r);
      return;
    }
    gmPlyAttachBurner(r, 1, 0, 1);
    rsMotion(r, kRsFly, true);
    rsTimer(r) = 0.0f;
    step = 1;
    return;
  }
  if (step == 2) {
    gmRivalKeepPaceFinal(r);
    // Standing still on screen means moving with the view, so the x limit includes the scroll: at
    // scroll speed 5, x must be under 5.1, y and z under 0.1.
    if (std::fabs(o.speed.x) < rsScroll() + kRsStill && std::fabs(o.speed.y) < kRsStill &&
        std::fabs(o.speed.z) < kRsStill)
      gmPlyChangeState(r, kRsStStand);
    return;
  }
  if (r->motion == kRsFly) {
    float& t = rsTimer(r);
    // Progress advances per call, not by the time step: with word 17 at 60 it takes about 60 calls
    // to reach 1.
    t = std::min(1.0f, t + 1.0f / gmRaceParamF(17));
    const float target = gmBossApproachRepeat(gmRaceParamI(16), gmRaceParamF(11), gmRaceParamF(29), t);
    // The speed is the whole gap to the eased point, so moving by it once puts the rival on the
    // curve although the scroll origin has moved.
    o.speed.x = gmScrollOriginX() + target - o.pos.x;
    const float f = t * gmRaceParamF(17);
    // The move in depth starts later but ends with the flight: with word 17 at 60 and word 18 at
    // 40, frame 50 gives w = 0.5.
    if (f >= gmRaceParamF(18)) {
      const float w = std::min(1.0f, (f - gmRaceParamF(18)) / (gmRaceParamF(17) - gmRaceParamF(18)));
      o.speed.z = gmBossApproachRepeat(gmRaceParamI(16), gmRaceParamF(13), rsLaneZ(r), w) - o.pos.z;
    }
    r->action |= kGmPlyAcPose;
    // The rival turns toward its path in the x-z plane, 65536 units to a full turn: speeds x 1, z
    // -1 give about 8192, or 45 degrees. The 16-bit cast wraps a negative heading.
    const int32_t heading = int32_t(std::atan2(-o.speed.z, o.speed.x) * kRsAngleUnits);
    o.angle[1] = gmAngleApproach(o.angle[1], uint16_t(heading), kRsTurnStep);
    qxMatrixRotationY(&r->poseMatrix, o.angle[1]);
    // Arrival is judged on where this frame's speed will take the rival. The new motion ends the
    // flight branch, and the depth is set outright because its easing may not have finished.
    if (std::fabs(gmRaceParamF(29) + gmScrollOriginX() - (o.pos.x + o.speed.x)) < kRsArrived) {
      rsMotion(r, kRsArrive);
      gmRivalKeepPaceFinal(r);
      r->action &= ~kGmPlyAcPose;
      o.speed.z = 0.0f;
      o.pos.z = rsLaneZ(r);
      o.angle[1] = 0;
      qxMatrixIdentity(&r->poseMatrix);
    }
    return;
  }
  gmRivalKeepPaceFinal(r);
  switch (r->motion) {
    case kRsArrive:
      if (rsEnded(r)) {
        rsMotion(r, kRsDrop, true);
        gmPlyFlipFacing(r);
        if (o.model) o.model->flags &= ~kGmModelBlending;
        o.moveFlags |= kGmMoveGravity;
      }
      break;
    case kRsDrop:
      if (o.moveFlags & kGmMoveGround) rsMotion(r, kRsTouch);
      break;
    case kRsTouch:
      if (rsEnded(r)) {
        gmPlyLand(r, o.angle[2]);
        rsMotion(r, kRsStand, true);
        r->action &= ~kRsEntrance;
        step = 2;
      }
      break;
    default:
      break;
  }
}

// ---- 190 ----
void rsChargeFrame(GM_PLY_WORK* r) {
  gmRivalKeepPaceFinal(r);
  gmRivalGrowBodyFinal(r);
  switch (r->motion) {
    case kRsWindUp:
      if (rsEnded(r)) rsMotion(r, kRsHold, true);
      break;
    case kRsBurst: {
      const float f = rsFrame(r);
      int32_t& flags = rsFlags(r);
      if (!(flags & kRsBurstDone) && f >= kRsBurstFrame) {
        gmRivalSpawnChargeEffect(r, 2);
        gmRivalSpawnEffect(r, 0);
        gmRivalSpawnEffect(r, 1);
        rsStrong(r);
        flags |= kRsBurstDone;
      }
      if (!(flags & kRsStreakDone) && f >= kRsStreakFrame) {
        gmRivalStreakStart(r);
        flags |= kRsStreakDone;
      }
      break;
    }
    default:
      rsTimer(r) = std::max(0.0f, rsTimer(r) - gmObjSys.timeStep);
      // The clamp gives exactly 0, so the equality test holds: 0.4 left and a step of 1 give 0,
      // not -0.6.
      if (r->motion == kRsHold && rsTimer(r) == 0.0f) {
        gmPlySetMotion(r, kRsBurst);
        gmRivalSetGuard(r);
        rsStrong(r);
      }
      break;
  }
}

// ---- 192 ----
void rsThrowFrame(GM_PLY_WORK* r) {
  switch (r->motion) {
    case kRsRaise:
      if (rsEnded(r)) {
        rsMotion(r, kRsHoldBall, true);
        gmRivalEnergyBallCreate(r, gmRaceCtrl ? gmRaceCtrl->attackRoute : 0);
        rsTimer(r) = gmRaceParamF(39);
      }
      break;
    case kRsHoldBall:
      rsTimer(r) = std::max(0.0f, rsTimer(r) - gmObjSys.timeStep);
      // The hold time and the machine's route must both be over; whichever takes longer sets the
      // moment of the throw.
      if (rsTimer(r) == 0.0f && gmRaceMachineRouteDone()) gmPlySetMotion(r, kRsThrowMotion);
      break;
    case kRsThrowMotion:
      if (!(rsFlags(r) & kRsThrown) && rsFrame(r) >= gmRaceParamF(44)) {
        gmRivalEndEffect(r);
        gmRivalSetVulnerable(r);
        gmRivalArmAttackBox(r);
        rsFlags(r) |= kRsThrown;
      }
      if (rsEnded(r)) rsMotion(r, kRsStand, true);
      break;
    default:
      // Recovery waits until the ball's handle finds no object, so the ball's life decides how
      // long the rival stands here.
      if (!gmObjGet(gmRivalEnergyBall)) gmPlyChangeState(r, kRsStRecover);
      break;
  }
}

// gmRivalStHurt clears the ground flag, so this waits for a new landing and not the ground the
// rival stood on.
void rsHurtFrame(GM_PLY_WORK* r) {
  if (!(r->obj.moveFlags & kGmMoveGround)) return;
  gmPlyLand(r, r->obj.angle[2]);
  gmPlyChangeState(r, kRsStStand);
}

}  // namespace

void gmRivalStFlyIn(GM_PLY_WORK* r) {
  GM_OBJ_WORK& o = r->obj;
  rsFlyInHold(r);
  // Gravity stays off until the rival drops from its flight (motion 172).
  o.moveFlags = (o.moveFlags & ~(0x2100u | kGmMoveWasGround | kGmMoveGround | kGmMoveGravity)) | kRsAirMode;
  r->action |= kRsEntrance;
  if (gmPlyFacingLeft(r)) {
    gmPlyToggleFacing(r);
    r->status &= ~kRsTurnBits;
  }
  r->mode |= kGmRivalNoHoming;
  o.speed = GM_VEC3{rsScroll(), 0.0f, 0.0f};
  o.groundSpeed = 0.0f;
  o.flags &= ~kGmObjDefeated;
  rsBodyGuarded(r);
  gmRivalResetAttackBox(r);
  gmRivalSetBodyFinal(r, 1);
  rsStep(r) = 0;
  rsTimer(r) = 0.0f;
  r->stateFunc = rsFlyInFrame;
}

void gmRivalStStand(GM_PLY_WORK* r) {
  if (!gmPlyFacingLeft(r)) gmPlyFlipFacing(r);
  if (r->motion != kRsStand) rsMotion(r, kRsStand, true);
  gmRivalKeepPaceFinal(r);
  gmRivalSetVulnerable(r);
  gmRivalArmAttackBox(r);
  gmRivalGrowBodyFinal(r);
  r->stateFunc = [](GM_PLY_WORK* p) {
    gmRivalKeepPaceFinal(p);
    gmRivalGrowBodyFinal(p);
  };
}

void gmRivalStCharge(GM_PLY_WORK* r) {
  rsFaceLeftQuiet(r);
  rsMotion(r, kRsWindUp);
  rsTimer(r) = gmRaceChargeTime();
  gmRivalKeepPaceFinal(r);
  // Clears the whole word, so bits left by an earlier state cannot suppress this burst.
  rsFlags(r) = 0;
  gmRivalSpawnChargeEffect(r, 0);
  gmRivalSetVulnerable(r);
  gmRivalArmAttackBox(r);
  gmRivalGrowBodyFinal(r);
  r->stateFunc = rsChargeFrame;
}

void gmRivalStHalt(GM_PLY_WORK* r) {
  rsHaltSpeeds(r);
  gmRivalSetGuard(r);
  rsStrong(r);
  gmRivalGrowBodyFinal(r);
  r->stateFunc = [](GM_PLY_WORK* p) { gmPlyChangeState(p, kRsStThrow); };
}

void gmRivalStThrow(GM_PLY_WORK* r) {
  rsHaltSpeeds(r);
  rsMotion(r, kRsRaise);
  rsTimer(r) = 0.0f;
  rsStep(r) = 0;
  rsFlags(r) &= ~kRsThrown;
  gmRivalSetGuard(r);
  rsStrong(r);
  r->stateFunc = rsThrowFrame;
}

void gmRivalStRecover(GM_PLY_WORK* r) {
  rsHaltSpeeds(r);
  rsTimer(r) = 0.0f;
  rsStep(r) = 0;
  gmRivalSetVulnerable(r);
  gmRivalArmAttackBox(r);
  gmRivalSetBodyFinal(r, 1);
  r->stateFunc = [](GM_PLY_WORK* p) { gmPlyChangeState(p, kRsStStand); };
}

void gmRivalStHurt(GM_PLY_WORK* r) {
  GM_OBJ_WORK& o = r->obj;
  rsFaceLeftQuiet(r);
  rsMotion(r, kRsHurtMotion, true);
  o.speed.y = 0.0f;
  o.groundSpeed = 0.0f;
  // The ground flags go first, or the frame function would end the state at once. Then x runs 1.5
  // faster than the scroll, a drift to the right on screen, and -3 sends the rival up, as y grows
  // downward.
  o.moveFlags = (o.moveFlags & ~(kGmMoveWasGround | kGmMoveGround)) | 0x8090u;
  o.speed.x = rsScroll() + kRsHurtX;
  o.speed.y = kRsHurtY;
  o.flags &= ~kGmObjDefeated;
  r->mode |= kGmRivalNoHoming;
  r->hurtTimer = gmRaceParamF(408);
  rsBodyGuarded(r);
  gmRivalResetAttackBox(r);
  gmRivalSetBodyFinal(r, 0);
  gmRivalEndEffect(r);
  gsSndPlayCue(nullptr, "Boss0_01", 0);
  r->stateFunc = rsHurtFrame;
}

void gmRivalFinalStatesInstall() {
  static constexpr GM_PLY_STATE_FUNC kEntries[] = {gmRivalStFlyIn, gmRivalStStand, gmRivalStCharge, gmRivalStHalt,
                                                   gmRivalStThrow, gmRivalStRecover, gmRivalStHurt};
  // The array order is the state numbering: entry 0 is 188, entry 6 is 194. A new state needs the
  // range constants and the array changed together.
  for (int32_t i = 0; i <= kGmRivalFinalLast - kGmRivalFinalFirst; ++i)
    gmPlyStateEntrySet(kRsTable, kGmRivalFinalFirst + i, kEntries[i]);
  gmRivalRaceStatesInstall();
}
