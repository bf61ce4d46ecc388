/*
 * Implements player states 34 to 39, 44, 45 and 73. Each enter function sets up motion, flags and
 * counters, then installs a step function in stateFunc, and that step steers the player until a
 * condition moves it to another state. A step that changes state returns at once, because the new
 * state may already have replaced stateFunc and the speeds. Flying and tired steps share
 * gmPlyFlightPhysics, which keeps its acceleration in swimDrift between frames. The reaction array
 * serves two purposes: acceleration, cap and wait for the re-entry, but a target point for the
 * warp, so a fresh entry into either writes all three values before its step runs.
 */
#include "game/player/moves/gmPlyFlight.h"

#include <algorithm>
#include <cmath>

#include "framework/kyTrail.h"
#include "game/manager/base/gmMain.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmMapColl.h"
#include "game/objects/gmObjMath.h"
#include "game/objects/gmObjSys.h"
#include "game/player/draw/gmPlyEffObj.h"
#include "game/player/draw/gmPlyEffTask.h"
#include "game/player/base/gmPlyBoxes.h"
#include "game/player/base/gmPlyMotion.h"
#include "game/player/base/gmPlyRestart.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyStates_local.h"
#include "game/player/moves/gmPlyAir.h"
#include "game/player/moves/gmPlyDamage.h"
#include "game/player/moves/gmPlySwim.h"
#include "graphics/qxMath.h"
#include "graphics/qxTrig.h"

