/*
 * Carries a player through being hurt, dying, coming back and turning super. An entry function
 * sets flags, motion and velocity and stores a step function in stateFunc, which works until it
 * changes the state again. Death runs from gmPlyKill through state 23 and gmPlyDie to
 * gmPlyRespawnWatch, which opens state 31. From there the player drops in at the other one, or
 * flies to it and waits beside it in state 33 until gmPlyRejoinJump. The steps share one timer
 * word, read as an integer, a float or an angle depending on the state, so an entry must set it in
 * the form its step reads.
 */
#include "game/player/moves/gmPlyDamage.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "framework/kyTrace.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/play/gmPadVib.h"
#include "game/manager/play/gmSound.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmObjMath.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmRand.h"
#include "game/player/moves/gmPlyAir.h"
#include "game/player/moves/gmPlyAirStates.h"
#include "game/player/moves/gmPlyCartStates.h"
#include "game/player/draw/gmPlyEffObj.h"
#include "game/player/draw/gmPlyEffTask.h"
#include "game/player/moves/gmPlyForms.h"
#include "game/player/base/gmPlyInput.h"
#include "game/player/moves/gmPlyIntegrate.h"
#include "game/player/base/gmPlyRestart.h"
#include "game/player/base/gmPlyMotion.h"
#include "game/player/base/gmPlyProbe.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyStates_local.h"
#include "game/player/base/gmPlyTables.h"
#include "graphics/qxMath.h"
#include "graphics/qxTrig.h"
#include "platform/plCallLog.h"

// One value for all players, not a field of the player: each entry into state 24 overwrites it,
// and dmgTransformStep copies it back into the depth on its calls. As an integer it drops the
// fraction, so 12.7 is held as 12.
int32_t gmPlyTransformDepth = 0;

