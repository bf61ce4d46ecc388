// Bounces, the catcher and the catapult.
#include "game/player/react/gmPlyReactCatch.h"

#include <cmath>

#include "framework/gsSnd.h"
#include "game/objects/gmHitBox.h"
#include "game/objects/gmObjHandle.h"
#include "game/player/moves/gmPlyAir.h"
#include "game/player/base/gmPlyBoxes.h"
#include "game/player/draw/gmPlyEffObj.h"
#include "game/player/base/gmPlyMotion.h"
#include "game/player/moves/gmPlyMove.h"
#include "game/player/react/gmPlyReact.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyStates_local.h"
#include "graphics/qxMath.h"

namespace {

// Knocks the player into a bounce, spins or holds it at a catcher, and loads and fires the
// catapult. The entry routines switch the state, rebuild the move flags and speeds, and install a
// frame routine. The catcher's spin and the catapult's ground run both turn into a bounce through
// catchRebounceInAir once the ground flag is gone, and the bounce lasts until that flag returns.
// The bounce and the spin count their frames in the same word, obj.word[2], so each sets it on
// entry.
constexpr uint32_t kCatchAirborne = 0x10;
constexpr uint32_t kCatchDepthBumper = 0x1000;  // action flag: the bounce runs in depth
constexpr float kCatcherReachX = 54.0f;
constexpr float kCatcherReachY = 32.0f;

// The bounce's pose for the motion it interrupts; one not listed is set
// again and loops only if it looped.
void catchMotion(GM_PLY_WORK* p) {
  const int32_t m = p->motion;
  if (m == 0 || m == 1 || (m >= 8 && m <= 10) || (m >= 19 && m <= 25) || m == 41) {
    gmPlyReactLoop(p, 40);
  } else if (m == 27) {
    gmPlyReactLoop(p, 39);
    gmPlyAttachJumpBall(p);
  } else if (m == 43) {
    gmPlyReactLoop(p, 42);
  } else if (m >= 0) {
    // Read before the motion is set, so the old loop bit survives whatever that call does to it.
    const uint32_t looped = p->obj.dispFlags & kGmDispLoop;
    gmPlySetMotion(p, m);
    p->obj.dispFlags = (p->obj.dispFlags & ~kGmDispLoop) | looped;
  }
}

// Bounces off again along the ground speed once off the ground.
void catchRebounceInAir(GM_PLY_WORK* p) {
  const GM_OBJ_WORK& o = p->obj;
  if (o.moveFlags & kGmMoveGround) return;
  // The ground speed is split along the ground angle: 8 at angle 0 gives (8, 0). The arguments are
  // worked out before gmPlyCatch clears both the angle and the ground speed.
  gmPlyCatch(p, qxCosAngle(o.angle[2]) * o.groundSpeed, qxSinAngle(o.angle[2]) * o.groundSpeed, 5, 0, 0.0f);
}

}  // namespace

void gmPlyCatch(GM_PLY_WORK* p, float vx, float vy, int frames, int keepFlag, float lockTime) {
  GM_OBJ_WORK& o = p->obj;
  // This and the keep bit are read before the landing and the state exit, which may clear them.
  // The attack box is set again only if it was active, the keep bit only if keepFlag asks for it
  // as well.
  const bool attack = (p->box[kGmPlyBoxAttack].flags & kGmHitActive) != 0;
  const bool kept = (p->status & kGmPlyStCatchKeep) != 0;
  gmPlyLand(p, 0);
  gmPlySwitchState(p, 118);
  gmPlyStateExit(p);
  if ((keepFlag & 0x1) && kept) p->status |= kGmPlyStCatchKeep;
  o.flags &= ~kGmObjDefeated;
  p->status |= kGmPlyStSpring;
  // From the value the landing step has just reloaded, so bounces in a row
  // never compound.
  o.gravity *= 1.1f;
  o.angle[1] = 0;
  o.moveFlags = (o.moveFlags & ~kGmMoveGround) | kCatchAirborne | kGmMoveGravity | kGmMoveNoGroundXY;
  gmPlyImpulseAir(p, vx, vy);
  o.accel = GM_VEC3{0.0f, 0.0f, 0.0f};
  o.groundSpeed = 0.0f;
  o.angle[2] = 0;
  catchMotion(p);
  p->controlLock = lockTime;
  o.word[2].i = frames;
  // Allows gmPlyCatchMain to take the spring flag off when the timer runs out.
  o.word[0].u = 1;
  p->stateFunc = gmPlyCatchMain;
  if (attack) gmPlySetAttackBox(p);
  // Has to follow the impulse, since it moves the resulting vertical speed into z. An upward speed
  // of -6 becomes -6 at z 10 and +6 at z -10, so the bounce heads for z 0 from either side.
  if (p->action & kCatchDepthBumper) {
    o.speed.z = o.pos.z < 0.0f ? -o.speed.y : o.speed.y;
    o.speed.y = 0.0f;
  }
}

// The timer ends only the spring flag, not the state: with 5 frames the fifth call clears the flag
// and the flight goes on. Touching the ground ends the state and lifts the control lock, even if
// lock time is left.
void gmPlyCatchMain(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  int32_t& timer = o.word[2].i;
  if (timer > 0) --timer;
  if (timer <= 0 && o.word[0].u) p->status &= ~kGmPlyStSpring;
  if (o.moveFlags & kGmMoveGround) {
    p->controlLock = 0.0f;
    gmPlyLand(p, 0);
    gmPlyToStateZero(p);
  }
}