namespace {

// Three status bits that are cleared together wherever a turn ends, whether its motion finished or
// a second request cut it short.
constexpr uint32_t kFlyTurnBits = 0x80000110;
constexpr uint16_t kFlyLift = 0x3000;  // jump buttons
constexpr uint32_t kFlyMdBeside = 0x8;  // slot 0 beside (or warping to) the other player

bool flyUnderWater(const GM_PLY_WORK* p) { return (p->status & kGmPlyStUnderWater) != 0; }
bool flyOutOfPlay(const GM_PLY_WORK* p) { return (p->status & (kGmPlyStCarried | kGmPlyStActDone)) != 0; }
bool flyTwoLane() { return (gmStageFlags & kGmPlyTwoLaneStage) != 0; }
bool flyMotionEnded(const GM_PLY_WORK* p) { return (p->obj.dispFlags & kGmDispEnded) != 0; }

// The acceleration has to outlive the frame, so it sits in the player record. gmPlyEnterFly zeroes
// both parts unless the player comes from state 36 or 37.
float& flyAx(GM_PLY_WORK* p) { return p->swimDrift[0]; }
float& flyAy(GM_PLY_WORK* p) { return p->swimDrift[1]; }

void flyLoop(GM_PLY_WORK* p, int32_t motion) {
  gmPlySetMotion(p, motion);
  p->obj.dispFlags |= kGmDispLoop;
}

// Motion 101 with its propeller effect, or 105 with the swim trail.
void flyKeepMotion(GM_PLY_WORK* p, bool swim) {
  const int32_t m = swim ? 105 : 101;
  // Leaving early when the motion already runs keeps it from restarting and keeps a second effect
  // from being spawned, so callers such as reentryStep can call this on every step.
  if (p->motion == m) return;
  flyLoop(p, m);
  if (swim) gmPlyEffSwimTrail(p);
  else gmPlyEffFlight(p);
}

// Brings the tilt in swimPitch back to level by 0x400 a call without overshooting: 0xA00 goes to
// 0x600, 0x200, then 0. The pose matrix is rebuilt even at zero, so the last step back to level
// shows too.
void flyRoll(GM_PLY_WORK* p) {
  int32_t& roll = p->swimPitch;
  if (roll > 0) roll = roll > 0x400 ? roll - 0x400 : 0;
  else if (roll < 0) roll = roll < -0x400 ? roll + 0x400 : 0;
  qxMatrixRotationX(&p->poseMatrix, roll);
}

// Returns true once the player has landed and already been moved to state 0, so the caller must
// stop there. It drops the 0x8010 move flags that the enter functions raise; left set, they would
// carry over into the ground state.
bool flyLandCheck(GM_PLY_WORK* p) {
  if (!gmPlyOnGround(p)) return false;
  GM_OBJ_WORK& o = p->obj;
  o.groundSpeed = o.speed.x = o.speed.y = 0.0f;
  o.moveFlags &= ~0x8010u;
  gmPlyLand(p, 0);
  gmPlyChangeState(p, 0);
  return true;
}

// A turn ends with its motion: the facing flips and the state named follows.
bool flyTurnEnded(GM_PLY_WORK* p, int32_t next) {
  if (!flyMotionEnded(p)) return false;
  // The turn bits, turn angles and mirror flag are settled before the state change, so the next
  // state starts with the new facing.
  p->status &= ~kFlyTurnBits;
  p->bodyTurnAngle = p->bodyTurnStep = 0;
  p->obj.dispFlags ^= kGmDispMirrorX;
  gmPlyChangeState(p, next);
  return true;
}

// Spends a frame of flight time: false (and the tired flight) when none is left.
bool flySpendTime(GM_PLY_WORK* p) {
  // The test comes before the decrement, so a timer of 1 still buys this frame and leaves 0; the
  // next call switches to state 35. A full timer of 300 therefore gives 300 frames.
  if (p->partnerFlightTimer < 1) {
    gmPlyChangeState(p, 35);
    return false;
  }
  --p->partnerFlightTimer;
  return true;
}

// Water is tested first, then the ground, then the remaining time, and physics runs only if none
// of them changed the state. A player that lands on its last frame thus goes to state 0 rather
// than into the tired flight.
void flyStep(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  if (p->status & kGmPlyStWalkToPoint) {
    // Smaller y is higher. With a walk target at y 500 the no-map flag is set while the player is
    // above 372 and cleared from 372 downward, so the flag is already off for the last 128 units
    // of the descent.
    if (o.pos.y < p->walkTarget[1] - 128.0f) o.moveFlags |= kGmMoveNoMap;
    else o.moveFlags &= ~kGmMoveNoMap;
  }
  if (flyUnderWater(p)) {
    gmPlyChangeState(p, 36);
    return;
  }
  if (flyLandCheck(p)) return;
  if (!flySpendTime(p)) return;
  gmPlyFlightPhysics(p, false);
  flyRoll(p);
}

// Turning costs flight time like straight flight, so repeated turns can't stretch it. Water and
// ground are not tested here; flyStep does that once the turn is over.
void flyTurnStep(GM_PLY_WORK* p) {
  if (!flySpendTime(p)) return;
  if (flyTurnEnded(p, 34)) return;
  gmPlyFlightPhysics(p, false);
  flyRoll(p);
}

// Spends no time and passes tired as true, which shuts off lift, so the player sinks until it
// reaches water or ground. Water leads to state 36, which refills the flight timer.
void flyTiredStep(GM_PLY_WORK* p) {
  if (flyUnderWater(p)) {
    gmPlyChangeState(p, 36);
    return;
  }
  if (flyLandCheck(p)) return;
  gmPlyFlightPhysics(p, true);
  flyRoll(p);
}

void flyTiredTurnStep(GM_PLY_WORK* p) {
  if (flyTurnEnded(p, 35)) return;
  gmPlyFlightPhysics(p, true);
  flyRoll(p);
}

// Mirror image of the water test in flyStep: the two steps hand the player back and forth as the
// under-water flag changes. Swimming spends no flight time.
void flySwimStep(GM_PLY_WORK* p) {
  if (!flyUnderWater(p)) {
    gmPlyChangeState(p, 34);  // the partner flies out of the water
    return;
  }
  if (flyLandCheck(p)) return;
  gmPlySwimControl(p);
  gmPlySwimPitch(p);
}

void flySwimTurnStep(GM_PLY_WORK* p) {
  if (flyTurnEnded(p, 36)) return;
  // Only the pitch is updated during the turn; gmPlySwimControl resumes when state 36 is back.
  gmPlySwimPitch(p);
}

// The horizontal rows of one steering set.
struct FlySet {
  // The steps apply per call and the caps bound the magnitude. Brake acts when the held direction
  // opposes the current movement, decay when neither direction is held.
  float accStep, accCap, velStepLeft, velStepRight, velCap, brake, decay;
};
constexpr FlySet kFlyNormal{0.002f, 0.1f, 0.04f, 0.04f, 4.0f, 0.4f, 0.04f};
constexpr FlySet kFlyPushed{0.0002857143f, 0.014285714f, 0.0057142857f, 0.0057142857f, 0.5714286f, 0.4f, 0.1f};
constexpr FlySet kFlyPushedTired{0.0004f, 0.02f, 0.008f, 0.008f, 0.8f, 0.4f, 0.2f};
// The zero decay in the strong sets is never applied: they are chosen only with a direction held
// against the push, and the idle branch reads its decay from the base set.
constexpr FlySet kFlyStrong{0.008f, 0.4f, 0.08f, 0.16f, 16.0f, 2.8f, 0.0f};
constexpr FlySet kFlyStrongTired{0.008f, 0.4f, 0.08f, 0.16f, 16.0f, 2.0f, 0.0f};

// u is velocity x relative to the push (the velocity itself without one).
void flyHorizontal(GM_PLY_WORK* p, const FlySet& s, float& u, bool right, bool left) {
  float& ax = flyAx(p);
  // A direction accelerates only once the speed no longer opposes it. With the normal set, u at
  // 1.0 and left held, the calls give 0.6, 0.2 and 0, and the fourth starts moving left. With both
  // directions held, right is tried first.
  if (right && u >= 0.0f) {
    ax = gmAccelLimit(ax, s.accStep, s.accCap);
    u = gmAccelLimit(u, s.velStepRight, s.velCap);
  } else if (left && u <= 0.0f) {
    ax = gmAccelLimit(ax, -s.accStep, s.accCap);
    u = gmAccelLimit(u, -s.velStepLeft, s.velCap);
  } else {
    // Every brake value is larger than its set's accCap, so one call wipes out the stored
    // acceleration and it can't work against the braking.
    ax = gmDecelZero(ax, s.brake);
    u = gmDecelZero(u, s.brake);
  }
}

void flyVertical(GM_PLY_WORK* p, bool lift) {
  GM_OBJ_WORK& o = p->obj;
  float& ay = flyAy(p);
  if (lift) {
    // Lift builds up twice as fast while the player is still level or sinking as it does once it
    // is climbing.
    ay = gmAccelLimit(ay, o.speed.y >= 0.0f ? -0.004f : -0.002f, 0.2f);
    // A step of 6 against a limit of 3 takes any speed between -3 and 3 straight to the full climb
    // of -3 in a single call.
    o.speed.y = gmAccelLimit(o.speed.y, -6.0f, 3.0f);
  } else {
    ay = gmAccelLimit(ay, 0.002f, 0.2f);
    o.speed.y = gmAccelLimit(o.speed.y, 0.001f, 2.0f);
  }
}

}  // namespace