namespace {

// gmPlyDie itself sets the carried bit, so a second kill or death of the same player stops at this
// test.
constexpr uint32_t kDmgOutOfPlay = kGmPlyStCarried | kGmPlyStActDone;
constexpr uint32_t kDmgCartAction = 0x1000000;
constexpr uint32_t kDmgCartTransform = 0x20000000;
constexpr float kDmgCartTransformDepth = -5008.0f;
constexpr float kDmgTransformFrames = 145.0f;
constexpr int32_t kDmgRespawnLoad = 15;  // frames on the other player before the jump

bool dmgOutOfPlay(const GM_PLY_WORK* p) { return (p->status & kDmgOutOfPlay) != 0; }
bool dmgOnCart(const GM_PLY_WORK* p) { return (p->status & kGmPlyStCart) != 0; }
bool dmgOnline() { return (gmGameFlags & kGmGfOnline) != 0; }
bool dmgTwoLane() { return (gmStageFlags & kGmPlyTwoLaneStage) != 0; }

// A missing other player (a partner alone in a one-player stage, or in slot
// 0 from stage 28 on) counts as out of play.
bool dmgOtherOut(const GM_PLY_WORK* other) { return !other || (other->status & kGmPlyStCarried); }

void dmgFaceRight(GM_PLY_WORK* p) {
  if (gmPlyFacingLeft(p)) gmPlyToggleFacing(p);
}

void dmgLoop(GM_PLY_WORK* p, int32_t motion) {
  gmPlySetMotion(p, motion);
  p->obj.dispFlags |= kGmDispLoop;
}

bool dmgMotionEnded(const GM_PLY_WORK* p) { return (p->obj.dispFlags & kGmDispEnded) != 0; }

// Keeps the knockback going until the ground is touched. The hit mark on the body box is dropped
// first, so a hit taken during the hurt is not carried into state 0.
void dmgHurtStep(GM_PLY_WORK* p) {
  if (!gmPlyOnGround(p)) return;
  p->box[kGmPlyBoxBody].flags &= ~kGmHitWasHit;
  gmPlyLand(p, 0);
  gmPlyChangeState(p, 0);
}

// Shared by states 23 and 30: both fall off the screen toward the front.
void dmgDeathStart(GM_PLY_WORK* p) {
  // gmPlyDie comes first because it resets the state and may shift x; the stop and the depth in
  // front of the playfield are then set on top. The vertical speed is left to the two entries,
  // which differ in it.
  GM_OBJ_WORK& o = p->obj;
  gmPlyDie(p);
  o.speed.x = 0.0f;
  o.groundSpeed = 0.0f;
  o.angle[2] = 0;
  o.pos.z = gmDepthPlayfieldFront() + 16.0f;
}

// Motion 37 plays once and then gives way to the loop 38. On a cart the body also spins: 0x400 of
// 0x10000 per call is a full turn in 64 calls, and the 16-bit cast wraps it.
void dmgDeathStep(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  if (p->motion == 37 && dmgMotionEnded(p)) dmgLoop(p, 38);
  if (dmgOnCart(p)) o.angle[2] = uint16_t(o.angle[2] + 0x400);
  if (p->kind == 2) {
    // The counter word holds the frames to the next sparks as a float.
    GM_OBJ_WORD& w = p->obj.word[1];
    w.f = gmTimerDec(w.f);
    if (w.f == 0.0f) {
      gmPlyEffScatter(p);
      // The random part is 0 to 7, so the next sparks follow after 2 to 9 frames.
      w.f = float((gmRand2() & 7) + 2);
    }
  }
  gmPlyRespawnWatch(p);
}

// Runs on the countdown from 145: motion 50 until it ends, then loop 51, motion 52 with a burst at
// 70, the super form at 60, and back to state 0 at zero.
void dmgTransformStep(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  float& timer = gmPlyTimer(p).f;
  timer = gmTimerDec(timer);
  // The marks are compared with the truncated timer, which could show the same whole number twice
  // if a decrement is below 1. The tests for motion 52 and for the super status make each event
  // happen once.
  const int32_t whole = qxTruncInt(timer);
  if (p->motion == 50) {
    if (dmgMotionEnded(p)) dmgLoop(p, 51);
  } else if (p->motion != 52 && whole == 70) {
    gmPlySetMotion(p, 52);
    const float at[3] = {o.pos.x, o.pos.y, o.pos.z};
    gmPlyParticleBurst(2, at, 0.0f, 0.0f);
  }
  if (whole == 60 && !(p->status & kGmPlyStSuper)) {
    // The snapshot is taken before the change of form and put back after it, so the animation runs
    // on through the switch. Loop, gravity and hit pass flags are then set again, since the scene
    // still has 60 frames to go.
    GM_PLY_MOTION_SNAPSHOT kept{};
    gmPlyMotionSnapshot(&kept, p);
    gmPlyTransformSuper(p);
    dmgLoop(p, 53);
    gmPlyRestoreMotion(&kept, p);
    o.dispFlags |= kGmDispLoop;
    o.moveFlags &= ~kGmMoveGravity;
    o.flags |= kGmObjDefeated;
    if (dmgOnCart(p)) o.moveFlags |= 0x2100;
  }
  o.pos.z = float(gmPlyTransformDepth);
  if (timer != 0.0f) return;
  // Undoes what the entry set: the player is back in the hit pass with gravity on, and the ring
  // drain starts with a full interval. Landing comes before state 0, as at the end of the hurt.
  o.flags &= ~kGmObjDefeated;
  p->superDrainTimer = kGmPlySuperDrainFrames;
  o.moveFlags = (o.moveFlags & ~0x2100u) | kGmMoveGravity;
  if (dmgOnCart(p)) {
    p->action &= ~kDmgCartTransform;
    o.pos.z = 0.0f;
  }
  gmPlyLand(p, 0);
  gmPlyChangeState(p, 0);
}

// Holds the player on the other one while the timer runs. Set to 15, it returns on 14 calls and
// lets go on the 15th.
void dmgRespawnStep(GM_PLY_WORK* p) {
  int32_t& timer = gmPlyTimer(p).i;
  if (--timer >= 1) return;
  GM_OBJ_WORK& o = p->obj;
  o.moveFlags |= kGmMoveGravity;
  // The state change must precede gmPlyAfterRebound, which replaces the timer and the step
  // function with those of a fall.
  gmPlyChangeState(p, 17);
  gmPlyAfterRebound(p);
  p->hurtTimer = p->hurtTime;
  p->box[kGmPlyBoxBody].resistance = 255;
}

}  // namespace

void gmPlyAfterRebound(GM_PLY_WORK* p) {
  gmPlyTimer(p).i = 0;
  if (p->springTimer == 0.0f) p->status &= ~0x20u;
  p->status = (p->status & ~0x8Eu) | kGmPlyStNotJump;
  // Both callers here enter state 17 first, so this fall callback is the one that stays.
  p->stateFunc = gmPlyFallCallback(p);
}

void gmPlyRumbleFor(const GM_PLY_WORK* p, uint16_t strength, float frames) {
  if (p->slot > 1 || !(gmGameFlags & kGmGfVibration)) return;
  const GM_PAD_VIB_REQUEST rumble{kGmPadVibConstant, frames, 0.0f, 0.0f, 0.0f, strength, strength, 0};
  gmPadVibStart(p->slot, rumble);
}

void gmPlyKill(GM_PLY_WORK* p) {
  // Logged before the test, so a kill refused because the player is already out shows up too. The
  // slot counts from 0 here, while the trace in gmPlyDie counts from 1.
  plCallLog("gmPlyKill " + std::to_string(p->slot));
  if (dmgOutOfPlay(p)) return;
  gmPlyChangeState(p, 23);
}

