// Row 4's body states 1 to 4: the intro (drop in, sink below the floor,
// rise through it with the lid opening and roar), the stride of phase one
// with its feet planted, and the hopping walk of phase two, forwards (3)
// and backwards (4).
#include <cstdint>

#include "framework/gsSnd.h"
#include "game/bosses/common/gmBossMotion.h"
#include "game/bosses/row4/gmBossRow4.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmHitBox.h"
#include "game/objects/gmModel.h"
#include "game/objects/gmObjWork.h"
#include "graphics/qxMath.h"

namespace gm::row4 {

namespace {

// How far the intro sinks the body below the floor. gmBossFinalRiseShake divides by it, so its
// curve spans the whole rise of 52 steps at 2 a step.
constexpr float kR4wSink = 104.0f;
constexpr float kR4wTargetBack = 128.0f;
constexpr int32_t kR4wPause = 30;
constexpr float kR4wRiseSpeed = -2.0f;
constexpr float kR4wRiseShake = 2.0f;
constexpr int32_t kR4wRiseShakeGap = 3;
constexpr int kR4wIntroDepth = 20;
constexpr float kR4wIntroDepthNear = 96.0f;
constexpr int kR4wBodyDepth = 28;
constexpr uint16_t kR4wFacingLeft = 0xC001;
constexpr float kR4wWalkSpeed = 10.0f;
constexpr float kR4wHopSpeed = 5.0f;
constexpr float kR4wHopRise = -2.0f;
constexpr float kR4wBackwards = -0.75f;
constexpr float kR4wLiftAt = 0.4f;
constexpr int32_t kR4wSettle = 20;
constexpr int32_t kR4wStopWait = 10;

bool r4wBlending(const GM_OBJ_WORK* body) { return body->model && (body->model->flags & kGmModelBlending); }

void r4wStill(GM_OBJ_WORK* body) {
  body->speed = GM_VEC3{};
  body->accel = GM_VEC3{};
}

// True while there is still time to wait: a timer of 30 holds a step back 29 times and lets the
// 30th through, and a timer of 0 holds nothing back.
bool r4wCount(GM_BOSS_FINAL_WORK* b) { return b->timer > 0 && --b->timer > 0; }

// --- intro ---

void r4wIntroEnd(GM_OBJ_WORK* body) {
  if (r4wCount(gmBossFinalBody(body))) return;
  gmBossFinalNextAction1(body);
}

void r4wIntroWaitProp(GM_OBJ_WORK* body) {
  if (!(gmBossFinalFightFlags(body) & kFfPropGone)) return;
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  if (GM_OBJ_WORK* s = gmBossFinalStageOf(body)) gmBossFinalCamOffsetSideRestore(s);
  b->timer = kR4wPause;
  b->step = r4wIntroEnd;
}

// Climbs until the height kept by r4wIntroLand is reached (y grows downwards). Gravity and map
// collision come back just then, as either could hinder a body still inside the floor.
void r4wIntroRise(GM_OBJ_WORK* body) {
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  gmBossFinalRiseShake(body);
  if (body->pos.y > b->groundY) return;
  r4wStill(body);
  body->moveFlags = (body->moveFlags & ~kGmMoveNoMap) | kGmMoveGravity;
  gmBossFinalSetFightFlags(body, kFfGrounded);
  b->step = r4wIntroWaitProp;
}

void r4wIntroPause(GM_OBJ_WORK* body) {
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  if (r4wCount(b)) return;
  // With the counter at 0, the first step of the rise shakes the camera.
  b->riseShake = 0;
  body->speed.y = kR4wRiseSpeed;
  b->step = r4wIntroRise;
}

void r4wIntroOpen(GM_OBJ_WORK* body) {
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  if (!gmBossFinalLidStep(body, 1)) return;
  gsSndPlayCue(nullptr, "FinalBoss01", 0);
  gmBossFinalSetFightFlags(body, kFfRoared);
  b->timer = kR4wPause;
  b->step = r4wIntroPause;
}

void r4wIntroWaitBoarder(GM_OBJ_WORK* body) {
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  GM_OBJ_WORK* s = gmBossFinalStageOf(body);
  // Setting kFfIntroCam makes this test fail from the next step on, so the camera is shifted once
  // and not again while the body waits for kBfBoarded.
  if (s && (gmBossFinalStage(s)->fightFlags & (kFfBoarded | kFfIntroCam)) == kFfBoarded) {
    gmBossFinalStage(s)->fightFlags |= kFfIntroCam;
    gmBossFinalCamOffsetSide(s);
  }
  gmBossFinalLidStep(body, 0);
  if (!(b->flags & kBfBoarded)) return;
  b->flags &= ~kBfBoarded;
  gmBossFinalFeetSnapB(body);
  b->step = r4wIntroOpen;
}

void r4wIntroLand(GM_OBJ_WORK* body) {
  if (!(body->moveFlags & kGmMoveGround)) return;
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  // The floor's height is kept before the body sinks, since r4wIntroRise stops there. Gravity and
  // map collision are switched off so that the body can hang 104 below the floor.
  b->groundY = body->pos.y;
  body->moveFlags = (body->moveFlags & ~kGmMoveGravity) | kGmMoveNoMap;
  r4wStill(body);
  body->pos.y += kR4wSink;
  gmBossFinalPropSpawn(body);
  gmBossFinalSetFightFlags(body, kFfAtStart);
  if (GM_OBJ_WORK* s = gmBossFinalStageOf(body)) gmBossFinalStage(s)->playerTargetX = body->pos.x - kR4wTargetBack;
  gmBossFinalLidOn(body);
  gmBossFinalLidInit(body);
  b->step = r4wIntroWaitBoarder;
}

void r4wIntroEnter(GM_OBJ_WORK* body) {
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  gmBossFinalSetMotion(0, body, 1);
  body->speed.y = body->fallSpeedMax;
  body->dispFlags |= kGmDispMirrorX;
  body->angle[1] = kR4wFacingLeft;
  b->flags |= kBfNoTarget;
  body->pos.z = gmDepthLayer(kR4wIntroDepth) - kR4wIntroDepthNear;
  body->moveFlags = (body->moveFlags & ~kGmMoveNoMap) | kGmMoveGravity;
  gmBossFinalSetHitLayout(body, 2);
  if (GM_OBJ_WORK* figure = gmEvtSpawnObj(kBoarderType, body->pos.x, body->pos.y, 0, nullptr, 0))
    figure->parent = gmObjHandle(body);
  b->step = r4wIntroLand;
}

// Puts back what the intro changed, whichever of its steps was running: camera side, lid, hit
// layout, depth, targeting and collision.
void r4wIntroLeave(GM_OBJ_WORK* body) {
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  if (GM_OBJ_WORK* s = gmBossFinalStageOf(body)) gmBossFinalCamOffsetSideRestore(s);
  gmBossFinalLidOff(body);
  gmBossFinalStandingLayout(body);
  body->pos.z = gmDepthLayer(kR4wBodyDepth);
  b->flags &= ~kBfNoTarget;
  body->moveFlags = (body->moveFlags & ~kGmMoveNoMap) | kGmMoveGravity;
}

// --- stride ---

void r4wPoses(GM_OBJ_WORK* body) {
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  // The run and arm strike bits end together with the pose, on the step that reports it finished.
  if ((b->flags & kBfPoseRun) && gmBossFinalPoseStep(body)) {
    b->flags &= ~(kBfPoseRun | kBfArmStrike);
    gmBossFinalPoseOff(body);
    b->poseSteps = 0;
  }
}

// Waits for the blend and then for a pose still running before the next action is chosen.
void r4wStrideBlend(GM_OBJ_WORK* body) {
  r4wPoses(body);
  if (r4wBlending(body)) {
    gmBossFinalPlantStep(body);
  } else if (!(gmBossFinalBody(body)->flags & kBfPoseRun)) {
    gmBossFinalNextAction1(body);
  }
}

void r4wStrideStop(GM_OBJ_WORK* body, int32_t foot) {
  gmBossFinalPlantStart(body, 3, foot);
  gmBossFinalBody(body)->step = r4wStrideBlend;
}

void r4wStrideStep(GM_OBJ_WORK* body) {
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  r4wPoses(body);
  gmBossFinalFootstep(body);
  const int last = gmBossFinalFollowBand(body);
  gmBossFinalFollowFoot(body);
  // A running pose holds back the end of the stride. The stop test goes on meanwhile and can still
  // lead to r4wStrideBlend, which waits for the pose as well.
  if (last && gmBossFinalMotionEnded(body) && !(b->flags & kBfPoseRun)) {
    gmBossFinalNextAction1(body);
    return;
  }
  int32_t foot = 0;
  if (gmBossFinalStopTest(body, &foot)) {
    r4wStrideStop(body, foot);
  } else if (b->flags & kBfHitAgain) {
    // Cleared as it is used, so one setting of the bit starts one pose; a step that stops the
    // stride leaves it for r4wStrideLeave to clear.
    b->flags &= ~kBfHitAgain;
    gmBossFinalPoseStart(body);
  }
}

void r4wStrideEnter(GM_OBJ_WORK* body) {
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  gmBossFinalSetMotion(2, body, 1);
  b->followFoot = -1;
  gmBossFinalFollowSet(body, 1);
  b->stopBand = b->stepBand = -1;
  b->stopSeen = 0;
  gmBossFinalStandingLayout(body);
  body->moveFlags = (body->moveFlags & ~0x400u) | 0x80000u;
  b->step = r4wStrideStep;
  // Has to come after the step is set, because r4wStrideStop puts its own in place: the stride
  // then stops before its first step has run.
  if (gmBossFinalBehind(body)) r4wStrideStop(body, 1);
}

void r4wStrideLeave(GM_OBJ_WORK* body) {
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  b->flags &= ~(kBfHitAgain | kBfArmStrike | kBfHitOnce | kBfPoseRun);
  b->compOn = 0;
  b->recentHit = 0;
  gmBossFinalPoseOff(body);
  b->poseSteps = 0;
  body->moveFlags = (body->moveFlags & ~0x80000u) | 0x400u;
  gmBossFinalStandingLayout(body);
}

// --- walk ---

bool r4wBack(const GM_BOSS_FINAL_WORK* b) { return b->state == 4; }

// Forwards is positive x, or negative when mirrored; state 4 turns that round at three quarters of
// the speed. A mirrored body walking backwards at 10 gets -10 * -0.75 = 7.5.
void r4wSpeedX(GM_OBJ_WORK* body, float v) {
  if (body->dispFlags & kGmDispMirrorX) v = -v;
  if (r4wBack(gmBossFinalBody(body))) v *= kR4wBackwards;
  body->speed.x = v;
}

void r4wBox(GM_HIT_BOX& box, bool on) {
  box.flags = on ? ((box.flags | kGmHitActive) & ~kGmHitDisabled) : ((box.flags | kGmHitDisabled) & ~kGmHitActive);
}

// Box 1 of the group under the lifted foot is on.
void r4wFootBoxes(GM_BOSS_FINAL_WORK* b, int32_t onGroup) {
  r4wBox(b->group[onGroup][1], true);
  r4wBox(b->group[1 - onGroup][1], false);
}

// Chooses the next action when the blend is over or the 20 steps set by r4wWalkSettle are up,
// whichever comes first.
void r4wWalkEnd(GM_OBJ_WORK* body) {
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  gmBossFinalThump(body);
  if (b->timer > 0) --b->timer;
  if (r4wBlending(body) && b->timer > 0) {
    gmBossFinalPlantStep(body);
    return;
  }
  gmBossFinalNextAction2(body);
}

void r4wWalkSettle(GM_OBJ_WORK* body, int32_t foot) {
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  gmBossFinalPlantStart(body, 20, foot);
  b->timer = kR4wSettle;
  b->step = r4wWalkEnd;
}

void r4wWalkLift(GM_OBJ_WORK* body);

void r4wWalkStop(GM_OBJ_WORK* body) {
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  gmBossFinalThump(body);
  if (b->timer > 0) --b->timer;
  // Passes on the foot of the last hop once the motion has blended in or 10 steps are up.
  if (!r4wBlending(body) || b->timer == 0) r4wWalkSettle(body, b->hopFoot == 1 ? 1 : 0);
}

// Swaps feet and starts the next hop. A hop runs three motions in order, for lift, air and
// landing: foot 1 uses 5, 6, 7 forwards and 12, 13, 14 backwards, foot 0 uses 8, 9, 10 and 15, 16,
// 17.
void r4wWalkNext(GM_OBJ_WORK* body) {
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  gmBossFinalThump(body);
  if (!gmBossFinalMotionEnded(body)) return;
  if (b->hopFoot == 1) {
    b->hopFoot = 0;
    gmBossFinalSetMotion(r4wBack(b) ? 15 : 8, body, 0);
    r4wFootBoxes(b, 0);
  } else {
    b->hopFoot = 1;
    gmBossFinalSetMotion(r4wBack(b) ? 12 : 5, body, 0);
    r4wFootBoxes(b, 1);
  }
  r4wSpeedX(body, kR4wWalkSpeed);
  b->step = r4wWalkLift;
}

// Touching the floor stops the body, but the landing motion waits for the air motion to end. The
// action timer is tested after that, so a walk whose time has run out still finishes its hop.
void r4wWalkLand(GM_OBJ_WORK* body) {
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  if (!(body->moveFlags & kGmMoveGround)) return;
  r4wStill(body);
  if (!gmBossFinalMotionEnded(body)) return;
  b->thumpFoot = b->hopFoot;
  b->thumpDelay = 6;
  b->thumpCount = 1;
  const int32_t rows[2][2] = {{10, 7}, {17, 14}};  // [backwards][hop foot]
  gmBossFinalSetMotion(rows[r4wBack(b)][b->hopFoot & 1], body, 0);
  if (b->actionTimer == 0) {
    b->timer = kR4wStopWait;
    b->step = r4wWalkStop;
  } else {
    b->step = r4wWalkNext;
  }
}

void r4wWalkLift(GM_OBJ_WORK* body) {
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  if (!gmBossIsMotionNearEnd(body, kR4wLiftAt)) return;
  const int32_t rows[2][2] = {{9, 6}, {16, 13}};  // [backwards][hop foot]
  gmBossFinalSetMotion(rows[r4wBack(b)][b->hopFoot & 1], body, 0);
  r4wSpeedX(body, kR4wHopSpeed);
  body->speed.y = kR4wHopRise;
  // The ground bit must go before r4wWalkLand runs, which takes it for the touchdown and would
  // otherwise halt the hop at its start.
  body->moveFlags = (body->moveFlags & ~kGmMoveGround) | 0x90u;
  b->step = r4wWalkLand;
}

// Planting lasts as long as the blend does; the first hop starts when the lead-in motion ends, on
// foot 1 as set by r4wWalkEnter.
void r4wWalkStart(GM_OBJ_WORK* body) {
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  if (r4wBlending(body)) {
    gmBossFinalPlantStep(body);
  } else {
    b->compOn = 0;
  }
  if (!gmBossFinalMotionEnded(body)) return;
  b->compOn = 0;
  r4wSpeedX(body, kR4wWalkSpeed);
  gmBossFinalSetMotion(r4wBack(b) ? 12 : 5, body, 0);
  r4wFootBoxes(b, 1);
  b->step = r4wWalkLift;
}

void r4wWalkEnter(GM_OBJ_WORK* body) {
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  if (gmBossFinalInRecall(body)) b->flags |= kBfTurretHold;
  gmBossFinalStandingLayout(body);
  // With no action time left there is no hop, just the settling blend, and the walk's move flags
  // are not set.
  if (b->actionTimer == 0) {
    r4wWalkSettle(body, 0);
    return;
  }
  // After the change into phase two, motion 45 leads in without planted feet; otherwise motion 4,
  // or 11 for backwards, starts with them planted.
  if (b->prevState == 10) {
    gmBossFinalSetMotion(45, body, 0);
    b->compOn = 0;
  } else {
    gmBossFinalPlantStart(body, r4wBack(b) ? 11 : 4, 0);
  }
  body->moveFlags = (body->moveFlags & ~0x400u) | 0x80000u;
  b->hopFoot = 1;
  b->step = r4wWalkStart;
}

void r4wWalkLeave(GM_OBJ_WORK* body) {
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  b->flags &= ~kBfTurretHold;
  // Takes back 0x80000 from r4wWalkEnter and 0x10 from r4wWalkLift.
  body->moveFlags = (body->moveFlags & ~0x80010u) | 0x400u;
  b->compOn = 0;
  gmBossFinalStandingLayout(body);
}

}  // namespace

// Shakes the camera on one call in four, as the counter runs down from 3 in between. The strength
// follows half a sine wave over the rise: next to 0 at 104 below the floor, 2 at 52 below, and
// back to 0 at floor height.
void gmBossFinalRiseShake(GM_OBJ_WORK* body) {
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  if (b->riseShake > 0) {
    --b->riseShake;
    return;
  }
  b->riseShake = kR4wRiseShakeGap;
  const float t = (body->pos.y - b->groundY) / kR4wSink;
  gmCameraShake(kR4wRiseShake * qxSinAngle(QX_ANGLE(t * float(kQxAngleHalf))), 0.0f, 0.0f, 0);
}

void gmBossFinalIntroEnter(GM_OBJ_WORK* body) { r4wIntroEnter(body); }
void gmBossFinalIntroLeave(GM_OBJ_WORK* body) { r4wIntroLeave(body); }
void gmBossFinalStrideEnter(GM_OBJ_WORK* body) { r4wStrideEnter(body); }
void gmBossFinalStrideLeave(GM_OBJ_WORK* body) { r4wStrideLeave(body); }
void gmBossFinalWalkEnter(GM_OBJ_WORK* body) { r4wWalkEnter(body); }
void gmBossFinalWalkLeave(GM_OBJ_WORK* body) { r4wWalkLeave(body); }

}  // namespace gm::row4