// Works in two stages: steering changes both the speed and the stored acceleration, then that
// acceleration is added to the speed under a final cap. Without a push the speed is handled
// directly; with one, the same steps run on the speed relative to the push.
void gmPlyFlightPhysics(GM_PLY_WORK* p, bool tired) {
  GM_OBJ_WORK& o = p->obj;
  const bool right = (p->held & kGmPlyRight) != 0;
  const bool left = (p->held & kGmPlyLeft) != 0;
  float& ax = flyAx(p);
  if (!(p->status & kGmPlyStPush)) {
    if (!right && !left) {
      ax = gmDecelZero(ax, kFlyNormal.decay);
      o.speed.x = gmDecelZero(o.speed.x, kFlyNormal.decay);
    } else {
      flyHorizontal(p, kFlyNormal, o.speed.x, right, left);
    }
    // Lift reads the pressed bits while steering reads the held ones, so climbing takes repeated
    // presses. The tired flight ignores the buttons and always sinks.
    flyVertical(p, !tired && (p->pressed & kFlyLift));
    o.speed.x = gmAccelLimit(o.speed.x, ax, 4.0f);
    o.speed.y = gmAccelLimit(o.speed.y, flyAy(p), 3.0f);
    return;
  }
  const float push = p->pushValue;
  const FlySet& base = tired ? kFlyPushedTired : kFlyPushed;
  // Removing the push first makes the caps relative to it. With a push of 2 and the kFlyPushed cap
  // of about 0.57, steering along the push moves the final speed no further than about 2.57.
  float u = o.speed.x - push;
  const bool against = (left && push > 0.0f) || (right && push < 0.0f);
  // Steering against the push swaps in the strong set, whose relative cap of 16 lets the player
  // overcome it: under a push of 2, holding left can bring the speed down to -14.
  const FlySet& s = against ? (tired ? kFlyStrongTired : kFlyStrong) : base;
  if (!right && !left) {
    ax = gmDecelZero(ax, base.decay);
    if (push > 0.0f) u = gmAccelLimit(u, -base.decay, 0.0f);
    else if (push < 0.0f) u = gmAccelLimit(u, base.decay, 0.0f);
    else u = gmDecelZero(u, base.decay);
  } else {
    flyHorizontal(p, s, u, right, left);
  }
  flyVertical(p, !tired && (p->pressed & kFlyLift));
  u = gmAccelLimit(u, ax, s.velCap);
  o.speed.x = u + push;
  // Bounds only the side that opposes the push; speed in the push's own direction is left as
  // computed.
  if (push > 0.0f) o.speed.x = std::max(o.speed.x, push - s.velCap);
  else if (push < 0.0f) o.speed.x = std::min(o.speed.x, push + s.velCap);
  o.speed.y = gmAccelLimit(o.speed.y, flyAy(p), 3.0f);
}

