// The light ring: the arc up to the ring, the swing with it and the shot out.
#include <cmath>

#include "game/manager/base/gmMain.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmHitBox.h"
#include "game/objects/gmObjHandle.h"
#include "game/player/moves/gmPlyAirStates.h"
#include "game/player/base/gmPlyBoxes.h"
#include "game/player/draw/gmPlyEffObj.h"
#include "game/player/base/gmPlyHooks.h"
#include "game/player/base/gmPlyMotion.h"
#include "game/player/base/gmPlyProbe.h"
#include "game/player/react/gmPlyReact.h"
#include "game/player/react/gmPlyReactPath.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyStates_local.h"
#include "graphics/qxMath.h"
#include "graphics/qxTrig.h"

namespace {

// Takes the player to a light ring, swings with it and fires out of it, in states 145, 146 and
// 147. The entry functions are separate calls, and none of the Main functions here starts the next
// stage. Player and ring talk through the ring's words: the hold sets bit 0 of word[0], and the
// shot reads word[0] as its mode and words 1 and 2 as its velocity. The object and movement flags
// set on the way are given back when the arc, the swing or the shot ends.
constexpr float kRingAbove = 64.0f;     // the arc aims this far above the ring
constexpr float kRingSeat = 16.0f;      // the wait ends this far above it
constexpr int32_t kRingWaitFrames = 20;
constexpr float kRingRadToAngle = 10430.378f;
constexpr uint32_t kRingDispCarried = 0x400000;
constexpr uint32_t kRingModeHeld = 0x200000;
constexpr uint32_t kRingModeBall = 0x100000;
constexpr uint32_t kRingFlightFlag = 0x20;

bool ringPartnerOffline(const GM_PLY_WORK* p) {
  return p->kind == 1 && (!gmIsOnlinePlay() || gmStageNo >= 28);
}

// The frames of the arc: at least 1, also when the ring is straight above
// (the quotient is then 0 / 0) or the quotient is not finite.
int32_t ringFrames(float dx, float vx) {
  // dx and vx share a sign, since vx comes from the angle toward the same point, so the quotient
  // is not negative apart from rounding.
  const float q = dx / vx;
  if (!std::isfinite(q) || q < 1.0f) return 1;
  // This is the largest float below 2 to the 31st. Anything greater would not fit the int32_t, and
  // converting it would be undefined.
  if (q >= 2147483520.0f) return 2147483520;
  return static_cast<int32_t>(q);
}

void ringPoseReset(GM_PLY_WORK* p) { qxMatrixIdentity(&p->poseMatrix); }

}  // namespace

void gmPlyLightRingJump(GM_PLY_WORK* p, GM_OBJ_WORK* ring) {
  if (!ring || (p->status & kGmPlyStCarried)) return;
  GM_OBJ_WORK& o = p->obj;
  const float s = p->kind == 0 ? 2.0f : 6.0f;
  // Done before dx and dy are measured, so the arc is aimed from the corrected position.
  if (ringPartnerOffline(p)) gmPlyClampToView(p);
  gmPlySwitchState(p, 145);
  gmPlyStateExit(p);
  o.flags |= kGmObjDefeated;
  o.moveFlags = (o.moveFlags & ~(kGmMoveGround | kGmMoveGroundSpeed | kGmMoveGravity | kGmMoveNoGroundXY)) | 0x10u |
                kGmMoveNoMap;
  o.rideOn = GM_OBJ_HANDLE{};
  o.word[0].i = o.word[1].i = o.word[2].i = 0;
  const float dx = ring->pos.x - o.pos.x;
  const float dy = (ring->pos.y - kRingAbove) - o.pos.y;
  // Going through int32_t lets a negative angle wrap into the 16-bit turn: straight up is -16384,
  // which becomes 0xC000.
  const uint16_t aim = static_cast<uint16_t>(static_cast<int32_t>(qxAtan2(dy, dx) * kRingRadToAngle));
  const float vx = qxCosAngle(aim) * s;
  const float vy = qxSinAngle(aim) * s;
  const int32_t n = ringFrames(dx, vx);
  // The arc is the straight line plus a vertical speed that runs from about -b to +b, which works
  // because a is twice b. For dx 64, dy 0 and speed 2, n is 32 and the lift 1, so the speed starts
  // at -17, is -16 after the first update and 15 after the last.
  const float a = n > 32 ? 16.0f : 32.0f;
  const float b = n > 32 ? 8.0f : 16.0f;
  p->ringFrames = n;
  p->ringAngle = aim;
  p->ringLift = a / static_cast<float>(n);
  o.speed.x = vx;
  // One lift is taken off in advance because the Main function adds one before the first frame is
  // over.
  o.speed.y = vy - b - p->ringLift;
  o.groundSpeed = 0.0f;
  gmPlyReactLoop(p, 39);
  gmPlyAttachJumpBall(p);
  p->mode &= ~kRingModeBall;
  p->holder = gmObjHandle(ring);
  if (p->kind == 1) {
    const GM_PLY_WORK* other = gmPlyOfSlot(p->slot == 1 ? 0 : 1);
    // The second character takes over the other player's layer bit, so both meet the ring on the
    // same layer.
    if (other) o.flags = (o.flags & ~kGmObjLayer1) | (other->obj.flags & kGmObjLayer1);
  }
  p->stateFunc = gmPlyLightRingJumpMain;
}