// The part of dying common to states 23 and 30. It does not change the state or choose a motion;
// the entry that calls it does.
void gmPlyDie(GM_PLY_WORK* p) {
  if (dmgOutOfPlay(p)) return;
  GM_OBJ_WORK& o = p->obj;
  kyTrace("player %d died at (%.0f, %.0f) on stage %d", int{p->slot} + 1, double(o.pos.x), double(o.pos.y),
          int{gmStageNo});
  // The pair is moved apart, slot 0 by 16 to the left and the other by 16 to the right, so two
  // players at the same spot fall 32 units apart.
  if (gmStageNo < 28 && (p->mode & kGmPlyMdCoopDamaged)) o.pos.x += p->slot == 0 ? -16.0f : 16.0f;
  if (p->status & kGmPlyStFixedCamera) {
    o.dispFlags &= ~0x400100u;
    p->status &= ~kGmPlyStFixedCamera;
  }
  // The super form is taken off while its status bit is still there to be tested, before the state
  // reset.
  if (p->status & kGmPlyStSuper) gmPlyRevertForm(p);
  if (p->slot == 0 && (gmMusicState & kGmMusicOver0Timer)) gmSoundStopOverMusic0();
  if (p->slot == 1 && (gmMusicState & kGmMusicOver1Timer)) gmSoundStopOverMusic1();
  gmPlyStateReset(p);
  o.moveFlags |= 0x300;
  dmgFaceRight(p);
  // Cleared so that gmPlyRespawnWatch notes the first frame out of view afresh for this death.
  p->mode &= ~kGmPlyMdOffScreenDead;
  if (dmgOnCart(p)) {
    p->action |= kDmgCartAction;
    p->cartHeading = gmPlyCartGravity;
    o.angle[0] = o.angle[1] = o.angle[2] = 0;
    o.moveFlags &= ~kGmMoveGroundSpeed;
  }
  o.flags |= kGmObjDefeated;
  // From here on the player counts as out of play, for the guards here and for the other player's
  // flights and respawn tests.
  p->status = (p->status & ~(kGmPlyStBarrier | kGmPlyStShield2)) | kGmPlyStCarried;
  const bool under = (p->status & kGmPlyStUnderWater) != 0;
  gmPlyPlayCue(p, under ? "Damage3" : "Damage1", under ? "RV_Damage3" : "RV_Damage1");
  o.moveFlags &= ~0x10u;
  p->airTimer = 0.0f;
  // Zero bits are also 0.0f, so gmPlyRespawnWatch, which reads this word as a float, finds no
  // delay left.
  gmPlyTimer(p).i = 0;
  gmPlyCounter(p) = 0;
}

// Throws the player back, against its facing: 1.5 to the right when facing left. With the push
// status it goes 6 to the right whatever the facing, and is turned that way.
void gmPlyEnterHurt(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  gmPlyStateReset(p);
  if (!(p->status & kGmPlyStPush)) {
    o.speed.x = gmPlyFacingLeft(p) ? 1.5f : -1.5f;
    o.speed.y = -3.0f;
  } else {
    o.speed.x = 6.0f;
    o.speed.y = gmStageNo == 16 ? -4.5f : -3.0f;
    dmgFaceRight(p);
  }
  o.groundSpeed = 0.0f;
  // A super player is thrown less far: (-1.5, -3) becomes (-0.75, -2.1).
  if (p->status & kGmPlyStSuper) {
    o.speed.x *= 0.5f;
    o.speed.y *= 0.7f;
  }
  dmgLoop(p, 36);
  p->hurtTimer = p->hurtTime;
  // The ground bit has to go, since dmgHurtStep ends the hurt as soon as the player stands on the
  // ground.
  o.moveFlags = (o.moveFlags & ~kGmMoveGround) | 0x8010u;
  p->box[kGmPlyBoxBody].resistance = 255;
  gmPlyRumbleFor(p, 0x8000, 60.0f);
  p->stateFunc = dmgHurtStep;
}

void gmPlyEnterDeath(GM_PLY_WORK* p) {
  if (dmgOutOfPlay(p)) return;
  GM_OBJ_WORK& o = p->obj;
  dmgDeathStart(p);
  // Negative y is up: the body leaves with the full speed of a jump. This follows dmgDeathStart,
  // as does the depth for the second lane, which replaces the one set there.
  o.speed.y = -p->jumpSpeed;
  o.accel = GM_VEC3{0.0f, 0.0f, 0.0f};
  if (dmgTwoLane() && (o.flags & kGmObjLayer1)) o.pos.z = gmPlyLaneDepth(1) + 32.0f;
  gmPlySetMotion(p, 37);
  gmPlyRumbleFor(p, 0x8000, 90.0f);
  p->stateFunc = dmgDeathStep;
}

