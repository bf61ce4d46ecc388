// The zone-2 rival's five attacks, each a chain of states that ends back in
// the chase (164): leap A (170, 171, 172), leap B (173, 174, 172), shooting
// (175, 176, 177), homing dashes (178, 179, 180) and the last phase's
// bouncing dash (182, 183, 184).
#include <algorithm>
#include <cmath>

#include "framework/gsSnd.h"
#include "framework/kyStreak.h"
#include "game/bosses/common/gmBossEase.h"
#include "game/bosses/rival/gmBossChase.h"
#include "game/bosses/rival/gmBossRival.h"
#include "game/bosses/rival/gmRivalChase.h"
#include "game/bosses/rival/gmRivalChaseSteps.h"
#include "game/bosses/rival/gmRivalCore.h"
#include "game/bosses/rival/gmRivalFinal.h"
#include "game/gimmicks/course/gmGmkScroll.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/objects/gmObjMath.h"
#include "game/objects/gmObjSys.h"
#include "game/player/moves/gmPlyAir.h"
#include "game/player/draw/gmPlyEffObj.h"
#include "game/player/draw/gmPlyEffTask.h"
#include "game/player/base/gmPlyProbe.h"
#include "game/player/base/gmPlyState.h"
#include "graphics/qxMath.h"

