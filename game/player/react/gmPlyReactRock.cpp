// The rolling rock's push and surf, the pulley and the still hold.
#include <cmath>

#include "game/manager/play/gmGameCamera.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmObjHandle.h"
#include "game/objects/gmStageObj.h"
#include "game/player/moves/gmPlyAir.h"
#include "game/player/base/gmPlyHooks.h"
#include "game/player/base/gmPlyInput.h"
#include "game/player/base/gmPlyRestart.h"
#include "game/player/base/gmPlyMotion.h"
#include "game/player/react/gmPlyReact.h"
#include "game/player/react/gmPlyReactCarry.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyStates_local.h"
#include "graphics/qxMath.h"

namespace {

// Lets the player push a rolling rock, balance on top of it, hang from a pulley or be held still
// by an object. The push runs through a chain of stateFunc values: push, wait, hop and landing. On
// the rock, the player's groundSpeed is not a walking speed but his lean, which the balance
// compares with the rock's own groundSpeed. The entry functions ignore an object that is already
// the holder, and the per-frame functions look the holder up again each time because it may be
// gone.
constexpr int32_t kRockPushFrames = 45;
constexpr int32_t kRockSwayAt = 15;
constexpr int32_t kRockWaitFrames = 30;
constexpr float kRockRadius = 56.0f;
constexpr float kRockLeanStep = 0.09375f;
constexpr float kRockThrowDiff = 3.0f;
constexpr float kPulleyDrop = 40.0f;

bool rockHeldBy(const GM_PLY_WORK* p, const GM_OBJ_WORK* o) { return o && gmObjGet(p->holder) == o; }

bool rockIsBig(GM_OBJ_WORK* h) {
  // Kind and size are both checked before the work is read as a stage object, since a smaller work
  // would be read past its end.
  if (h->kind != 3 || h->workSize < sizeof(GM_STAGE_OBJ_WORK)) return false;
  const GM_EVT_REC* rec = gmStageObj(h)->rec;
  return rec && rec->type == kGmPlyBigRockType;
}

bool rockMotionEnded(const GM_PLY_WORK* p) { return (p->obj.dispFlags & kGmDispEnded) != 0; }

// Off the rock (or the rock gone): back on the ground in state 0.
void rockLandBack(GM_PLY_WORK* p) {
  gmPlyLand(p, 0);
  gmPlyToStateZero(p);
}

void rockLandWait(GM_PLY_WORK* p) {
  if (gmPlyOnGround(p)) rockLandBack(p);
}

void rockHop(GM_PLY_WORK* p) {
  const GM_OBJ_WORK* h = gmObjGet(p->holder);
  if (!h) {
    rockLandBack(p);
    return;
  }
  // The hop goes toward the rock: a player to its right gets -3.125, otherwise 3.125, with -6
  // upward.
  gmPlyLaunch(p, p->obj.pos.x > h->pos.x ? -3.125f : 3.125f, -6.0f, 1);
  // Set after gmPlyLaunch, so the landing check is what runs next.
  p->stateFunc = rockLandWait;
}

void rockWait(GM_PLY_WORK* p) {
  const GM_OBJ_WORK* h = gmObjGet(p->holder);
  if (!h) {
    rockLandBack(p);
    return;
  }
  gmPlyKeepNearHolder(p, h);
  int32_t& timer = gmPlyTimer(p).i;
  // Starting from 30, the hop comes on the 30th call.
  if (--timer > 0) return;
  timer = 0;
  rockHop(p);
}

// Off balance or the rock stopped: the camera back to its rest.
void rockCameraBack(GM_PLY_WORK* p) {
  p->cameraShift[0] = p->cameraShift[1] = 0;
  gmCameraResetOffset();
}

void rockLoopAt(GM_PLY_WORK* p, int32_t motion, float speed) {
  // Called every frame by the balance, so the loop starts only when the motion changes. Otherwise
  // it would begin again each frame.
  if (p->motion != motion) gmPlyReactLoop(p, motion);
  gmPlyReactPlaySpeed(p, speed);
}

}  // namespace