void gmPlyEnterDeathFlung(GM_PLY_WORK* p) {
  if (dmgOutOfPlay(p)) return;
  GM_OBJ_WORK& o = p->obj;
  dmgDeathStart(p);
  // Two thirds of a jump, so a jump speed of 6 gives -4, plus 8 a frame along z. The step is the
  // respawn watch alone, so loop 57 stays on for the whole fall.
  o.speed.y = -2.0f * p->jumpSpeed / 3.0f;
  o.accel.y = 0.0f;
  o.speed.z = 8.0f;
  dmgLoop(p, 57);
  gmPlyRumbleFor(p, 0x8000, 90.0f);
  p->stateFunc = gmPlyRespawnWatch;
}

// True while the wait counter runs, input is not locked and the other player is not in state 157.
// A missing other player does not block it.
int gmPlyRespawnWaiting(const GM_PLY_WORK* p) {
  const GM_PLY_WORK* other = gmPlyOtherPlayer(p);
  return p->frameCounter > 0 && !(p->status & kGmPlyStInputLocked) && !(other && other->state == 157);
}

// Watches a dying player until it leaves the view, then decides whether it may return. Stages 12,
// 15 and 28 onward have no return here, and play mode 1 has it just for the offline partner.
void gmPlyRespawnWatch(GM_PLY_WORK* p) {
  if (gmStageNo >= 28 || gmStageNo == 12 || gmStageNo == 15) return;
  const bool partner = p->kind == 1;
  if (gmPlayMode == 1 && !(partner && !dmgOnline())) return;
  GM_OBJ_WORK& o = p->obj;
  const GM_PLY_WORK* other = gmPlyOtherPlayer(p);
  if (gmObjOutOfView(&o)) {
    // The flag latches the first frame out of view: the wait is set once, and the watch goes on
    // even if the camera catches up with the body.
    if (!(p->mode & kGmPlyMdOffScreenDead)) {
      p->frameCounter = dmgOnline() && !dmgOtherOut(other) && gmMainState.lives > 0 ? kGmPlyRespawnWait : 0;
      p->mode |= kGmPlyMdOffScreenDead;
    }
    o.dispFlags |= kGmDispHidden;
    o.moveFlags |= kGmMoveNoMoveCb;
  }
  if (!(p->mode & kGmPlyMdOffScreenDead)) return;
  float& timer = gmPlyTimer(p).f;
  if (timer != 0.0f) {
    timer = gmTimerDec(timer);
    return;
  }
  // Tested before the state 157 check because it also covers a missing other player, which the
  // next line would dereference.
  if (dmgOtherOut(other)) {
    p->frameCounter = 0;
    return;
  }
  if (other->state == 157) return;
  // Online the return needs a life and the confirm press; the life itself is taken in
  // gmPlyEnterRespawn. The offline partner returns without either.
  if (dmgOnline()) {
    if (gmMainState.lives < 1) {
      p->frameCounter = 0;
      return;
    }
    p->frameCounter = kGmPlyRespawnWait;
    if (gmPlyConfirmPressed(p)) gmPlyChangeState(p, 31);
  } else if (partner) {
    gmPlyChangeState(p, 31);
  }
}

namespace {
// Declared ahead because gmPlyEnterRespawn uses them, while their bodies stand below with the
// other flight helpers.
void dmgFlySetUp(GM_PLY_WORK* p, const GM_PLY_WORK* other, uint32_t clearMove);
void dmgRespawnFlyStep(GM_PLY_WORK* p);
}  // namespace