namespace {

// Motions.
constexpr int32_t kRcaSpin = 27;
constexpr int32_t kRcaHoming = 31;
constexpr int32_t kRcaBall = 39;
constexpr int32_t kRcaRun = 22;
constexpr int32_t kRcaWindUp = 166;
constexpr int32_t kRcaHold = 167;
constexpr int32_t kRcaBurst = 168;
constexpr int32_t kRcaFaceBack = 169;
constexpr int32_t kRcaLanding = 170;
constexpr int32_t kRcaRise = 171;
constexpr int32_t kRcaFall = 172;
constexpr int32_t kRcaAirTurn = 174;
constexpr int32_t kRcaAim = 175;
constexpr int32_t kRcaAimHold = 176;
constexpr int32_t kRcaThrow = 177;
// States.
constexpr int32_t kRcaChase = 164;
constexpr int32_t kRcaLeapA = 170;
constexpr int32_t kRcaDashA = 171;
constexpr int32_t kRcaSweep = 172;
constexpr int32_t kRcaLeapB = 173;
constexpr int32_t kRcaDashB = 174;
constexpr int32_t kRcaShoot = 176;
constexpr int32_t kRcaDescend = 177;
constexpr int32_t kRcaHomingState = 179;
constexpr int32_t kRcaHover = 180;
constexpr int32_t kRcaLeapC = 182;
constexpr int32_t kRcaBounce = 183;
constexpr int32_t kRcaBurstState = 184;
// The drop: 32 below the top line, onto the ground found within 256 (less
// 8), falling at 15; ground within 192 counts as below.
constexpr float kRcaDropLine = 32.0f;
constexpr float kRcaDropProbe = 256.0f;
constexpr float kRcaDropLift = 8.0f;
constexpr float kRcaDropSpeed = 15.0f;
constexpr float kRcaDropReach = 192.0f;
constexpr float kRcaDropRaiseLine = 128.0f;
constexpr float kRcaDropRaise = 64.0f;
constexpr float kRcaDriftMax = 16.0f;
constexpr float kRcaArrived = 0.5f;
constexpr uint16_t kRcaYawStep = 256;
// The homing target height: the view's bottom edge at zoom 1 is 215 below
// the top line.
constexpr float kRcaViewDepth = 215.0f;
constexpr float kRcaRhythm = 128.0f;
constexpr uint16_t kRcaPad = 0x4000;
constexpr float kRcaPadFrames = 30.0f;
constexpr float kRcaHoverShowMotion = 4.0f;

GM_BOSS_CHASE_WORK* rcaCtrl() { return rz2Ctrl(); }
float rcaMidZ() { return (rz2LaneZ(1) + rz2LaneZ(0)) * 0.5f; }
float rcaAR(int n, float a, float b, float t) { return gmBossApproachRepeat(rz2I(n), a, b, t); }
float rcaZoom() { return gmCameraMgr.zoom != 0.0f ? gmCameraMgr.zoom : 1.0f; }
void rcaCountUp(GM_PLY_WORK* r) { rz2Timer(r).f = gmTimerInc(rz2Timer(r).f); }
bool rcaCountDown(GM_PLY_WORK* r) {
  rz2Timer(r).f = gmTimerDec(rz2Timer(r).f);
  return rz2Timer(r).f <= 0.0f;
}

// Playback speed of the spin-dash motions from the speed against the scroll.
void rcaSpinPlayback(GM_PLY_WORK* r) {
  // Ground travel is in groundSpeed, flight in speed.x and speed.y. The scroll comes off first:
  // keeping pace with a scroll of 8 passes 8 - 8 = 0.
  if (r->motion == kRcaSpin)
    gmPlySetMotionSpeed(r, r->obj.groundSpeed - rz2Scroll());
  else
    gmPlySetMotionSpeedByVelocity(r, r->obj.speed.x - rz2Scroll(), r->obj.speed.y);
}

// ---- leaps 170, 173, 182 ----

struct RcaLeapSet {
  // Each int is a number to hand to rz2F, not a value; the two drops are x offsets from the view's
  // left edge.
  int spin, spinStep, speedX, speedY, drift, frames, dropBack, dropFront;
  bool gravity;
};
const RcaLeapSet& rcaLeapSet(int32_t state) {
  static constexpr RcaLeapSet kA{48, 49, 50, 51, 52, 53, 56, 58, false};
  static constexpr RcaLeapSet kB{60, 61, 62, 63, 64, 65, 70, 73, false};
  static constexpr RcaLeapSet kC{106, 107, 108, 109, 110, 111, 112, 112, true};
  return state == kRcaLeapA ? kA : state == kRcaLeapB ? kB : kC;
}

// y 32 below the top line, then down onto the ground below (within 256) less 8.
void rcaDropHeight(GM_PLY_WORK* r) {
  // The line must be set first, because the probe then starts from the new height. With the top
  // line at 1000 the rival goes to 1032, and ground 150 below puts it at 1032 + 150 - 8 = 1174.
  r->obj.pos.y = gmBossChaseTopLine() + kRcaDropLine;
  r->obj.pos.y += gmPlyProbeDistance(2, r, kRcaDropProbe, nullptr) - kRcaDropLift;
}

// Step 0 spins up in place, step 1 flies until the time is up, and step 2 brings the rival down at
// a chosen place in the view. Landing leads from 170 to 171, from 173 to 174 and from 182 to 183.
void rcaLeapFrame(GM_PLY_WORK* r) {
  GM_OBJ_WORK& o = r->obj;
  const RcaLeapSet& set = rcaLeapSet(r->state);
  rcaCountUp(r);
  int32_t& step = rz2Step(r);
  const float s = rz2Scroll();
  if (step == 0) {
    gmRivalGrowBody(r);
    if (rz2Timer(r).f < rz2F(set.spin)) {
      if (GM_MODEL* m = o.model) rz2PlaybackSpeed(r, m->motionSpeed[0] + rz2F(set.spinStep));
      return;
    }
    o.speed.x = s + rz2F(set.speedX);
    o.speed.y = -rz2F(set.speedY);
    if (set.gravity) o.moveFlags |= kGmMoveGravity;
    gmRivalSetBody(r, 0);
    rz2Cue("RV_Jump");
    rz2Timer(r).f = 0.0f;
    step = 1;
    return;
  }
  if (step == 1) {
    const float a = rz2F(set.drift);
    // Taking the scroll out lets the drift and the limit of 16 act on the speed seen on screen.
    // With scroll 8, speed 12 and drift 0.5, 4 becomes 4.5 and the speed 12.5; a drift of 0 or
    // less brakes the 4 towards 0.
    float rel = o.speed.x - s;
    rel = a > 0.0f ? gmAccelLimit(rel, a, kRcaDriftMax) : gmDecelZero(rel, -a);
    o.speed.x = s + rel;
    if (rz2Timer(r).f < rz2F(set.frames)) return;
    const bool front = r->state != kRcaLeapC && rz2TargetFront();
    o.pos.x = gmRivalViewLeft() + rz2F(front ? set.dropFront : set.dropBack);
    rz2SetLane(r, front);
    // Without this a ground flag left from the flight would end step 2 on its first frame, before
    // the rival has come down.
    o.moveFlags &= ~kGmMoveGround;
    rcaDropHeight(r);
    o.speed.x = s;
    o.speed.y = kRcaDropSpeed;
    rz2Timer(r).f = 0.0f;
    step = 2;
    return;
  }
  if (!rz2Grounded(r)) {
    // Below 0 or from 192 up the rival is placed afresh from the top line, as it is in the ground
    // or has none in reach; from 0 to under 192 it just keeps falling.
    const float d = gmPlyProbeDistance(2, r, kRcaDropReach, nullptr);
    if (d < 0.0f) {
      const float ty = rz2TopY(r);
      if (ty > kRcaDropRaiseLine) o.pos.y -= (ty - kRcaDropRaiseLine) + kRcaDropRaise;
      rcaDropHeight(r);
    } else if (d >= kRcaDropReach) {
      rcaDropHeight(r);
    }
    o.speed.x = s;
    o.speed.y = kRcaDropSpeed;
    return;
  }
  gmPlyChangeState(r, r->state == kRcaLeapA ? kRcaDashA : r->state == kRcaLeapB ? kRcaDashB : kRcaBounce);
}

// ---- spin dashes 171, 174 ----

void rcaDashStart(GM_PLY_WORK* r, float groundSpeed) {
  // Shared opening of both spin dashes. The dash speed goes in after rz2Speeds0, which would
  // otherwise wipe it.
  GM_OBJ_WORK& o = r->obj;
  rz2FaceLeft(r);
  rz2Motion(r, kRcaSpin, true);
  const bool front = rz2TargetFront();
  rz2SetLane(r, front);
  o.pos.z = rz2LaneZ(front);
  gmPlyLand(r, o.angle[2]);
  rz2Speeds0(r);
  o.groundSpeed = groundSpeed;
  gmRivalSpawnDust(r);
  gmRivalSpawnEffect(r, 3);
  gmPlyAttachSpinBall(r, 1);
  gmPlyAttachSpinTrail(r);
  gmRivalSetGuard(r);
  rz2ArmDash(r);
  gmRivalSetBody(r, 0);
  rz2Cue("k2_Boss2_09");
  rz2Timer(r).f = 0.0f;
  rz2Step(r) = 0;
}

void rcaDashAFrame(GM_PLY_WORK* r) {
  gmPlySetMotionSpeed(r, r->obj.groundSpeed - rz2Scroll());
  int32_t& step = rz2Step(r);
  const float stop = rz2F(rz2Lane(r) ? 59 : 57);
  // The step latches once the stopping place is reached. From then on the rival is held against
  // the scroll while the rz2F(55) frames pass, even if its x slips past the mark again.
  if (step == 0 && r->obj.pos.x > gmRivalViewLeft() + stop) return;
  step = 1;
  gmBossMatchScrollSpeed(r);
  rcaCountUp(r);
  if (rz2Timer(r).f >= rz2F(55)) gmPlyChangeState(r, kRcaSweep);
}

void rcaDashBFrame(GM_PLY_WORK* r) {
  GM_OBJ_WORK& o = r->obj;
  rcaSpinPlayback(r);
  int32_t& step = rz2Step(r);
  const bool front = rz2Lane(r);
  if (step == 0) {
    rcaCountUp(r);
    if (rz2Timer(r).f < rz2F(front ? 74 : 71)) return;
    rz2AirMode(r, true);
    rz2Motion(r, kRcaBall, true);
    gmRivalSpawnEffect(r, 4);
    gmPlyEffTakeoff(r);
    gmPlyAttachJumpBall(r);
    o.speed.x = rz2F(68);
    o.speed.y = -rz2F(69);
    o.groundSpeed = 0.0f;
    rz2Cue("RV_Jump");
    step = 1;
    return;
  }
  if (step == 1) {
    if (!rz2Grounded(r)) return;
    rz2Motion(r, kRcaSpin, true);
    gmPlyLand(r, o.angle[2]);
    rz2Speeds0(r);
    o.groundSpeed = rz2F(66);
    gmRivalSpawnDust(r);
    gmRivalSpawnEffect(r, 3);
    gmPlyAttachSpinBall(r, 1);
    gmPlyAttachSpinTrail(r);
    step = 2;
  }
  if (o.pos.x > gmRivalViewLeft() + rz2F(front ? 75 : 72)) return;
  gmBossMatchScrollSpeed(r);
  rcaCountUp(r);
  // The timer is not cleared at the hop, so the frames of step 0 count towards rz2F(67). If the
  // hop came at 20 and rz2F(67) were 50, the hold would last 30 frames.
  if (rz2Timer(r).f >= rz2F(67)) gmPlyChangeState(r, kRcaSweep);
}

// ---- 172: sweep back in ----

void rcaSweepFrame(GM_PLY_WORK* r) {
  GM_OBJ_WORK& o = r->obj;
  const float left = gmRivalViewLeft();
  // The motion serves as the step: run in, turn in the air, fall, land, then chase. Setting
  // another motion while state 172 runs would therefore change the step too.
  switch (r->motion) {
    case kRcaRun: {
      const float frames = rz2F(79);
      const float t = std::min(rz2Timer(r).f + 1.0f / frames, 1.0f);
      rz2Timer(r).f = t;
      // The speed is the gap between the wanted point on the curve and the present x, so this
      // frame's move ends on the curve. The left edge is read anew each frame, which carries the
      // scroll along.
      o.speed.x = left + rcaAR(80, rz2F(76), rz2F(45), t) - o.pos.x;
      // Depth starts later than x and gets its own 0 to 1 run. With 60 frames in all and a start
      // at 20, frame 40 gives (40 - 20) / (60 - 20) = 0.5.
      if (frames * t >= rz2F(81)) {
        const float u = std::min((frames * t - rz2F(81)) / (frames - rz2F(81)), 1.0f);
        o.speed.z = rcaAR(80, rz2F(78), rz2LaneZ(0), u) - o.pos.z;
      }
      r->action |= kRz2DrawMatrix;
      uint16_t yaw = uint16_t(rz2Work(r).u);
      yaw = gmAngleApproach(yaw, rz2Angle(-o.speed.z, o.speed.x), kRcaYawStep);
      rz2Work(r).u = yaw;
      qxMatrixRotationY(&r->poseMatrix, yaw);
      // The test looks at where x will be after this frame's move. Once within 0.5 of the end, the
      // depth is set exactly on lane 0 and yaw and matrix are cleared, so that later motions are
      // not drawn turned.
      if (std::fabs(left + rz2F(45) - (o.pos.x + o.speed.x)) < kRcaArrived) {
        rz2Motion(r, kRcaAirTurn);
        gmRivalKeepPace(r);
        r->action &= ~kRz2DrawMatrix;
        o.speed.z = 0.0f;
        o.pos.z = rz2LaneZ(0);
        rz2Work(r).u = 0;
        qxMatrixIdentity(&r->poseMatrix);
        gmRivalSetVulnerable(r);
        gmRivalArmAttackBox(r);
      }
      break;
    }
    case kRcaAirTurn:
      gmRivalKeepPace(r);
      if (rz2Ended(r)) {
        rz2Motion(r, kRcaFall, true);
        gmPlyFlipFacing(r);
        rz2EndBlend(r);
        o.moveFlags |= kGmMoveGravity;
      }
      break;
    case kRcaFall:
      gmRivalKeepPace(r);
      if (rz2Grounded(r)) rz2Motion(r, kRcaLanding);
      break;
    case kRcaLanding:
      gmRivalKeepPace(r);
      if (rz2Ended(r)) {
        gmPlyLand(r, o.angle[2]);
        o.moveFlags |= kGmMoveGravity;
        rz2Motion(r, kRcaFaceBack, true);
        gmPlyChangeState(r, kRcaChase);
      }
      break;
    default:
      break;
  }
}

// ---- 175, 176, 177: shooting ----

void rcaRiseFrame(GM_PLY_WORK* r) {
  GM_OBJ_WORK& o = r->obj;
  gmRivalGrowBody(r);
  int32_t& step = rz2Step(r);
  float& t = rz2Timer(r).f;
  if (step == 0) {
    t = std::min(t + 1.0f / rz2F(83), 1.0f);
    const float goal = gmBossChaseTopLine() + rz2F(82);
    o.speed.y = rcaAR(84, r->reaction[0], goal, t) - o.pos.y;
    if (std::fabs(goal - (o.pos.y + o.speed.y)) >= kRcaArrived) return;
    rz2Motion(r, kRcaFaceBack, true);
    if (!rz2TargetFront()) {
      gmPlyChangeState(r, kRcaShoot);
      return;
    }
    step = 1;
    o.speed.y = 0.0f;
    t = 0.0f;
    return;
  }
  t += 1.0f / rz2F(85);
  // The lane changes at the start of this crossing, while rcaDescendFrame changes it back at the
  // end of its own, so the rival counts as in front for the whole of both.
  rz2SetLane(r, true);
  o.pos.z = rcaAR(86, rz2LaneZ(0), rz2LaneZ(1), t);
  if (t >= 1.0f) gmPlyChangeState(r, kRcaShoot);
}

void rcaThrowFrame(GM_PLY_WORK* r) {
  GM_BOSS_CHASE_WORK* c = rcaCtrl();
  switch (r->motion) {
    case kRcaAim:
      if (!rz2Ended(r)) break;
      rz2Motion(r, kRcaAimHold, true);
      rz2Timer(r).f = rz2F(87);
      // The work word holds the third of the view the target was in, 0 to 2, and picks the kind.
      // Without a controller the kind is 0 and a single shot is thrown.
      gmRivalSpawnShot(r, c ? c->shotKinds[std::clamp(rz2Work(r).i, 0, 2)] : 0);
      if (c) gsSndPlayCue(c->cues[1], "k2_Boss2_10", 0);
      break;
    case kRcaAimHold:
      if (!rcaCountDown(r)) break;
      // Nothing here lets the shot go: rcxShotHeld watches for motion 177 and releases it at frame
      // rz2F(88).
      rz2Motion(r, kRcaThrow);
      if (c && c->cues[1]) gsSndStopCue(c->cues[1], 0);
      break;
    case kRcaThrow:
      if (!rz2Ended(r)) break;
      gmBossChaseShotDone();
      gmPlyChangeState(r, c && c->shotsLeft > 0 ? kRcaShoot : kRcaDescend);
      break;
    default:
      break;
  }
}

void rcaDescendFrame(GM_PLY_WORK* r) {
  GM_OBJ_WORK& o = r->obj;
  int32_t& step = rz2Step(r);
  if (step == 0) {
    float& t = rz2Timer(r).f;
    t += 1.0f / rz2F(92);
    o.pos.z = rcaAR(93, rz2LaneZ(1), rz2LaneZ(0), t);
    if (t < 1.0f) return;
    rz2SetLane(r, false);
    o.pos.z = rz2LaneZ(0);
    step = 1;
  }
  if (step == 1) {
    rz2AirMode(r, true);
    rz2Motion(r, kRcaFall, true);
    step = 2;
  }
  if (step == 2) {
    if (!rz2Grounded(r)) return;
    gmPlyLand(r, o.angle[2]);
    gmBossMatchScrollSpeed(r);
    rz2Motion(r, kRcaLanding);
    step = 3;
    return;
  }
  if (rz2Ended(r)) {
    gmBossMatchScrollSpeed(r);
    gmPlyChangeState(r, kRcaChase);
  }
}

// ---- 178, 179, 180: homing dashes ----

// The homing target: screen x, top-line y and z by the target's lane.
struct RcaAim {
  float x, y, z;
  bool front;
};
// The aim is a place on the screen chosen by the target's lane, not the target's own position. If
// rz2F(100) were 40, its y would be 215 - 40 = 175 at zoom 1 and 430 - 40 = 390 at zoom 2.
RcaAim rcaHomingAim() {
  const bool front = rz2TargetFront();
  return RcaAim{rz2F(front ? 99 : 98), rcaZoom() * kRcaViewDepth - rz2F(100), rz2LaneZ(front), front};
}
// Radians, with y growing downwards: with moveAngle 0, an aim straight below gives pi / 2, so the
// sine that scales speed.y is 1. kQxAngleHalf stands for pi.
float rcaHomingDir(const GM_PLY_WORK* r, float dx, float dy) {
  return float(r->obj.moveAngle) * std::numbers::pi_v<float> / float(kQxAngleHalf) + std::atan2(dy, dx);
}

// The wait of the hover's steps 1 and 2: a lead below one frame dashes now.
void rcaWaitThenDash(GM_PLY_WORK* r) {
  int32_t& step = rz2Step(r);
  if (!rcaCountDown(r)) return;
  if (step == 1) {
    // The lead is worked out when the pause is over, because it depends on the scroll and the
    // rival's place at that moment.
    rz2Timer(r).f = gmRivalHomingLead(r, nullptr);
    if (rz2Timer(r).f >= 1.0f) {
      step = 2;
      return;
    }
  }
  gmPlyChangeState(r, kRcaHomingState);
}

void rcaHoverFrame(GM_PLY_WORK* r) {
  GM_OBJ_WORK& o = r->obj;
  if (rz2Step(r) != 0) {
    rcaWaitThenDash(r);
    return;
  }
  gmRivalGrowBody(r);
  float& t = rz2Timer(r).f;
  t = std::min(t + 1.0f / rz2F(95), 1.0f);
  const float goal = gmBossChaseTopLine() + rz2F(94);
  o.speed.y = rcaAR(96, r->reaction[0], goal, t) - o.pos.y;
  o.pos.z = rcaAR(96, r->reaction[1], rcaMidZ(), t);
  if (t < 1.0f || std::fabs(goal - (o.pos.y + o.speed.y)) >= kRcaArrived) return;
  rz2Motion(r, kRcaFaceBack, true);
  rz2Step(r) = 1;
  t = rz2F(97);
}

void rcaHomingFrame(GM_PLY_WORK* r) {
  GM_OBJ_WORK& o = r->obj;
  // The dash is not steered: x and y are left alone here and the depth is stopped at its goal. At
  // z 6 with speed 3 and goal 8 the speed becomes 2, and on the next frame 0. A depth speed of 0.5
  // or less is dropped.
  if (o.speed.z != 0.0f) {
    const float tz = r->reaction[2];
    if ((o.speed.z > 0.0f && o.pos.z + o.speed.z > tz) || (o.speed.z < 0.0f && o.pos.z + o.speed.z < tz))
      o.speed.z = tz - o.pos.z;
    if (std::fabs(o.speed.z) <= kRcaArrived) o.speed.z = 0.0f;
  }
  if (rz2Grounded(r)) gmPlyChangeState(r, kRcaHover);
}

void rcaReturnFrame(GM_PLY_WORK* r) {
  GM_OBJ_WORK& o = r->obj;
  // Step 0 flies back up. With dashes left, steps 1 and 2 wait and dash again; after the last one,
  // steps 3 and 4 fall, land and return to the chase.
  int32_t& step = rz2Step(r);
  if (step == 1 || step == 2) {
    rcaWaitThenDash(r);
    return;
  }
  if (step == 3) {
    if (!rz2Grounded(r)) return;
    gmPlyLand(r, o.angle[2]);
    gmBossMatchScrollSpeed(r);
    rz2Motion(r, kRcaLanding);
    step = 4;
    return;
  }
  if (step == 4) {
    if (!rz2Ended(r)) return;
    gmRivalEndEffect(r);
    gmPlyChangeState(r, kRcaChase);
    return;
  }
  const bool left = gmBossChaseHomingLeft() > 0;
  const float d = rz2Work(r).f;
  float& t = rz2Timer(r).f;
  t = d > 0.0f ? std::min(t + 1.0f / d, 1.0f) : 1.0f;
  const float s = rz2Scroll();
  const float goalY = rz2F(left ? 94 : 105);
  const float goalZ = left ? rcaMidZ() : rz2LaneZ(0);
  // The saved start is in screen x and top-line y, so adding the view's current left edge and top
  // line makes the whole curve travel with the view.
  o.speed.x = gmRivalViewLeft() + rcaAR(104, r->reaction[0], rz2F(45), t) - o.pos.x + s;
  o.speed.y = gmBossChaseTopLine() + rcaAR(104, r->reaction[1], goalY, t) - o.pos.y;
  o.speed.z = rcaAR(104, r->reaction[2], goalZ, t) - o.pos.z;
  if (!left && o.pos.z > 0.0f) rz2SetLane(r, false);
  if (t < 1.0f) return;
  // The timer changes meaning: the flight's length becomes the wait before the next dash, so a
  // climb of 20 frames is followed by a pause of 20.
  t = d;
  if (!left) {
    rz2AirMode(r, true);
    gmBossMatchScrollSpeed(r);
    gmRivalSetBody(r, 1);
    step = 3;
    return;
  }
  t = std::max(t, 0.0f);
  o.speed.x = s;
  o.speed.y = 0.0f;
  rz2FaceLeft(r);
  if (t > kRcaHoverShowMotion) rz2Motion(r, kRcaFaceBack, true);
  step = 1;
}

// ---- 183, 184: the last phase's bouncing dash ----

void rcaBounceHit(GM_PLY_WORK* r) {
  gmRivalSpawnImpact(r);
  gmCameraShake(rz2F(119), rz2F(120), rz2F(121), rz2I(122));
}

// Step 0 rolls until the controller's delay is over, step 1 flies, steps 2, 3 and 4 are the pauses
// after a side, a floor or ceiling and a corner, and step 5 is the last roll. The time limit is
// tested first and leaves from any step.
void rcaBounceFrame(GM_PLY_WORK* r) {
  GM_OBJ_WORK& o = r->obj;
  rcaSpinPlayback(r);
  rcaCountUp(r);
  if (rz2Timer(r).f >= rz2F(118)) {
    gmPlyChangeState(r, kRcaBurstState);
    return;
  }
  const float s = rz2Scroll();
  const float left = gmRivalViewLeft();
  int32_t& step = rz2Step(r);
  float* kept = r->reaction;  // kept x against the scroll, kept y, pause
  switch (step) {
    case 0: {
      const GM_BOSS_CHASE_WORK* c = rcaCtrl();
      if (rz2Timer(r).f < (c ? c->finalDelay : 0.0f)) return;
      rz2AirMode(r, false);
      rz2Motion(r, kRcaBall, true);
      const float a = (float(rz2I(116)) * 0.5f + float(kQxAngleQuarter)) * std::numbers::pi_v<float> / float(kQxAngleHalf);
      o.speed.x = s + std::cos(a) * rz2F(115);
      o.speed.y = -std::sin(a) * rz2F(115);
      o.moveFlags |= kRz2KeepSpeed;
      step = 1;
      o.groundSpeed = 0.0f;
      return;
    }
    case 1: {
      // Bit 0 means a side has been hit since the start. The first floor contact after that ends
      // the bouncing and starts the roll; before it, the floor is one more bounce.
      if ((rz2Work(r).i & 0x1) && rz2Grounded(r)) {
        gmPlyLand(r, o.angle[2]);
        o.moveFlags &= ~kRz2KeepSpeed;
        rz2Speeds0(r);
        o.groundSpeed = rz2F(114) + s;
        step = 5;
        rcaBounceHit(r);
        rz2Cue("k2_Boss2_07");
        return;
      }
      const float relX = o.speed.x - s;
      const float viewTop = gmScrollOriginY();
      // The view's top edge acts as a ceiling for a rising rival. mapBox[1] is the box's upper
      // edge: at -16 and a view top of 100, the bounce comes at y 116 or less.
      const bool vertical = rz2Grounded(r) || (o.speed.y < 0.0f && o.pos.y <= viewTop - float(o.mapBox[1])) ||
                            (o.moveFlags & kRz2Ceiling);
      if (vertical) {
        kept[0] = relX;
        kept[1] = o.speed.y;
        o.speed.x = s;
        o.speed.y = 0.0f;
        kept[2] = rz2F(117);
        if (rz2Grounded(r)) rcaBounceHit(r);
        rz2Cue("k2_Boss2_07");
        rz2Rumble(kRcaPad, kRcaPadFrames);
        step = 3;
      }
      const float lo = left - float(o.mapBox[0]);
      const float hi = left + gmCameraViewWidth() - float(o.mapBox[2]);
      // Past the view's edge a bounce counts only while the rival still moves outwards, so one
      // that has just turned back and is not yet inside does not bounce again.
      const bool side = (o.moveFlags & kRz2Walls) || (o.pos.x < lo && relX < 0.0f) || (o.pos.x > hi && relX > 0.0f);
      if (!side) return;
      rz2Work(r).i |= 0x1;
      // Both at once is a corner. The speeds were already put aside above and o.speed no longer
      // holds them, so the step is what changes; saving them again here would store the stopped y.
      if (vertical) {
        step = 4;
        kept[2] = rz2F(117);
        return;
      }
      kept[0] = relX;
      kept[1] = o.speed.y;
      o.speed.x = s;
      o.speed.y = 0.0f;
      rz2Rumble(kRcaPad, kRcaPadFrames);
      kept[2] = rz2F(117);
      step = 2;
      return;
    }
    case 2:
    case 3:
    case 4:
      kept[2] = gmTimerDec(kept[2]);
      if (kept[2] > 0.0f) return;
      // Step 2 turns x round, step 3 y, step 4 both. With scroll 5 and kept speeds -6 and 8, step
      // 2 gives 11 and 8, step 3 gives -1 and -8, step 4 gives 11 and -8.
      if (step == 3) {
        o.speed.x = s + kept[0];
      } else {
        o.speed.x = s - kept[0];
        gmPlyFlipFacing(r);
      }
      o.speed.y = step == 2 ? kept[1] : -kept[1];
      step = 1;
      return;
    default:
      if (o.pos.x >= left + rz2F(45)) gmPlyChangeState(r, kRcaBurstState);
      return;
  }
}

void rcaBurstFrame(GM_PLY_WORK* r) {
  GM_OBJ_WORK& o = r->obj;
  rcaCountUp(r);
  gmRivalGrowBody(r);
  if (r->motion == kRcaBall) {
    if (o.speed.y < 0.0f) return;
    gmPlyFlipFacing(r);
    rz2Motion(r, kRcaWindUp);
    o.moveFlags &= ~kGmMoveGravity;
    o.speed.x = rz2F(125) + rz2Scroll();
    o.speed.y = 0.0f;
    o.groundSpeed = 0.0f;
    gmRivalSpawnChargeEffect(r, 1);
    gsSndPlayCue(gmBossChaseCueA(), "k2_Boss2_02", 0);
    return;
  }
  if (o.pos.x >= gmRivalViewLeft() + rz2F(45)) o.speed.x = rz2Scroll();
  switch (r->motion) {
    case kRcaWindUp:
      if (rz2Ended(r)) rz2Motion(r, kRcaHold, true);
      break;
    case kRcaHold:
      // The timer has run since state 184 was entered, so the jump counts towards the charge time.
      if (rz2Timer(r).f < gmBossChaseChargeTime()) break;
      rz2Motion(r, kRcaBurst);
      gmRivalSetGuard(r);
      rz2ArmDash(r);
      rz2Cue("k2_Boss2_06");
      break;
    case kRcaBurst:
      rz2BurstFrames(r, 6);
      if ((rz2Work(r).i & (kRz2BurstDone | kRz2StreakDone)) == (kRz2BurstDone | kRz2StreakDone) && rz2Ended(r))
        gmPlyChangeState(r, kRcaChase);
      break;
    default:
      break;
  }
}

}  // namespace