void gmPlyEnterFly(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  flyKeepMotion(p, false);
  p->mode |= kGmPlyMdFlying;
  o.moveFlags = (o.moveFlags & ~0x81u) | 0x8010u;
  o.angle[2] = 0;
  // Coming from the water or from a flying turn keeps the momentum. From other states the vertical
  // speed and stored acceleration are cleared, so an earlier fall doesn't carry on into the
  // flight, while speed.x is kept.
  if (p->prevState != 36 && p->prevState != 37) {
    o.speed.y = 0.0f;
    flyAx(p) = flyAy(p) = 0.0f;
  }
  gmPlySetAttackBox(p);
  GM_HIT_BOX& atk = p->box[kGmPlyBoxAttack];
  atk.flags = (atk.flags & ~kGmHitDisabled) | kGmHitActive;
  // Set after gmPlySetAttackBox so that these values are the ones that stay. The box lies wholly
  // above the player's origin, from y -19 to -11.
  gmHitBoxSet(&atk, -4, -19, 4, -11, -500, 500);
  p->stateFunc = flyStep;
}

void gmPlyEnterFlyTired(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  if (p->motion != 103) flyLoop(p, 103);
  // Undoes the activation made by gmPlyEnterFly, so the tired flight has no active attack box.
  p->box[kGmPlyBoxAttack].flags &= ~kGmHitActive;
  o.moveFlags = (o.moveFlags & ~0x81u) | 0x8010u;
  o.angle[2] = 0;
  p->stateFunc = flyTiredStep;
}

void gmPlyEnterSwim(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  flyKeepMotion(p, true);
  o.flags &= ~kGmObjDefeated;
  p->box[kGmPlyBoxBody].flags = (p->box[kGmPlyBoxBody].flags & ~kGmHitDisabled) | kGmHitActive;
  p->action |= kGmPlyAcPose;
  p->status &= ~0x1000u;
  o.moveFlags = (o.moveFlags & ~0x1C1u) | 0x8010u;
  o.angle[2] = 0;
  // Refilled on each entry into state 36, including the return from a swim turn, so a player
  // leaving the water starts with the full 300 frames.
  p->partnerFlightTimer = kGmPlyFlightFrames;
  p->stateFunc = flySwimStep;
}

// States 37 (fly), 38 (tired) and 39 (swim) turn alike.
void gmPlyEnterFlyTurn(GM_PLY_WORK* p) {
  if (flyOutOfPlay(p)) return;
  // The state number indexes the three tables, so p->state must already hold the new state here.
  // State 38 gives 1: motion 104, flyTiredTurnStep, and a return to state 35.
  const int32_t base = p->state - 37;  // 0 fly, 1 tired, 2 swim
  static constexpr int32_t kBack[3] = {34, 35, 36};
  static constexpr int32_t kMotion[3] = {102, 104, 106};
  static constexpr GM_PLY_STATE_FUNC kStep[3] = {flyTurnStep, flyTiredTurnStep, flySwimTurnStep};
  if (base < 0 || base > 2) return;
  if (p->prevState == p->state) {
    // A second turn request during a turn ends both.
    p->status &= ~kFlyTurnBits;
    // The motion is cut short and flyTurnEnded won't run, so the facing is flipped here instead.
    gmPlyFlipFacing(p);
    gmPlyChangeState(p, kBack[base]);
    return;
  }
  p->obj.moveFlags &= ~kGmMoveGravity;
  gmPlySetMotion(p, kMotion[base]);
  gmPlyTurnStart(p);
  p->stateFunc = kStep[base];
}

