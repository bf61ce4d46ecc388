// Row 4's two attacks: the jump (states 5 and 6) out of the top of the view,
// four seconds of aim behind a quickening beep and the drop where the lead
// stood 20 frames before; and the throw (states 8 and 9) of both arms, one
// after the other, waiting for each to come back.
#include <cstdint>

#include "framework/gsSnd.h"
#include "framework/kyRand.h"
#include "game/bosses/row4/gmBossRow4.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmMapColl.h"
#include "game/objects/gmModel.h"
#include "game/objects/gmObjWork.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"

namespace gm::row4 {

namespace {

constexpr int32_t kR4jCrouch = 30;
constexpr float kR4jDustClear = 128.0f;
constexpr float kR4jAboveTop = 8.0f;
constexpr int32_t kR4jAim = 240;
// The trail is fed while the timer runs from 240 down to 10, which is 231 frames. The last nine
// add nothing, so the target is settled before the drop.
constexpr int32_t kR4jTrailStop = 9;
constexpr float kR4jWarnStart = 60.0f;
constexpr float kR4jEdge = 32.0f;
constexpr float kR4jFaceReach = 96.0f;
constexpr float kR4jFallSpeed = 3.0f;
constexpr float kR4jFallAccel = 0.1f;
constexpr uint16_t kR4jRumble = 0x4000;
constexpr float kR4jRumbleFrames = 30.0f;
// The shortest gap between two beeps, in frames.
constexpr int32_t kR4jWarnFloor = 10;
constexpr float kR4jLaunchFrame = 10.0f;
constexpr float kR4jQuickWind = 0.2f;

// States 6 and 9 are the second-phase forms of the jump and the throw. The steps are shared, and
// this test picks the arm flight and the next action.
bool r4jPhaseTwo(const GM_BOSS_FINAL_WORK* b) { return b->state == 6 || b->state == 9; }

void r4jStill(GM_OBJ_WORK* body) {
  body->speed = GM_VEC3{};
  body->accel = GM_VEC3{};
}

void r4jNext(GM_OBJ_WORK* body) {
  if (r4jPhaseTwo(gmBossFinalBody(body))) {
    gmBossFinalNextAction2(body);
  } else {
    gmBossFinalNextAction1(body);
  }
}

// --- jump ---

void r4jJumpEnd(GM_OBJ_WORK* body) {
  if (gmBossFinalMotionEnded(body)) r4jNext(body);
}

void r4jJumpLand(GM_OBJ_WORK* body) {
  if (!gmBossFinalLanded(body)) return;
  gsSndPlayCue(nullptr, "FinalBoss06", 0);
  gmBossFinalRumble(kR4jRumbleFrames, kR4jRumble, kR4jRumble);
  // One of the two bits that gmBossFinalLaunchUp set with 0x110. r4jJumpLeave clears both once
  // more.
  body->moveFlags &= ~0x10u;
  gmBossFinalSetMotion(25, body, 0);
  gmBossFinalStandingLayout(body);
  gmBossFinalShockwave(body);
  gmCameraShake(0.0f, 8.0f, 0.0f, 0);
  gmBossFinalBody(body)->step = r4jJumpEnd;
}

void r4jJumpAim(GM_OBJ_WORK* body) {
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  if (b->timer > kR4jTrailStop) gmBossFinalTrailPush(body);
  gmBossFinalWarnStep(body);
  // After the count runs out the drop is set up in the same call, so nothing below this runs
  // twice.
  if (b->timer > 0) --b->timer;
  if (b->timer != 0) return;
  b->flags &= ~kBfAiming;
  // Starts from the body's own position, so x stays usable if the read leaves it untouched.
  GM_VEC3 at = body->pos;
  gmBossFinalTrailRead(body, &at);
  // Clamped before the facing is chosen, because gmBossFinalFaceChoice compares this final x with
  // the view edges and the lead.
  body->pos.x = gmBossFinalClampX(at.x);
  gmBossFinalSetMotion(24, body, 0);
  gmBossFinalSetFacing(body, gmBossFinalFaceChoice(body->pos.x));
  // Clears what is left in all axes first; the two lines below then set the fall alone. The other
  // order would wipe it out.
  r4jStill(body);
  body->speed.y = kR4jFallSpeed;
  body->accel.y = kR4jFallAccel;
  gmBossFinalSetHitLayout(body, (gmBossFinalFightFlags(body) & kFfPhaseTwo) ? 4 : 3);
  b->step = r4jJumpLand;
}

void r4jJumpRise(GM_OBJ_WORK* body) {
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  // With the ground line at 600, the landing dust ends once the body is at 472 or higher. The jump
  // dust goes on until the body has left the view.
  if (body->pos.y <= b->groundY - kR4jDustClear) b->flags &= ~kBfLandDust;
  if (!gmBossFinalAboveScreen(body)) return;
  b->flags &= ~(kBfJumpDust | kBfLandDust);
  gmBossFinalTargetMark(body);
  b->flags |= kBfAiming;
  // The trail has to be started before r4jJumpAim pushes to it and reads from it.
  gmBossFinalTrailInit(body);
  b->timer = kR4jAim;
  gmBossFinalWarnStart(body, kR4jWarnStart);
  b->step = r4jJumpAim;
}

void r4jJumpTakeOff(GM_OBJ_WORK* body) {
  if (!gmBossFinalMotionEnded(body)) return;
  gmBossFinalSetMotion(23, body, 0);
  gmBossFinalLaunchUp(body);
  gmBossFinalBody(body)->step = r4jJumpRise;
}

void r4jJumpCrouch(GM_OBJ_WORK* body) {
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  // A timer of 30 returns 29 times and goes on at the 30th call. A timer of 0 goes on at once.
  if (b->timer > 0 && --b->timer > 0) return;
  gmBossFinalSetMotion(22, body, 0);
  b->step = r4jJumpTakeOff;
}

void r4jJumpEnter(GM_OBJ_WORK* body) {
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  if (gmBossFinalInRecall(body)) b->flags |= kBfTurretHold;
  gmBossFinalSetMotion(21, body, 0);
  b->timer = kR4jCrouch;
  gmBossFinalStandingLayout(body);
  b->flags |= kBfJumpDust;
  gmBossFinalDustA(body);
  b->flags |= kBfLandDust;
  gmBossFinalDustB(body);
  b->step = r4jJumpCrouch;
}

void r4jJumpLeave(GM_OBJ_WORK* body) {
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  // Undoes what the steps may have left on: dust, turret hold, the launch bits 0x110 and the
  // missing gravity. It does not ask which step was reached.
  b->flags &= ~(kBfJumpDust | kBfLandDust | kBfTurretHold);
  body->moveFlags = (body->moveFlags & ~0x110u) | kGmMoveGravity;
  gmBossFinalStandingLayout(body);
}

// --- throw ---

bool r4jPassed(const GM_OBJ_WORK* body) { return body->model && body->model->motionFrame[0] > kR4jLaunchFrame; }

// A thrown arm of the side: a further arm object, while the attached one
// hides; its flight is its own.
void r4jThrowArm(GM_OBJ_WORK* body, int32_t side) {
  // The arm is made here but waits for its launch bit, which r4jThrowSignal0 or r4jThrowSignal1
  // sets later in the motion.
  GM_OBJ_WORK* arm = gmBossFinalArmSpawn(body, side);
  if (r4jPhaseTwo(gmBossFinalBody(body))) {
    gmBossFinalArmThrow2(arm);
  } else {
    gmBossFinalArmThrow1(arm);
  }
}

void r4jThrowEnd(GM_OBJ_WORK* body) {
  gmBossFinalBody(body)->flags |= kBfTurretHold;
  if (gmBossFinalMotionEnded(body)) r4jNext(body);
}

void r4jThrowRecall1(GM_OBJ_WORK* body) {
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  // The body holds here until arm 1 reports back. Both of its bits are cleared together, so the
  // next throw starts clean.
  if (!(b->flags & kBfArm1Back)) return;
  b->flags &= ~(kBfArm1Back | kBfArm1Thrown);
  gmBossFinalSetMotion(35, body, 0);
  b->step = r4jThrowEnd;
}

void r4jThrowSignal1(GM_OBJ_WORK* body) {
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  if (!r4jPassed(body)) return;
  // Past frame 10 of the throwing motion the arm is released, and the turret hold is lifted while
  // it is away.
  b->flags = (b->flags & ~kBfTurretHold) | kBfLaunchArm1;
  b->step = r4jThrowRecall1;
}

void r4jThrowRecall0(GM_OBJ_WORK* body) {
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  // Arm 1 is made as soon as arm 0 is back or the throwing motion has ended, whichever comes
  // first. kBfArm1Thrown keeps it to one arm, as this step may run for many frames after that.
  // Only the return of arm 0 leads on to the next step.
  const bool back = (b->flags & kBfArm0Back) != 0;
  if (back) {
    b->flags = (b->flags & ~(kBfArm0Back | kBfArm0Thrown)) | kBfTurretHold;
    gmBossFinalSetMotion(34, body, 0);
  }
  // With arm 0 back, motion 34 has just been set, so the end of the motion is not asked for.
  if ((back || gmBossFinalMotionEnded(body)) && !(b->flags & kBfArm1Thrown)) {
    b->flags |= kBfArm1Thrown;
    r4jThrowArm(body, 1);
  }
  if (back) b->step = r4jThrowSignal1;
}

void r4jThrowSignal0(GM_OBJ_WORK* body) {
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  if (!r4jPassed(body)) return;
  b->flags = (b->flags & ~kBfTurretHold) | kBfLaunchArm0;
  b->step = r4jThrowRecall0;
}

void r4jThrowWind(GM_OBJ_WORK* body) {
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  if (b->timer > 0 && --b->timer > 0) return;
  gmBossFinalSetMotion(33, body, 0);
  b->step = r4jThrowSignal0;
}

void r4jThrowFirst(GM_OBJ_WORK* body) {
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  if (!gmBossFinalMotionEnded(body)) return;
  b->flags |= kBfArm0Thrown;
  r4jThrowArm(body, 0);
  // One throw in five winds up fast: draws up to 6553 of 32768 give 10 frames, the others 60.
  b->timer = float(kyRand()) / 32768.0f < kR4jQuickWind ? 10 : 60;
  b->step = r4jThrowWind;
}

void r4jThrowEnter(GM_OBJ_WORK* body) {
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  if (gmBossFinalInRecall(body)) b->flags |= kBfTurretHold;
  gmBossFinalSetMotion(32, body, 0);
  gmBossFinalStandingLayout(body);
  b->step = r4jThrowFirst;
}

void r4jThrowLeave(GM_OBJ_WORK* body) {
  // The launch bits are set by the two signal steps and cleared only here, so skipping this would
  // let the next pair of arms go too early.
  gmBossFinalBody(body)->flags &= ~(kBfRecallArms | kBfLaunchArm0 | kBfLaunchArm1 | kBfTurretHold | kBfArm1Thrown |
                                    kBfArm0Thrown);
  gmBossFinalStandingLayout(body);
}

}  // namespace

// Lists the recall steps in the order they run, for code that cannot see the functions themselves.
const GM_OBJ_FUNC gmBossFinalRecallSteps[3] = {r4jThrowRecall0, r4jThrowRecall1, r4jThrowEnd};

// The first beep sounds at once, and the next comes after a full interval. gmBossFinalWarnStep
// must then run once a frame.
void gmBossFinalWarnStart(GM_OBJ_WORK* body, float interval) {
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  b->warnInterval = interval;
  b->warnDelay = int32_t(interval);
  b->warnOn = 1;
  GM_OBJ_WORK* s = gmBossFinalStageOf(body);
  gsSndPlayCue(nullptr, (s && gmBossFinalStage(s)->finalMode == 1) ? "FinalBoss21" : "FinalBoss05", 0);
}

void gmBossFinalWarnStep(GM_OBJ_WORK* body) {
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  GM_OBJ_WORK* s = gmBossFinalStageOf(body);
  const bool final = s && gmBossFinalStage(s)->finalMode == 1;
  const float step = final ? 0.125f : 0.25f;
  // The interval shrinks on every call, not only on a beep. From 60 at a quarter per frame, the
  // gaps are 60, 45, 33 and 25 frames. In final mode it shrinks half as fast, so the second gap is
  // 52.
  if (b->warnInterval > 0.0f) b->warnInterval = b->warnInterval - step > 0.0f ? b->warnInterval - step : 0.0f;
  if (!b->warnOn) return;
  if (b->warnDelay != 0) --b->warnDelay;
  if (b->warnDelay != 0) return;
  const int32_t next = int32_t(b->warnInterval);
  gsSndPlayCue(nullptr, final ? "FinalBoss21" : "FinalBoss05", 0);
  b->warnDelay = next <= kR4jWarnFloor ? kR4jWarnFloor : next;
}

// 1 faces towards larger x and 0 towards smaller. Within 96 of a view edge the body faces inwards,
// wherever the lead is. Elsewhere it faces the lead, and 0 is the answer when there is none.
int32_t gmBossFinalFaceChoice(float x) {
  const GM_MAP_COLL& bounds = gmCameraBounds();
  if (x <= float(bounds.left) + kR4jFaceReach) return 1;
  if (x >= float(bounds.right) - kR4jFaceReach) return 0;
  GM_PLY_WORK* lead = gmPlyOfSlot(0);
  if (!lead) return 0;
  if (x < lead->obj.pos.x) return 1;
  // Standing exactly on the lead's x, the body goes by the lead's mirror bit: an unmirrored lead
  // gives 1.
  if (x == lead->obj.pos.x) return 1 - int32_t(lead->obj.dispFlags & kGmDispMirrorX);
  return 0;
}

void gmBossFinalSetFacing(GM_OBJ_WORK* body, int32_t kind) {
  if (kind == 1 || kind == 2) {
    body->dispFlags &= ~kGmDispMirrorX;
    // Kind 1 is a quarter turn and kind 2 no turn at all. Every other kind takes the branch below,
    // mirrored, with the opposite quarter turn: 0xC001 is -0x3FFF in 16 bits.
    body->angle[1] = kind == 1 ? 0x3FFF : 0;
  } else {
    body->dispFlags |= kGmDispMirrorX;
    body->angle[1] = 0xC001;
  }
}

void gmBossFinalLaunchUp(GM_OBJ_WORK* body) {
  body->speed = GM_VEC3{0.0f, -1.0f, 0.0f};
  // Up is negative y, so the rise gets faster on its way out of the view.
  body->accel = GM_VEC3{0.0f, -0.3f, 0.0f};
  body->moveFlags = (body->moveFlags & ~0x81u) | 0x110u;
}

int gmBossFinalAboveScreen(GM_OBJ_WORK* body) {
  // Not a plain test: when it answers 1, the body has also been stopped. With the view's top at
  // 100 this happens at 92 or higher.
  if (body->pos.y > float(gmCameraBounds().top) - kR4jAboveTop) return 0;
  r4jStill(body);
  return 1;
}

int gmBossFinalLanded(GM_OBJ_WORK* body) {
  // Map collision comes back only once the body is inside the view again, so nothing above the top
  // can catch it. Ground contact then stops the body and restores gravity.
  if (body->pos.y >= float(gmCameraBounds().top)) body->moveFlags &= ~kGmMoveNoMap;
  if (!(body->moveFlags & kGmMoveGround)) return 0;
  r4jStill(body);
  body->moveFlags |= kGmMoveGravity;
  return 1;
}

float gmBossFinalClampX(float x) {
  const GM_MAP_COLL& bounds = gmCameraBounds();
  // Keeps the body 32 inside the view: with the left edge at 0, an x of 20 becomes 32. If the view
  // were too narrow for both margins, the left one would win.
  if (x - kR4jEdge < float(bounds.left)) return float(bounds.left) + kR4jEdge;
  if (x + kR4jEdge > float(bounds.right)) return float(bounds.right) - kR4jEdge;
  return x;
}

void gmBossFinalJumpEnter(GM_OBJ_WORK* body) { r4jJumpEnter(body); }
void gmBossFinalJumpLeave(GM_OBJ_WORK* body) { r4jJumpLeave(body); }
void gmBossFinalThrowEnter(GM_OBJ_WORK* body) { r4jThrowEnter(body); }
void gmBossFinalThrowLeave(GM_OBJ_WORK* body) { r4jThrowLeave(body); }

}  // namespace gm::row4