// Three ways back: the partner offline or from stage 28 on goes to state 44, a player with the fly
// flag flies to the other one, and any other online player appears at the other one for the price
// of a life.
void gmPlyEnterRespawn(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  GM_PLY_WORK* other = gmPlyOtherPlayer(p);
  // The reset comes first so that it cannot wipe the speed-up time taken from the other player;
  // the parameters are loaded last, with both in place.
  auto comeBack = [&] {
    o.dispFlags &= ~kGmDispHidden;
    o.moveFlags &= ~kGmMoveNoMoveCb;
    gmPlyFullReset(p);
    // Without another player there is no speed-up to take over.
    if (other) p->speedUpTimer = other->speedUpTimer;
    gmPlyLoadParams(p);
  };
  if (gmStageNo >= 28 || !dmgOnline()) {
    if (p->kind != 1) return;
    comeBack();
    gmPlyChangeState(p, 44);
    return;
  }
  if (!other) return;
  // gmPlyEdgeHold sets this flag for a player squeezed out of the view. If the other player is
  // out, or is itself in a flight or waiting beside, there is nobody to fly to: the flag is
  // dropped and play goes on in state 0.
  if (p->mode & kGmPlyMdRespawnFly) {
    if ((other->status & kGmPlyStCarried) || (other->state == 31 && (other->mode & kGmPlyMdRespawnFly)) ||
        other->state == 32 || other->state == 33) {
      p->mode &= ~kGmPlyMdRespawnFly;
      gmPlyChangeState(p, 0);
      return;
    }
    // Clears more than state 32 does (0x2081): bits 0x2, 0x4 and 0x8 are contact bits that can pin
    // a player at an edge.
    dmgFlySetUp(p, other, 0x40208Fu);
    p->stateFunc = dmgRespawnFlyStep;
    return;
  }
  p->frameCounter = 0;
  comeBack();
  const float up = gmPlyProbeDistance(3, other, 32.0f, nullptr);
  o.pos = GM_VEC3{other->obj.pos.x, other->obj.pos.y - up, other->obj.pos.z};
  o.flags = (o.flags & ~kGmObjLayer1) | (other->obj.flags & kGmObjLayer1);
  dmgFaceRight(p);
  o.moveFlags &= ~kGmMoveGravity;
  gmPlyTimer(p).i = kDmgRespawnLoad;
  // No test here that a life is left: gmPlyRespawnWatch makes it before it asks for state 31.
  --gmMainState.lives;
  dmgLoop(p, 39);
  gmPlyAttachJumpBall(p);
  p->stateFunc = dmgRespawnStep;
}

void gmPlyStartTransform(GM_PLY_WORK* p) { gmPlyChangeState(p, 24); }

void gmPlyEnterTransform(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  gmPlyTransformDepth = static_cast<int32_t>(o.pos.z);
  if (dmgOutOfPlay(p)) return;
  // Ground contact and slope are read before the state reset, because the lift below depends on
  // both.
  const bool grounded = gmPlyOnGround(p);
  float lift[2] = {0.0f, 0.0f};
  if (grounded) {
    // The lift is 3 units straight off the surface. On flat ground (angle 0) the angle is 0x4000,
    // giving (0, -3); on a slope of 0x2000 it is about (2.1, -2.1).
    const uint16_t a = uint16_t(0x4000 - o.angle[2]);
    lift[0] = qxCosAngle(a) * 3.0f;
    lift[1] = -qxSinAngle(a) * 3.0f;
  }
  gmPlyStateReset(p);
  o.moveFlags &= ~kGmMoveGravity;
  o.flags |= kGmObjDefeated;
  if (dmgOnCart(p)) o.moveFlags |= 0x2100;
  if (grounded) {
    // The contacts are cleared along with the lift, so the player floats free of the ground during
    // the scene.
    o.moveFlags = (o.moveFlags & ~kGmMoveContacts) | 0x10u;
    o.pos.x += lift[0];
    o.pos.y += lift[1];
  }
  // Kept because the angle is zeroed for everybody; a player on a cart gets its tilt back.
  const uint16_t ground = o.angle[2];
  o.speed = o.accel = GM_VEC3{0.0f, 0.0f, 0.0f};
  o.groundSpeed = 0.0f;
  o.angle[2] = 0;
  if (dmgOnCart(p)) {
    o.angle[2] = ground;
    p->action |= kDmgCartTransform;
    o.pos.z = kDmgCartTransformDepth;
  }
  gmPlySetMotion(p, 50);
  gmPlyTimer(p).f = kDmgTransformFrames;
  gmPlyCounter(p) = 0;
  gmPlyEffTransform(p);
  p->stateFunc = dmgTransformStep;
}