void gmPlyLightRingJumpMain(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  int32_t& timer = gmPlyTimer(p).i;
  // Counter 0 is the arc and counter 1 the wait. The same timer serves both, so it is cleared in
  // between.
  if (gmPlyCounter(p) == 0) {
    o.speed.y += p->ringLift;
    if (++timer < p->ringFrames) return;
    o.moveFlags |= kGmMoveGroundSpeed;
    o.flags &= ~kGmObjDefeated;
    o.groundSpeed = 0.0f;
    o.speed.x = 0.0f;
    p->box[kGmPlyBoxTouch].flags |= kGmHitActive;
    // Downward at 4 a frame, the 64 between the aimed point and the ring takes 16 frames, within
    // the 20 of the wait.
    o.speed.y = 4.0f;
    timer = 0;
    gmPlyCounter(p) = 1;
    return;
  }
  if (++timer < kRingWaitFrames) return;
  // If the ring is gone the player stops where he is, and the wait still ends.
  if (const GM_OBJ_WORK* ring = gmObjGet(p->holder)) {
    o.pos.x = ring->pos.x;
    o.pos.y = ring->pos.y - kRingSeat;
  }
  // The state stays 145 with nothing left to run. The other player's hold looks for that state.
  p->stateFunc = nullptr;
  o.groundSpeed = 0.0f;
  o.speed = GM_VEC3{0.0f, 0.0f, 0.0f};
}

void gmPlyLightRingHold(GM_PLY_WORK* p, GM_OBJ_WORK* ring) {
  if (!ring) return;
  GM_OBJ_WORK& o = p->obj;
  gmPlySwitchState(p, 146);
  gmPlySetMotion(p, 44);
  o.pos.x = ring->pos.x;
  o.pos.y = ring->pos.y;
  o.flags |= kGmObjDefeated;
  p->mode |= kRingModeHeld;
  o.groundSpeed = 0.0f;
  o.speed.x = o.speed.y = 0.0f;
  // The mirror flag is cleared first, so the flip below starts from a known facing.
  o.dispFlags = (o.dispFlags & ~kGmDispMirrorX) | kGmDispLoop;
  o.moveFlags = (o.moveFlags & ~kGmMoveGravity) | kGmMoveNoMap;
  o.word[0].i = 0;
  gmPlyTimer(p).i = kRingWaitFrames;
  p->box[kGmPlyBoxBody].resistance = 255;
  p->holder = gmObjHandle(ring);
  if (ring->word[1].i != 0) gmPlyFlipFacing(p);
  p->stateFunc = gmPlyLightRingHoldMain;
}

void gmPlyLightRingHoldMain(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  int32_t& timer = gmPlyTimer(p).i;
  // Any positive timer costs exactly one frame, because it is cleared here and not counted down.
  if (timer > 0) {
    timer = 0;
    return;
  }
  const GM_PLY_WORK* other = gmPlyOtherPlayer(p);
  // The ring gets its signal only when no partner is still on the way: there is none, he is not in
  // state 145, or he is carried or done.
  if (!other || other->state != 145 || (other->status & (kGmPlyStCarried | kGmPlyStActDone))) {
    if (GM_OBJ_WORK* ring = gmObjGet(p->holder)) ring->word[0].u |= 0x1u;
  }
  if (!(p->status & kGmPlyStSuper)) o.angle[2] = 0;
  // While the hook answers true it moves the player, and the previous position is remembered each
  // frame. Once it answers false, the pose, angle and resistance changed for the swing are put
  // back.
  if (gmPlyHookLightRingSwing(p)) {
    p->rememberedPos[0] = o.prevPos.x;
    p->rememberedPos[1] = o.prevPos.y;
    p->rememberedPos[2] = o.prevPos.z;
    return;
  }
  o.dispFlags &= ~kRingDispCarried;
  o.flags &= ~kGmObjDefeated;
  p->reaction[0] = p->reaction[1] = 0.0f;
  p->action &= ~kGmPlyAcPose;
  o.angle[2] = 0;
  ringPoseReset(p);
  gmPlySetBodyResistance(p);
  o.speed.x = o.speed.y = 0.0f;
}