// Finds when and where the dash would land, then the wait that puts the landing on the 128-unit
// pattern. rcaWaitThenDash uses the wait, gmRivalChaseHoming the lead.
float gmRivalHomingLead(GM_PLY_WORK* r, float* lead) {
  if (lead) *lead = 0.0f;
  if (!r) return 0.0f;
  const RcaAim aim = rcaHomingAim();
  const float dx = aim.x - rz2ScreenX(r);
  float dy = aim.y - rz2TopY(r);
  const float dir = rcaHomingDir(r, dx, dy);
  const float s = std::sin(dir) * rz2F(102);
  const float scroll = rz2Scroll();
  // A dash that never falls or a view that does not move on has no rhythm
  // to meet: dash at once.
  if (s == 0.0f || scroll <= 0.0f) return 0.0f;
  float hit[2] = {0.0f, 0.0f};
  uint32_t flags = 0;
  // dy / s is the flight time in frames; the view moves on by that many scroll steps, so they are
  // added to dx. If floor is met on the way, its y replaces the aim's.
  gmPlyProbeMove(r, (dy / s) * scroll + dx, dy, &hit[0], &hit[1], &flags);
  if (flags & kGmPlyProbeFloor) dy = hit[1];
  const float t = dy / s;
  const float period = kRcaRhythm / scroll;
  const float sectionLeft = gmGmkScrollSection.number >= 0 ? gmGmkScrollSection.left : 0.0f;
  const float xw = gmRivalViewLeft() + aim.x - sectionLeft;
  const float rem = xw - kRcaRhythm * std::trunc(xw / kRcaRhythm);
  const float w = float(r->obj.mapBox[2] - r->obj.mapBox[0]) + kRcaRhythm;
  // Frames until the landing place has the right offset, less the flight. With scroll 8, box width
  // 24 and remainder 40, (152 - 40) / 8 = 14, and a flight of 20 frames gives -6; one period of
  // 128 / 8 = 16 brings it to 10.
  float v = (w - rem) / scroll - t;
  if (v < 0.0f) v += period * std::ceil(-v / period);
  // The lead spreads the missing part over the flight, taking the nearer way round. With a period
  // of 16, a wait of 10 lies past the half, so speedX 10 and a flight of 20 give -10 * (16 - 10) /
  // 20 = -3.
  if (lead && t != 0.0f) {
    const float speedX = std::cos(dir) * rz2F(102) + scroll;
    *lead = v <= period * 0.5f ? speedX * v / t : -speedX * (period - v) / t;
  }
  return v;
}