void gmPlyRockPush(GM_PLY_WORK* p, GM_OBJ_WORK* rock) {
  if (!rock || rockHeldBy(p, rock)) return;
  GM_OBJ_WORK& o = p->obj;
  gmPlySwitchState(p, 102);
  gmPlyStateExit(p);
  p->holder = gmObjHandle(rock);
  p->stateFunc = gmPlyRockPushMain;
  gmPlySetMotion(p, 17);
  // Motion 17 has to play once and end, because its end is what brings in the looping motion 18.
  o.dispFlags &= ~kGmDispLoop;
  o.groundSpeed = 0.0f;
  o.speed = GM_VEC3{0.0f, 0.0f, 0.0f};
  o.accel = GM_VEC3{0.0f, 0.0f, 0.0f};
  gmPlyReactFace(p, !(rock->pos.x > o.pos.x));
  gmPlyTimer(p).i = kRockPushFrames;
}

void gmPlyRockPushMain(GM_PLY_WORK* p) {
  GM_OBJ_WORK* h = gmObjGet(p->holder);
  if (!h) {
    rockLandBack(p);
    return;
  }
  int32_t& timer = gmPlyTimer(p).i;
  // Counted before the motion check, so the frame that swaps motion 17 for 18 still counts toward
  // the 45.
  --timer;
  gmPlyKeepNearHolder(p, h);
  if (p->motion == 17 && rockMotionEnded(p)) {
    gmPlyReactLoop(p, 18);
    return;
  }
  // Reached on the 30th of the 45 frames, so a big rock sways 15 frames before it is set rolling.
  if (timer == kRockSwayAt && rockIsBig(h)) gmPlyHookBigRockSway(h);
  if (timer > 0) return;
  p->stateFunc = rockWait;
  p->obj.speed.x = 0.0f;
  // The same timer now counts the wait before the hop.
  timer = kRockWaitFrames;
  if (rockIsBig(h)) gmPlyHookBigRockRoll(h);
}

void gmPlyRockRide(GM_PLY_WORK* p, GM_OBJ_WORK* rock) {
  if (!rock || rockHeldBy(p, rock)) return;
  GM_OBJ_WORK& o = p->obj;
  gmPlySwitchState(p, 103);
  gmPlyAttachToHolder(p, rock, 0.0f, 0.0f, 0.0f);
  p->holder = gmObjHandle(rock);
  if (GM_CARRY* c = gmPlyHolderCarry(rock)) c->radius = kRockRadius;
  p->status |= kGmPlyStFollowRadius | kGmPlyStFollowAngles;
  o.moveFlags |= kGmMoveNoMap;
  // y grows downward, so here the rock is above the player and cannot be ridden. The release
  // function replaces the one state 16 set up.
  if (rock->pos.y < o.pos.y) {
    gmPlyChangeState(p, 16);
    p->stateFunc = gmPlyRockRelease;
  } else {
    p->stateFunc = gmPlyRockBalance;
    p->cameraShift[0] = 0;
    p->cameraShift[1] = -48;
    gmCameraSetOffset(10.0f, 30.0f, 0.0f);
  }
  gmPlyReactLoop(p, 125);
  p->action |= kGmPlyAcCarried;
  // The starting lean is the rock's speed plus up to 3 for the place on the rock. Standing 28 to
  // the left of its centre adds 1.5, and 56, the full radius, adds 3, which is exactly the
  // difference that throws the player off.
  o.groundSpeed = (rock->pos.x - o.pos.x) / kRockRadius * 3.0f + rock->groundSpeed;
  gmPlyReactFace(p, !(rock->groundSpeed > 0.0f));
}