namespace {

constexpr uint32_t kDmgMdBeside = 0x8;  // slot 0 waits beside the other player
// The speed grows before each step, so from 8 it reaches the cap of 32 after 48 steps.
constexpr float kDmgFlyStart = 8.0f, kDmgFlyStep = 0.5f, kDmgFlyCap = 32.0f;

// The same word has two uses: in state 32 the arrival flags, in state 33 the phase, 0 for hovering
// and 1 for flying in.
uint32_t& dmgArrival(GM_PLY_WORK* p) { return p->obj.word[0].u; }

void dmgFaceOther(GM_PLY_WORK* p, const GM_PLY_WORK* other) {
  const bool left = other->obj.pos.x < p->obj.pos.x;
  if (left != gmPlyFacingLeft(p)) gmPlyToggleFacing(p);
}

// The flight set-up shared by state 32 and the flying respawn.
void dmgFlySetUp(GM_PLY_WORK* p, const GM_PLY_WORK* other, uint32_t clearMove) {
  // Takes the player out of touch, hits and map collision and puts it on the other player's layer.
  // The ride handles are emptied so that no platform keeps hold of it. gmPlyFlyToPartner comes
  // last, since it sets the velocity that is zeroed above.
  GM_OBJ_WORK& o = p->obj;
  p->box[kGmPlyBoxTouch].flags &= ~kGmHitActive;
  o.moveFlags = (o.moveFlags & ~clearMove) | 0x110u;
  o.flags = (o.flags & ~kGmObjLayer1) | kGmObjDefeated | (other->obj.flags & kGmObjLayer1);
  o.mapHits = 0;
  o.rideOn = o.rideX = GM_OBJ_HANDLE{};
  o.speed = o.accel = GM_VEC3{0.0f, 0.0f, 0.0f};
  o.groundSpeed = 0.0f;
  o.angle[2] = 0;
  dmgFaceOther(p, other);
  dmgLoop(p, 39);
  gmPlyAttachJumpBall(p);
  gmPlyTrailEmit(p, 1);
  gmPlyFlyToPartner(p, 0.0f, 0.0f, kDmgFlyStart, kDmgFlyStep, kDmgFlyCap);
}

// The end of a flight to the other player: back in the hit pass, touched
// again and colliding with the map again (the set-up turned all three off).
void dmgFlyLanded(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  o.flags &= ~kGmObjDefeated;
  o.groundSpeed = 0.0f;
  o.speed = GM_VEC3{0.0f, 0.0f, 0.0f};
  p->box[kGmPlyBoxTouch].flags |= kGmHitActive;
  o.moveFlags = (o.moveFlags & ~0x110u) | kGmMoveGravity;
}

// Arrival does not lead straight into play: state 33 lets the player hover until it presses
// confirm. The fly flag stays on until then, which tells the other player's entries that this one
// is in flight.
void dmgRespawnFlyStep(GM_PLY_WORK* p) {
  if (dmgOutOfPlay(p)) {
    dmgFlyLanded(p);
    return;
  }
  if (!gmPlyFlyToPartnerStep(p)) return;
  dmgFlyLanded(p);
  p->mode &= ~kGmPlyMdRespawnFly;
  p->obj.angle[2] = 0;
  gmPlyChangeState(p, 33);
}

// Every way out of the flight ends it as the flying respawn's does: a
// player left without map collision would fall through the floor it lands
// on and out of the stage.
void dmgFlyToOtherStep(GM_PLY_WORK* p) {
  if (dmgOutOfPlay(p)) {
    dmgFlyLanded(p);
    gmPlyChangeState(p, 0);
    return;
  }
  if (!gmPlyFlyToPartnerStep(p)) return;
  dmgFlyLanded(p);
  GM_OBJ_WORK& o = p->obj;
  const GM_PLY_WORK* other = gmPlyOtherPlayer(p);
  // Copied before the state changes below, whose entries may use the word anew. With 0x5 and the
  // other player running on the ground, the player lands at its position in state 0 and takes its
  // ground speed.
  const uint32_t mode = dmgArrival(p);
  if ((mode & 0x1) && other && gmPlyOnGround(other)) {
    o.pos = other->obj.pos;
    gmPlyLand(p, 0);
    gmPlyChangeState(p, 0);
  } else {
    gmPlyChangeState(p, (mode & 0x2) ? 16 : 17);
  }
  // The speed is handed over after the state change, so the entry cannot undo it. The other player
  // may be missing, as a flight without one also counts as arrived.
  if ((mode & 0x4) && other) {
    if (other->obj.moveFlags & kGmMoveNoGroundXY) {
      o.speed.x = other->obj.speed.x;
      o.speed.y = other->obj.speed.y;
    } else {
      o.groundSpeed = other->obj.groundSpeed;
    }
  }
  if (!(mode & 0x8)) {
    p->hurtTimer = p->hurtTime;
    p->box[kGmPlyBoxBody].resistance = 255;
  }
}

// Hovers behind the other player until confirm is pressed, then closes in and jumps off. If the
// other one goes out, this player dies too.
void dmgBesideStep(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  const GM_PLY_WORK* other = gmPlyOtherPlayer(p);
  if (dmgOtherOut(other)) {
    gmPlyChangeState(p, 23);
    return;
  }
  if (gmPlyConfirmPressed(p)) dmgArrival(p) = 1;
  o.flags = (o.flags & ~kGmObjLayer1) | (other->obj.flags & kGmObjLayer1);
  if (gmPlyFacingLeft(other) != gmPlyFacingLeft(p)) gmPlyTurnAround(p, 0x1000);
  const bool withZ = dmgTwoLane() || gmStageNo == 17;
  const GM_OBJ_WORK& q = other->obj;
  if (dmgArrival(p) == 0) {
    uint32_t& angle = gmPlyTimer(p).u;
    // 0x200 a frame makes one bob of 8 units up and down last 128 frames.
    angle = uint16_t(angle + 0x200);
    const uint16_t bob = uint16_t(angle);
    float bx = 0.0f, by = qxSinAngle(bob) * 8.0f;
    gmRotate2D(&bx, &by, uint16_t(-q.moveAngle));
    // The place is 24 behind and 16 above the other player, turned with its slope and the gravity
    // direction.
    float ox = gmPlyFacingLeft(other) ? 24.0f : -24.0f, oy = -16.0f;
    gmRotate2D(&ox, &oy, uint16_t(q.angle[2] + q.moveAngle));
    const float tx = q.pos.x + bx + ox, ty = q.pos.y + by + oy;
    float nx = gmApproachDiv(4, o.pos.x, tx, 15.0f, 0.5f);
    float ny = gmApproachDiv(4, o.pos.y, ty, 15.0f, 0.5f);
    // Keeps the player within 96 by 64 of the other one, however fast that moves. With the other
    // at x 500 and this one at 300, the result is at least 404, a speed of 104 for this frame.
    nx = std::clamp(nx, q.pos.x - 96.0f, q.pos.x + 96.0f);
    ny = std::clamp(ny, q.pos.y - 64.0f, q.pos.y + 64.0f);
    o.speed.x = nx - o.pos.x;
    o.speed.y = ny - o.pos.y;
    o.speed.z = withZ ? gmApproachDiv(4, o.pos.z, q.pos.z, 15.0f, 0.5f) - o.pos.z : 0.0f;
    return;
  }
  const float target[3] = {q.pos.x, q.pos.y, q.pos.z};
  if (gmPlyApproachOther(p, other, target, 2, withZ)) gmPlyRejoinJump(p);
}

}  // namespace