// ---- entries ----

void gmRivalChaseLeap(GM_PLY_WORK* r) {
  GM_OBJ_WORK& o = r->obj;
  rz2Motion(r, kRcaBall, true);
  rz2Speeds0(r);
  rz2AirMode(r, (o.moveFlags & kGmMoveGravity) != 0);
  o.speed.x = rz2Scroll();
  rz2SetLane(r, false);
  rz2Timer(r).f = 0.0f;
  rz2Step(r) = 0;
  gmRivalSetGuard(r);
  gmRivalArmAttackBox(r);
  gmRivalGrowBody(r);
  // Leap 182 spawns nothing: effect 6 lives through states 181 to 184, and gmRivalAttachedMain
  // ends an effect that another has replaced.
  if (r->state != kRcaLeapC) gmRivalSpawnEffect(r, 4);
  r->stateFunc = rcaLeapFrame;
}

void gmRivalChaseDashA(GM_PLY_WORK* r) {
  rcaDashStart(r, rz2F(54));
  r->stateFunc = rcaDashAFrame;
}

void gmRivalChaseDashB(GM_PLY_WORK* r) {
  rcaDashStart(r, rz2F(66));
  r->stateFunc = rcaDashBFrame;
}

void gmRivalChaseSweep(GM_PLY_WORK* r) {
  GM_OBJ_WORK& o = r->obj;
  rz2FaceRight(r);
  rz2Motion(r, kRcaRun, true);
  rz2SetLane(r, false);
  rz2Speeds0(r);
  rz2AirMode(r, false);
  o.pos.x = gmRivalViewLeft() + rz2F(76);
  o.pos.y = gmBossChaseTopLine() + rz2F(77);
  o.pos.z = rz2F(78);
  rz2Timer(r).f = 0.0f;
  rz2Work(r).u = 0;
  rz2GuardNow(r);
  gmRivalResetAttackBox(r);
  gmRivalSetBody(r, 1);
  gmRivalEndEffect(r);
  rz2Burner(r, 1, true);
  r->stateFunc = rcaSweepFrame;
}