void gmPlyCatcherSpin(GM_PLY_WORK* p, float vx, float vy, float lockTime) {
  GM_OBJ_WORK& o = p->obj;
  gmPlyLand(p, 0);
  gmPlySwitchState(p, 117);
  gmPlyStateExit(p);
  // A player already in motion 27 keeps it, and no further ball or trail is attached.
  if (p->motion != 27) {
    gmPlyReactLoop(p, 27);
    gmPlyAttachSpinBall(p, 1);
    gmPlyAttachSpinTrail(p);
  }
  o.moveFlags &= ~kCatchAirborne;
  gmPlyImpulseAir(p, vx, vy);
  o.accel = GM_VEC3{0.0f, 0.0f, 0.0f};
  o.angle[2] = 0;
  o.word[2].i = 60;
  p->controlLock = lockTime;
  p->stateFunc = gmPlyCatcherSpinMain;
  gmPlySetAttackBox(p);
  gmPlyPlayCue(p, "Spin", "RV_Spin");
}

void gmPlyCatcherSpinMain(GM_PLY_WORK* p) {
  int32_t& timer = p->obj.word[2].i;
  --timer;
  // The count drops before the test, so a start of 60 ends on the sixtieth call, or sooner if the
  // ground speed reaches zero. This comes before the rebounce, so a spin that ends just as it
  // leaves the ground goes to state zero and does not bounce.
  if (timer < 1 || p->obj.groundSpeed == 0.0f) {
    gmPlyToStateZero(p);
    return;
  }
  catchRebounceInAir(p);
}

void gmPlyCatcherHold(GM_PLY_WORK* p, GM_OBJ_WORK* catcher, float vx, float vy) {
  // A catcher that already holds the player is ignored, so repeated contact does not restart the
  // flight.
  if (catcher && gmObjGet(p->holder) == catcher) return;
  GM_OBJ_WORK& o = p->obj;
  gmPlyLand(p, 0);
  gmPlySwitchState(p, 119);
  gmPlyStateExit(p);
  p->holder = gmObjHandle(catcher);
  if (p->motion != 39) gmPlyAttachJumpBall(p);
  gmPlyReactLoop(p, 39);
  o.speed = GM_VEC3{vx, vy, 0.0f};
  o.accel = GM_VEC3{0.0f, 0.0f, 0.0f};
  o.groundSpeed = 0.0f;
  o.angle[2] = 0;
  o.moveFlags = (o.moveFlags & ~(kGmMoveGround | kGmMoveGravity)) | kCatchAirborne | kGmMoveNoMap | kGmMoveNoGroundXY;
  gmPlyPlayCue(p, "Spin", "RV_Spin");
  if (vx != 0.0f) gmPlyReactFace(p, vx < 0.0f);
  p->stateFunc = gmPlyCatcherHoldMain;
}

void gmPlyCatcherHoldMain(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  const GM_OBJ_WORK* h = gmObjGet(p->holder);
  // The limits are inclusive and measured from the catcher's present position: 54 to the side
  // still holds, 55 releases. A catcher that no longer exists releases as well.
  if (h && std::fabs(o.pos.x - h->pos.x) <= kCatcherReachX && std::fabs(o.pos.y - h->pos.y) <= kCatcherReachY)
    return;
  gmPlyToStateZero(p);
  // Undoes what the hold switched off; without it the player would fly on without gravity and pass
  // through the map.
  o.moveFlags = (o.moveFlags & ~(kGmMoveNoGroundXY | kGmMoveNoMap)) | kGmMoveGravity;
}

void gmPlyCatapultLoad(GM_PLY_WORK* p, GM_OBJ_WORK* catapult) {
  GM_OBJ_WORK& o = p->obj;
  // Read before the switch overwrites it: a player coming from state 123 or 124 keeps its present
  // motion.
  const int32_t before = p->state;
  gmPlySwitchState(p, 120);
  if (before != 123 && before != 124) gmPlyReactLoop(p, 26);
  o.moveFlags &= ~(kCatchAirborne | kGmMoveGravity);
  o.groundSpeed = 0.0f;
  o.speed.x = o.speed.y = 0.0f;
  o.angle[2] = 0;
  gmPlyAttachSpinBall(p, 0);
  p->stateFunc = gmPlyNoFrame;
  p->holder = gmObjHandle(catapult);
}

void gmPlyCatapultFire(GM_PLY_WORK* p, float a, float b) {
  GM_OBJ_WORK& o = p->obj;
  gmPlyLand(p, 0);
  // Only an a of exactly 0 is the straight shot; the same test below picks the matching frame
  // routine.
  gmPlySwitchState(p, a == 0.0f ? 121 : 122);
  gmPlyReactLoop(p, 26);
  if (a == 0.0f) {
    o.moveFlags |= kCatchAirborne | kGmMoveGravity;
    gmPlyImpulseAir(p, 0.0f, b);
    o.groundSpeed = 0.0f;
    o.angle[2] = 0;
    p->stateFunc = gmPlyCatchMain;
  } else {
    o.moveFlags &= ~kCatchAirborne;
    gmPlyReactFace(p, a < 0.0f);
    p->stateFunc = gmPlyCatapultRunMain;
  }
  o.flags &= ~kGmObjDefeated;
  gmPlySetAttackBox(p);
  // The lock is long because the flight's end lifts it: gmPlyCatchMain clears it on landing, and
  // the ground run loses it when its bounce passes a lock time of 0.
  p->controlLock = 600.0f;
  gsSndPlayCue(o.cue, "Catapult", 0);
  gmPlyAttachJumpBall(p);
}

void gmPlyCatapultRunMain(GM_PLY_WORK* p) { catchRebounceInAir(p); }