void gmPlyLightRingShot(GM_PLY_WORK* p, GM_OBJ_WORK* ring) {
  if (!ring) return;
  GM_OBJ_WORK& o = p->obj;
  gmPlySwitchState(p, 147);
  gmPlyReactLoop(p, 39);
  gmPlyAttachJumpBall(p);
  gmPlySetAttackBox(p);
  o.speed.x = o.speed.y = 0.0f;
  o.groundSpeed = 0.0f;
  o.dispFlags &= ~kRingDispCarried;
  p->mode &= ~kRingModeHeld;
  p->action &= ~kGmPlyAcPose;
  o.moveFlags = (o.moveFlags & ~(kGmMoveGround | kGmMoveGravity)) | 0x10u | kGmMoveGroundSpeed | kGmMoveNoMap;
  gmPlyTimer(p).i = 0;
  o.word[0].i = 0;
  ringPoseReset(p);
  o.pos = ring->pos;
  p->holder = gmObjHandle(ring);
  p->stateFunc = gmPlyLightRingShotMain;
  if (p->kind == 1) {
    p->flightValue |= kRingFlightFlag;
    p->flapCount = 0;
    // The second character counts six frames in mode 1 and fires on the next, while the first
    // fires on the first frame of mode 1.
    gmPlyTimer(p).i = 6;
  }
}

void gmPlyLightRingShotMain(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  const GM_OBJ_WORK* ring = gmObjGet(p->holder);
  int32_t& timer = gmPlyTimer(p).i;
  // A ring that is gone lets go at once, as a ring of mode 2 would.
  const uint32_t mode = ring ? ring->word[0].u : 2u;
  // word[0] is 0 until the shot has been fired, so mode 1 fires once. A missing ring reads as mode
  // 2, which is why ring can be used unchecked in this block.
  if (mode == 1 && o.word[0].i == 0) {
    if (timer > 0) {
      --timer;
      return;
    }
    gmPlyReactLoop(p, 39);
    gmPlyAttachJumpBall(p);
    o.flags |= kGmObjDefeated;
    o.moveFlags |= kGmMoveNoMap;
    o.speed.x = static_cast<float>(ring->word[1].i);
    o.speed.y = static_cast<float>(ring->word[2].i);
    if (p->kind == 1) {
      p->flightValue &= ~kRingFlightFlag;
      p->flapCount = 1;
    }
    // From here the timer is the delay after clearing the ring. A velocity of (0, -8) waits 4
    // frames, (5, -6) waits 12.
    timer = (std::fabs(o.speed.x) >= 8.0f || std::fabs(o.speed.y) >= 8.0f) ? 4 : 12;
    o.flags &= ~kGmObjDefeated;
    o.word[0].i = 1;
    if (p->slot < 2 && (gmGameFlags & kGmGfVibration)) gmPlyReactRumble(p->slot);
    return;
  }
  if (mode != 2) return;
  if (ring) {
    // Clear means 20 beyond the ring in the vertical direction of travel, or more than 32 to the
    // side when there is no vertical speed.
    bool clear;
    if (o.speed.y > 0.0f)
      clear = o.pos.y > ring->pos.y + 20.0f;
    else if (o.speed.y < 0.0f)
      clear = o.pos.y < ring->pos.y - 20.0f;
    else
      clear = std::fabs(o.pos.x - ring->pos.x) > 32.0f;
    if (!clear) return;
  }
  o.flags &= ~kGmObjDefeated;
  if (timer > 0) {
    --timer;
    return;
  }
  p->status &= ~kGmPlyStInputLocked;
  GM_PLY_WORK* other = gmPlyOtherPlayer(p);
  // Slot 0 always unlocks the partner too. Slot 1 does so only if the partner is not still in his
  // own shot.
  if (other && (p->slot == 0 || other->state != 147)) other->status &= ~kGmPlyStInputLocked;
  gmPlySwitchState(p, 16);
  timer = 0;
  if (p->springTimer == 0.0f) p->status &= ~0x20u;
  p->status = (p->status & ~(0x2u | 0x4u | 0x8u | kGmPlyStCatchKeep)) | 0x1u;
  // Set after the switch to state 16, so the fall's own function runs from the next frame in place
  // of this one.
  p->stateFunc = gmPlyFallCallback(p);
  gmPlySetAttackBox(p);
  o.moveFlags = (o.moveFlags & ~kGmMoveNoMap) | kGmMoveGravity;
  p->holder = GM_OBJ_HANDLE{};
}