void gmRivalChaseRise(GM_PLY_WORK* r) {
  GM_OBJ_WORK& o = r->obj;
  rz2Speeds0(r);
  rz2AirMode(r, false);
  o.speed.x = rz2Scroll();
  rz2Motion(r, kRcaRise, true);
  rz2SetLane(r, false);
  rz2Timer(r).f = 0.0f;
  r->reaction[0] = o.pos.y;
  rz2Step(r) = 0;
  gmRivalSetGuard(r);
  gmRivalArmAttackBox(r);
  gmRivalGrowBody(r);
  r->stateFunc = rcaRiseFrame;
}

void gmRivalChaseThrow(GM_PLY_WORK* r) {
  const GM_BOSS_CHASE_WORK* c = rcaCtrl();
  const GM_PLY_WORK* target = gmPlyOfSlot(c ? c->target : 0);
  rz2Motion(r, kRcaAim);
  rz2Speeds0(r);
  gmBossMatchScrollSpeed(r);
  rz2Timer(r).f = 0.0f;
  rz2Step(r) = 0;
  gmRivalSetGuard(r);
  gmRivalArmAttackBox(r);
  const float third = gmCameraViewWidth() / 3.0f;
  const float sx = target ? target->obj.pos.x - gmRivalViewLeft() : 0.0f;
  // Splits the view into thirds: at a width of 480, a target at 200 lies between 160 and 320 and
  // gives 1. Without a target x counts as 0, which gives 0.
  rz2Work(r).i = sx < third ? 0 : sx < 2.0f * third ? 1 : 2;
  r->stateFunc = rcaThrowFrame;
}