void gmPlyFlyToPartner(GM_PLY_WORK* p, float offsetX, float offsetY, float start, float step, float cap) {
  GM_OBJ_WORK& o = p->obj;
  // The reaction fields hold offset, growth and cap for the length of the flight and the timer
  // word holds the speed, so nothing else may write them until arrival.
  p->reaction[0] = offsetX;
  p->reaction[1] = offsetY;
  p->reaction[2] = step;
  p->reaction[3] = cap;
  o.moveFlags = (o.moveFlags & ~0x400081u) | 0x8010u;
  o.groundSpeed = 0.0f;
  gmPlyTimer(p).f = start;
  gmPlyFlyToPartnerAim(p);
}

// Points the velocity at the target and returns 1 while more than this step remains. At speed 8, a
// distance of 30 gives a step of 8 and 1; a distance of 5 gives a step of 5 and 0.
int gmPlyFlyToPartnerAim(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  const GM_PLY_WORK* other = gmPlyOtherPlayer(p);
  const float speed = gmPlyTimer(p).f;
  float dx = 0.0f, dy = 0.0f, d = 0.0f;
  if (other) {
    dx = other->obj.pos.x + p->reaction[0] - o.pos.x;
    dy = other->obj.pos.y + p->reaction[1] - o.pos.y;
    d = std::sqrt(dx * dx + dy * dy);
  }
  // Nothing to fly to also returns 0, which the step takes as arrival. The zero distance test also
  // protects the division by d below.
  if (!other || (other->status & kGmPlyStCarried) || other->state == 31 || other->state == 33 || d == 0.0f) {
    o.speed = GM_VEC3{0.0f, 0.0f, 0.0f};
    return 0;
  }
  const float step = std::min(speed, d);
  const QX_ANGLE a = qxRadToAngle(qxAtan2(dy, dx));
  o.speed.x = qxCosAngle(a) * step;
  o.speed.y = qxSinAngle(a) * step;
  // Depth closes in the same time as the flat distance: 32 deep over 64 at a step of 8 is 4 a
  // frame, both done in 8.
  if (dmgTwoLane()) o.speed.z = step * (other->obj.pos.z - o.pos.z) / d;
  return d >= speed ? 1 : 0;
}

int gmPlyFlyToPartnerStep(GM_PLY_WORK* p) {
  float& speed = gmPlyTimer(p).f;
  speed = std::min(speed + p->reaction[2], p->reaction[3]);
  if (gmPlyFlyToPartnerAim(p)) return 0;
  GM_OBJ_WORK& o = p->obj;
  // A missing other player leaves the player where it is.
  if (const GM_PLY_WORK* other = gmPlyOtherPlayer(p)) {
    // Set exactly onto the target, so no rounding is left over from the last step.
    o.pos.x = other->obj.pos.x + p->reaction[0];
    o.pos.y = other->obj.pos.y + p->reaction[1];
    if (dmgTwoLane()) o.pos.z = other->obj.pos.z;
  }
  o.moveFlags = (o.moveFlags & ~kGmMoveNoGroundXY) | kGmMoveGravity;
  return 1;
}