void gmPlyRockBalance(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  GM_OBJ_WORK* h = gmObjGet(p->holder);
  if (!h || h->groundSpeed == 0.0f) {
    p->stateFunc = gmPlyRockRelease;
    rockCameraBack(p);
    return;
  }
  const float rock = h->groundSpeed;
  const float sign = rock > 0.0f ? 1.0f : -1.0f;
  // With no stick the target lies 8 against the roll, so the player has to work to stay on. On a
  // rock rolling right, a strength of -16383 turns the target into 15 - 8 = 7.
  const float target = -15.0f * static_cast<float>(gmPlyStickStrength(p)) / 16383.0f - 8.0f * sign;
  float& lean = o.groundSpeed;
  if (lean < target) {
    // The lean moves at most 0.09375 a frame and stops at the target. From a difference of 0 on a
    // rock of steady speed, 32 frames without the stick reach the limit of 3.
    lean = std::fmin(lean + kRockLeanStep, target);
  } else if (lean > target) {
    lean = std::fmax(lean - kRockLeanStep, target);
  }
  const float diff = rock - lean;
  if (std::fabs(diff) >= kRockThrowDiff) {
    gmPlyChangeState(p, 16);
    gmPlyLaunch(p, diff < 0.0f ? -4.0f : 4.0f, 3.0f, 1);
    rockCameraBack(p);
    return;
  }
  // Both tests are mirrored by the rolling direction. Lagging behind the rock shows from 0.6875,
  // running ahead of it only from 1.125, and between them the normal loop plays.
  if ((rock > 0.0f && diff > 0.6875f) || (rock < 0.0f && diff < -0.6875f)) {
    rockLoopAt(p, 127, 1.5f);
  } else if ((rock > 0.0f && diff < -1.125f) || (rock < 0.0f && diff > 1.125f)) {
    rockLoopAt(p, 126, 1.5f);
  } else {
    rockLoopAt(p, 125, 1.0f);
  }
  // Kept as the product in this order, truncated toward zero.
  if (GM_CARRY* c = gmPlyHolderCarry(h)) c->angle[2] = static_cast<uint16_t>(static_cast<int32_t>(diff * 4096.0f * 0.8f));
  // Called after the carry angle is written, so the player is placed with this frame's tilt. A
  // difference of 1 gives 3276, about 18 degrees.
  gmPlyFollowHolder(p);
}

void gmPlyRockRelease(GM_PLY_WORK* p) { gmPlyLaunch(p, p->obj.speed.x, p->obj.speed.y, 1); }

void gmPlyPulleyHang(GM_PLY_WORK* p, GM_OBJ_WORK* pulley) {
  if (!pulley || rockHeldBy(p, pulley)) return;
  GM_OBJ_WORK& o = p->obj;
  gmPlySwitchState(p, 104);
  // The pulley takes over the player's horizontal speed, so this must be read before he is
  // attached. In the air that is speed.x. On the ground it is the part along x: 6 on a 60 degree
  // slope gives 3.
  pulley->speed.x = (o.moveFlags & 0x10u) ? o.speed.x : qxCosAngle(o.angle[2]) * o.groundSpeed;
  pulley->moveFlags &= ~kGmMoveGroundSpeed;
  gmPlyAttachToHolder(p, pulley, 0.0f, kPulleyDrop, 0.0f);
  if (GM_CARRY* c = gmPlyHolderCarry(pulley)) {
    c->offset[0] = 0.0f;
    c->offset[1] = kPulleyDrop;
    c->offset[2] = 0.0f;
    // Negative because the player hangs below the pulley, while the rider on top of the rock has a
    // positive radius.
    c->radius = -kPulleyDrop;
  }
  p->status |= kGmPlyStFollowRadius | kGmPlyStFollowAngles;
  p->action |= kGmPlyAcCarried;
  o.moveFlags = (o.moveFlags & ~(kGmMoveGround | 0x10u)) | kGmMoveNoMap;
  gmPlySetMotion(p, 132);
  o.pos = GM_VEC3{pulley->pos.x, pulley->pos.y + kPulleyDrop, pulley->pos.z};
}

void gmPlyHoldStill(GM_PLY_WORK* p, GM_OBJ_WORK* object) {
  if (!object || rockHeldBy(p, object)) return;
  gmPlySwitchState(p, 107);
  gmPlyStateExit(p);
  p->obj.moveFlags &= ~(kGmMoveGround | kGmMoveGroundSpeed | kGmMoveGravity);
  p->holder = gmObjHandle(object);
  // Nothing runs per frame, so the hold lasts until other code changes the state.
  p->stateFunc = nullptr;
  gmPlyReactLoop(p, 129);
  p->action |= kGmPlyAcCarried;
}