namespace {

// Reaction values of the re-entry: acceleration, speed cap, wait.
float& reAccel(GM_PLY_WORK* p) { return p->reaction[0]; }
float& reCap(GM_PLY_WORK* p) { return p->reaction[1]; }
float& reWait(GM_PLY_WORK* p) { return p->reaction[2]; }
// Kept apart from reaction because all three of its slots are taken during the re-entry.
float& reSpeed(GM_PLY_WORK* p) { return p->obj.word[1].f; }

void reArrive(GM_PLY_WORK* p, const GM_PLY_WORK* other) {
  GM_OBJ_WORK& o = p->obj;
  o.pos.x = other->obj.pos.x;
  o.pos.y = other->obj.pos.y;
  o.moveFlags = (o.moveFlags & ~kGmMoveNoGroundXY) | 0xC0u;
  gmPlyStateReset(p);
  gmPlyLand(p, 0);
  o.flags = (o.flags & ~kGmObjLayer1) | (other->obj.flags & kGmObjLayer1);
  p->mode &= ~kGmPlyMdReentry;
  // The lane depth is looked up from the layer flag, so the other player's layer has to be copied
  // first.
  if (flyTwoLane()) o.pos.z = gmPlyLaneDepth(int(o.flags & kGmObjLayer1));
  o.speed = GM_VEC3{0.0f, 0.0f, 0.0f};
  gmPlyChangeState(p, 16);
}

// One frame of the flight toward the other player: true on arrival.
bool reFlight(GM_PLY_WORK* p, const GM_PLY_WORK* other) {
  GM_OBJ_WORK& o = p->obj;
  const int32_t frames = gmPlyTimer(p).i;
  // From frame 101 the acceleration itself grows by 0.001 a frame, and the cap doubles after 60
  // and 120 flight frames and again after 300, from 4 up to 32. This lets the flight catch a
  // player who keeps running away.
  if (frames > 100) reAccel(p) = std::min(reAccel(p) + 0.001f, 2.0f);
  reCap(p) = frames > 300 ? 32.0f : frames > 120 ? 16.0f : frames > 60 ? 8.0f : 4.0f;
  float& speed = reSpeed(p);
  speed = gmAccelLimit(speed, reAccel(p), reCap(p));
  if (flyTwoLane() && o.pos.z > other->obj.pos.z) o.pos.z = std::max(o.pos.z - 16.0f, other->obj.pos.z);
  const float dx = other->obj.pos.x - o.pos.x;
  const float dy = other->obj.pos.y - o.pos.y;
  const float d = std::sqrt(dx * dx + dy * dy);
  // Arrival means the rest of the way is shorter than one step: at speed 8 a distance of 6 counts.
  // The zero test covers a player exactly on the spot, where there is no direction to compute.
  if (d == 0.0f || d < speed) return true;
  const QX_ANGLE a = qxRadToAngle(qxAtan2(dy, dx));
  const float step = std::min(speed, d);
  o.speed.x = qxCosAngle(a) * step;
  o.speed.y = qxSinAngle(a) * step;
  return false;
}

void reentryStep(GM_PLY_WORK* p) {
  // The wait starts at 20 and drops by exactly 1, so it reaches zero exactly and the comparison
  // holds. These frames don't advance the flight timer, so the speed stages in reFlight count from
  // the first moving frame.
  if (reWait(p) != 0.0f) {
    reWait(p) -= 1.0f;
    return;
  }
  const GM_PLY_WORK* other = gmPlyOtherPlayer(p);
  if (!other) {
    gmPlyChangeState(p, 16);  // nobody to fly back to: fall where it is
    return;
  }
  flyKeepMotion(p, flyUnderWater(p));
  if (reFlight(p, other)) {
    reArrive(p, other);
    return;
  }
  ++gmPlyTimer(p).i;
}

void reentryTurnStep(GM_PLY_WORK* p) {
  if (flyTurnEnded(p, 44)) return;
  reentryStep(p);
}

}  // namespace

void gmPlyEnterReentry(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  // A return from the turn state must not start over: position, speed, wait and frame counter all
  // stay, and only motion and step function are set again.
  const bool fromTurn = p->prevState == 45;
  if (!fromTurn) {
    if (const GM_PLY_WORK* other = gmPlyOtherPlayer(p)) {
      o.pos.x = other->obj.pos.x;
      o.flags = (o.flags & ~kGmObjLayer1) | (other->obj.flags & kGmObjLayer1);
    }
    // Starts 64 units above the scroll origin and, if there is another player, at that player's x,
    // so the flight comes in from above.
    o.pos.y = gmScrollOriginY() - 64.0f;
    kyTrailEndTag(1);
  }
  flyKeepMotion(p, flyUnderWater(p));
  p->stateFunc = reentryStep;
  if (fromTurn) return;
  p->mode |= kGmPlyMdReentry;
  o.speed.x = o.speed.y = 0.0f;
  o.accel = GM_VEC3{0.0f, 0.0f, 0.0f};
  p->status |= 0x2u;
  reAccel(p) = 0.02f;
  reCap(p) = 4.0f;
  reWait(p) = 20.0f;
  o.moveFlags = (o.moveFlags & ~0x4000CFu) | 0x8110u;
  o.angle[2] = 0;
  o.speed.z = 0.0f;
  gmPlyTimer(p).i = 0;
  reSpeed(p) = 4.0f;
}