int gmPlyApproachOther(GM_PLY_WORK* p, const GM_PLY_WORK* other, const float target[3], int32_t n, bool withZ) {
  GM_OBJ_WORK& o = p->obj;
  const GM_OBJ_WORK& q = other->obj;
  auto axis = [n](float from, float to, float otherDisp) {
    // The least step beats the other player's own movement by 1, so the gap shrinks even while it
    // runs away: if it moved 6, the step is at least 7, up to the cap of 32.
    const float least = std::max(1.0f, std::fabs(otherDisp) + 1.0f);
    return gmApproachDiv(n, from, to, 32.0f, least) - from;
  };
  const float sx = axis(o.pos.x, target[0], q.moveDisp.x);
  const float sy = axis(o.pos.y, target[1], q.moveDisp.y);
  const float sz = withZ ? axis(o.pos.z, target[2], q.moveDisp.z) : 0.0f;
  o.speed = GM_VEC3{sx, sy, sz};
  const float dx = target[0] - (o.pos.x + sx), dy = target[1] - (o.pos.y + sy);
  const float dz = withZ ? target[2] - (o.pos.z + sz) : 0.0f;
  // 16 is 4 squared, measured from where this step would end. On arrival the step goes into the
  // position and the velocity is zeroed, so the movement is not applied twice.
  if (dx * dx + dy * dy + dz * dz > 16.0f) return 0;
  o.pos.x += sx;
  o.pos.y += sy;
  o.pos.z += sz;
  o.speed = GM_VEC3{0.0f, 0.0f, 0.0f};
  return 1;
}

void gmPlyRejoinJump(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  o.flags &= ~kGmObjDefeated;
  o.moveFlags = (o.moveFlags & ~kGmMoveNoMap) | kGmMoveGravity;
  if (p->slot == 0) p->mode &= ~kDmgMdBeside;
  gmPlyChangeState(p, 17);
  gmPlyAfterRebound(p);
  // The jump velocity is set after the state change and gmPlyAfterRebound, so it is what the fall
  // starts with.
  float vx = 0.0f, vy = -4.0f;
  gmRotate2D(&vx, &vy, o.moveAngle);
  o.speed.x = vx;
  o.speed.y = vy;
  p->hurtTimer = p->hurtTime;
  p->box[kGmPlyBoxBody].resistance = 255;
}

void gmPlyFlyToOther(GM_PLY_WORK* p, uint32_t arrival) {
  gmPlyChangeState(p, 32);
  // Replaces just the low four bits: 0x13 with arrival 0x4 becomes 0x14.
  if (p->state == 32) dmgArrival(p) = (dmgArrival(p) & ~0xFu) | (arrival & 0xFu);
}

void gmPlyEnterFlyToOther(GM_PLY_WORK* p) {
  const GM_PLY_WORK* other = gmPlyOtherPlayer(p);
  // Refused before anything is touched, so the player carries on as it was. A partner already in
  // state 32 is refused as well, or the two would chase each other.
  if (!other || (other->status & kGmPlyStCarried) || (other->state == 31 && (other->mode & kGmPlyMdRespawnFly)) ||
      other->state == 32 || other->state == 33 || other->state == 44)
    return;
  gmPlyStateReset(p);
  dmgFlySetUp(p, other, 0x2081u);
  p->stateFunc = dmgFlyToOtherStep;
}

void gmPlyEnterBeside(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  if (!gmPlyOtherPlayer(p)) {
    gmPlyChangeState(p, 0);
    return;
  }
  dmgLoop(p, 39);
  gmPlyAttachJumpBall(p);
  // dmgFlyLanded has just put the player back into hits and map collision; both are turned off
  // again for the wait, until gmPlyRejoinJump.
  o.flags |= kGmObjDefeated;
  o.moveFlags = (o.moveFlags & ~0x81u) | 0x8110u;
  o.mapHits = 0;
  if (p->slot == 0) p->mode |= kDmgMdBeside;
  p->airTimer = 0.0f;
  o.speed.x = o.speed.y = 0.0f;
  o.groundSpeed = 0.0f;
  // Angle 0 starts the bob at its middle, and arrival 0 starts the hovering phase.
  gmPlyTimer(p).i = 0;
  dmgArrival(p) = 0;
  gmPlyRumbleFor(p, 0x4000, 30.0f);
  p->stateFunc = dmgBesideStep;
}