void gmRivalChaseDescend(GM_PLY_WORK* r) {
  rz2Motion(r, kRcaFaceBack, true);
  rz2Speeds0(r);
  gmBossMatchScrollSpeed(r);
  rz2Timer(r).f = 0.0f;
  rz2Step(r) = r->obj.pos.z == rz2LaneZ(0) ? 1 : 0;
  gmRivalEndEffect(r);
  gmRivalSetGuard(r);
  gmRivalArmAttackBox(r);
  gmRivalSetBody(r, 1);
  r->stateFunc = rcaDescendFrame;
}

void gmRivalChaseHover(GM_PLY_WORK* r) {
  GM_OBJ_WORK& o = r->obj;
  rz2Motion(r, kRcaRise, true);
  rz2Speeds0(r);
  rz2AirMode(r, false);
  o.speed.x = rz2Scroll();
  rz2SetLane(r, false);
  rz2Timer(r).f = 0.0f;
  r->reaction[0] = o.pos.y;
  r->reaction[1] = o.pos.z;
  rz2Step(r) = 0;
  gmRivalSetGuard(r);
  gmRivalArmAttackBox(r);
  gmRivalGrowBody(r);
  r->stateFunc = rcaHoverFrame;
}

void gmRivalChaseHoming(GM_PLY_WORK* r) {
  GM_OBJ_WORK& o = r->obj;
  rz2Motion(r, kRcaHoming, true);
  rz2AirMode(r, false);
  gmPlyEffHomingDash(r);
  gmPlyTrailEmit(r, 0);
  gmRivalSpawnEffect(r, 2);
  KY_STREAK_DESC burst{};
  gmPlyParticleBurst(0, &burst);
  rz2Cue("RV_Homing");
  const RcaAim aim = rcaHomingAim();
  rz2SetLane(r, aim.front);
  r->reaction[2] = aim.z;
  const float dx = aim.x - rz2ScreenX(r);
  const float dy = aim.y - rz2TopY(r);
  const float dz = aim.z - o.pos.z;
  const float dir = rcaHomingDir(r, dx, dy);
  o.speed.x = std::cos(dir) * rz2F(102) + rz2Scroll();
  o.speed.y = std::sin(dir) * rz2F(102);
  // Depth is timed to arrive with the fall: dy 120 at speed 10 takes 12 frames, so dz 24 gives 2 a
  // frame. A level dash takes the time from x.
  if (dy != 0.0f && o.speed.y != 0.0f)
    o.speed.z = dz / std::fabs(dy / o.speed.y);
  else if (dx != 0.0f && o.speed.x != 0.0f)
    o.speed.z = dz / std::fabs(dx / o.speed.x);
  float lead = 0.0f;
  gmRivalHomingLead(r, &lead);
  o.speed.x += lead;
  if (GM_BOSS_CHASE_WORK* c = rcaCtrl()) {
    // Counted down as the dash begins, so state 180 finds the number of dashes still to come and
    // chooses between hovering and landing.
    c->homingLeft = std::max(c->homingLeft - 1, 0);
    gmBossChaseFlags(c) &= ~kGmBossChaseHomingOrdered;
  }
  gmRivalSetGuard(r);
  rz2ArmDash(r);
  gmRivalSetBody(r, 0);
  r->stateFunc = rcaHomingFrame;
}