void gmPlyEnterReentryTurn(GM_PLY_WORK* p) {
  if (p->prevState == 45) {
    p->status &= ~kFlyTurnBits;
    gmPlyFlipFacing(p);
    gmPlyChangeState(p, 44);
    return;
  }
  p->obj.moveFlags &= ~kGmMoveGravity;
  // Motion 105 is the swimming one, so its turn is 106; otherwise the flying turn 102 is used.
  gmPlySetMotion(p, p->motion == 105 ? 106 : 102);
  gmPlyTurnStart(p);
  p->stateFunc = reentryTurnStep;
}

namespace {

// Outside the map: past a side of it, each side moved in by the player's
// map-collision rectangle. A record without a map has no outside.
bool warpOutsideMap(const GM_PLY_WORK* p, const float at[3]) {
  if (gmMapColl.pixelWidth <= 0 || gmMapColl.pixelHeight <= 0) return false;
  const int16_t* box = p->obj.mapBox;
  // With a box from -6 to 6 on a map 1000 wide, x 994 is still inside because touching the edge is
  // allowed, while 995 and 5 are both outside.
  return at[0] + float(box[0]) < 0.0f || at[0] + float(box[2]) > float(gmMapColl.pixelWidth) ||
         at[1] + float(box[1]) < 0.0f || at[1] + float(box[3]) > float(gmMapColl.pixelHeight);
}

void warpStep(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  GM_PLY_WORK* other = gmPlyOtherPlayer(p);
  float* target = p->reaction;
  // While the other player is carried or in state 31 or 33, its position isn't followed and the
  // target keeps the last point recorded.
  const bool free = other && !(other->status & kGmPlyStCarried) && other->state != 31 && other->state != 33;
  if (free) {
    target[0] = other->obj.pos.x;
    target[1] = other->obj.pos.y;
    target[2] = other->obj.pos.z;
    o.flags = (o.flags & ~kGmObjLayer1) | (other->obj.flags & kGmObjLayer1);
    o.word[0].u = other->obj.flags;
    if (gmPlyFacingLeft(other) != gmPlyFacingLeft(p)) gmPlyTurnAround(p, 0x1000);
  } else if (warpOutsideMap(p, target)) {
    gmPlyChangeState(p, 23);
    return;
  }
  if (!other) return;
  // Zero means the warp is still under way and the step runs again. On arrival the cooldown of 60
  // also keeps gmPlyCanTransform refusing until it has run out.
  if (!gmPlyApproachOther(p, other, target, 1, flyTwoLane())) return;
  p->linkCooldown = 60.0f;
  gmPlyRejoinJump(p);
}

}  // namespace

void gmPlyEnterWarp(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  const GM_PLY_WORK* other = gmPlyOtherPlayer(p);
  if (!other) {
    gmPlyChangeState(p, 0);
    return;
  }
  if (other->prevState == 33) {
    o.flags &= ~kGmObjDefeated;
    o.moveFlags = (o.moveFlags & ~kGmMoveNoMap) | kGmMoveGravity;
    if (p->slot == 0) p->mode &= ~kFlyMdBeside;
  }
  flyLoop(p, 39);
  gmPlyAttachJumpBall(p);
  o.flags |= kGmObjDefeated;
  o.mapHits &= ~0x2u;
  o.moveFlags = (o.moveFlags & ~0x40008Fu) | 0x8110u;
  o.rideOn = o.rideX = GM_OBJ_HANDLE{};
  if (p->slot == 0) p->mode |= kFlyMdBeside;
  o.speed = GM_VEC3{0.0f, 0.0f, 0.0f};
  gmPlyTimer(p).i = 0;
  o.groundSpeed = 0.0f;
  // Seeds the target so that warpStep has a valid point even if the other player can't be followed
  // on its first step.
  p->reaction[0] = other->obj.pos.x;
  p->reaction[1] = other->obj.pos.y;
  p->reaction[2] = other->obj.pos.z;
  o.word[0].u = other->obj.flags;
  p->stateFunc = warpStep;
}