void gmRivalChaseReturnHover(GM_PLY_WORK* r) {
  GM_OBJ_WORK& o = r->obj;
  rz2AirMode(r, false);
  // Frames for the climb, distance over speed: from 190 up to 70 at 6 a frame is 120 / 6 = 20.
  // rcaReturnFrame uses it as the flight's length and then as the pause.
  rz2Work(r).f = std::fabs((rz2F(94) - rz2TopY(r)) / rz2F(103));
  rz2Speeds0(r);
  gmBossMatchScrollSpeed(r);
  r->reaction[0] = rz2ScreenX(r);
  r->reaction[1] = rz2TopY(r);
  r->reaction[2] = o.pos.z;
  rz2Step(r) = 0;
  rz2Timer(r).f = 0.0f;
  gmRivalSetGuard(r);
  rz2ArmDash(r);
  rz2Rumble(kRcaPad, kRcaPadFrames);
  r->stateFunc = rcaReturnFrame;
}

void gmRivalChaseBounce(GM_PLY_WORK* r) {
  GM_OBJ_WORK& o = r->obj;
  rz2FaceLeft(r);
  rz2SetLane(r, false);
  rz2Motion(r, kRcaSpin, true);
  gmPlyLand(r, o.angle[2]);
  rz2Speeds0(r);
  o.groundSpeed = rz2F(113) + rz2Scroll();
  gmRivalSpawnDust(r);
  gmPlyAttachSpinBall(r, 1);
  gmPlyAttachSpinTrail(r);
  rz2Timer(r).f = 0.0f;
  rz2GuardNow(r);
  rz2Step(r) = 0;
  rz2Work(r).i = 0;
  rz2ArmDash(r);
  gmRivalSetBody(r, 0);
  rz2Cue("k2_Boss2_09");
  r->stateFunc = rcaBounceFrame;
}

void gmRivalChaseBurst(GM_PLY_WORK* r) {
  GM_OBJ_WORK& o = r->obj;
  rz2SetLane(r, false);
  rz2AirMode(r, true);
  rz2Motion(r, kRcaBall, true);
  o.speed.x = rz2F(123) + rz2Scroll();
  o.speed.y = -rz2F(124);
  o.groundSpeed = 0.0f;
  gmRivalSetVulnerable(r);
  gmRivalArmAttackBox(r);
  gmRivalGrowBody(r);
  gmRivalSpawnEffect(r, 5);
  rz2Timer(r).f = 0.0f;
  rz2Work(r).i = 0;
  r->stateFunc = rcaBurstFrame;
}
