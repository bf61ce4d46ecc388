/*
 * Runs a player's hurt, death, respawn and super transformation. The gmPlyEnter functions prepare
 * the player for a state and install a frame routine in stateFunc, which waits for the ground, a
 * motion's end or a timer before it changes state. Death goes through gmPlyDie, which sets the
 * carried flag, and the out-of-play tests then turn away further kills. Once the dead player has
 * left the view, gmPlyRespawnWatch decides whether state 31 may bring it back. The gmPlyTimer word
 * holds a float in some states and an integer in others, so an entry and its step must agree on
 * the form.
 */
#include "game/player/gmPlyDamage.h"

#include <string>

#include "game/manager/gmDepth.h"
#include "game/manager/gmMain.h"
#include "game/manager/gmPadVib.h"
#include "game/manager/gmSound.h"
#include "game/manager/gmSysStandIn.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmRand.h"
#include "game/player/gmPlyActionStandIn.h"
#include "game/player/gmPlyAir.h"
#include "game/player/gmPlyAirStates.h"
#include "game/player/gmPlyCartStates.h"
#include "game/player/gmPlyForms.h"
#include "game/player/gmPlyInput.h"
#include "game/player/gmPlyIntegrate.h"
#include "game/player/gmPlyLaterStandIn.h"
#include "game/player/gmPlyMotion.h"
#include "game/player/gmPlyProbe.h"
#include "game/player/gmPlyStandIn.h"
#include "game/player/gmPlyState.h"
#include "game/player/gmPlyStates_local.h"
#include "game/player/gmPlyTables.h"
#include "graphics/qxMath.h"
#include "graphics/qxTrig.h"
#include "platform/plCallLog.h"

// One value shared by all players, in whole units. gmPlyEnterTransform writes it even when it then
// refuses an out-of-play player.
int32_t gmPlyTransformDepth = 0;

namespace {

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

// The hurt state lasts until the player lands. The body box's was-hit flag is cleared before the
// change to state 0.
void dmgHurtStep(GM_PLY_WORK* p) {
  if (!gmPlyOnGround(p)) return;
  p->box[kGmPlyBoxBody].flags &= ~kGmHitWasHit;
  gmPlyLand(p, 0);
  gmPlyChangeState(p, 0);
}

// Shared by states 23 and 30: both fall off the screen toward the front.
void dmgDeathStart(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  gmPlyDie(p);
  o.speed.x = 0.0f;
  o.groundSpeed = 0.0f;
  o.angle[2] = 0;
  o.pos.z = gmDepthPlayfieldFront() + 16.0f;
}

// The fall starts in motion 37 and loops 38 once that has ended. On a cart the body also turns by
// 0x400 a frame, a full turn in 64 frames.
void dmgDeathStep(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  if (p->motion == 37 && dmgMotionEnded(p)) dmgLoop(p, 38);
  if (dmgOnCart(p)) o.angle[2] = uint16_t(o.angle[2] + 0x400);
  if (p->kind == 2) {
    // The counter word holds the frames to the next sparks as a float.
    GM_OBJ_WORD& w = p->obj.word[1];
    w.f = gmTimerDec(w.f);
    if (w.f == 0.0f) {
      gmPlyEffect(p, "gmPlyEffScatter");
      // The next gap is random, from 0 + 2 = 2 to 7 + 2 = 9.
      w.f = float((gmRand2() & 7) + 2);
    }
  }
  gmPlyRespawnWatch(p);
}

// One timer drives the whole sequence from 145 down: the burst at 70, the change of form at 60,
// the return to state 0 at zero. The tests use the truncated value, which may stay the same for
// several frames if the timer falls by less than one, so the motion and super-status checks keep
// each event from repeating.
void dmgTransformStep(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  float& timer = gmPlyTimer(p).f;
  timer = gmTimerDec(timer);
  const int32_t whole = qxTruncInt(timer);
  if (p->motion == 50) {
    if (dmgMotionEnded(p)) dmgLoop(p, 51);
  } else if (p->motion != 52 && whole == 70) {
    gmPlySetMotion(p, 52);
    const float at[3] = {o.pos.x, o.pos.y, o.pos.z};
    gmPlyParticleBurst(2, at, 0.0f, 0.0f);
  }
  if (whole == 60 && !(p->status & kGmPlyStSuper)) {
    // The motion is saved before the form change and restored after it. Then the loop flag is set,
    // along with the flags that hold the player through the sequence: no gravity, defeated, and
    // 0x2100 on a cart. The end of the sequence undoes those holds.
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
  // Written every frame, so nothing else can shift the player's depth for long while the sequence
  // runs.
  o.pos.z = float(gmPlyTransformDepth);
  if (timer != 0.0f) return;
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

void dmgRespawnStep(GM_PLY_WORK* p) {
  int32_t& timer = gmPlyTimer(p).i;
  // Starting from 15, fourteen calls return here and the fifteenth goes on to the jump.
  if (--timer >= 1) return;
  GM_OBJ_WORK& o = p->obj;
  o.moveFlags |= kGmMoveGravity;
  // The state change comes first because the lines below replace parts of what it sets up: the
  // timer, the status bits and the frame routine, which becomes the falling one for foot or cart.
  gmPlyChangeState(p, 17);
  gmPlyTimer(p).i = 0;
  if (p->springTimer == 0.0f) p->status &= ~0x20u;
  p->status = (p->status & ~0x8Eu) | kGmPlyStNotJump;
  p->stateFunc = (p->status & kGmPlyStCart) ? gmPlyFallMainLorry : gmPlyFallMain;
  p->hurtTimer = p->hurtTime;
  p->box[kGmPlyBoxBody].resistance = 255;
}

}  // namespace

void gmPlyRumbleFor(const GM_PLY_WORK* p, uint16_t strength, float frames) {
  if (p->slot > 1 || !(gmGameFlags & kGmGfVibration)) return;
  const GM_PAD_VIB_REQUEST rumble{kGmPadVibConstant, frames, 0.0f, 0.0f, 0.0f, strength, strength, 0};
  gmPadVibStart(p->slot, rumble);
}

void gmPlyKill(GM_PLY_WORK* p) {
  // Logged before the test, so a kill that is turned away shows up in the log too.
  plCallLog("gmPlyKill " + std::to_string(p->slot));
  if (dmgOutOfPlay(p)) return;
  gmPlyChangeState(p, 23);
}

// Turns a live player into a dead one, without choosing a motion or a launch speed; the death
// entries add those. A second call does nothing, because the first one sets the carried flag.
void gmPlyDie(GM_PLY_WORK* p) {
  if (dmgOutOfPlay(p)) return;
  GM_OBJ_WORK& o = p->obj;
  // After co-op damage the two players are moved apart, slot 0 to the left and slot 1 to the
  // right: both at x 100 end up at 84 and 116.
  if (gmStageNo < 28 && (p->mode & kGmPlyMdCoopDamaged)) o.pos.x += p->slot == 0 ? -16.0f : 16.0f;
  if (p->status & kGmPlyStFixedCamera) {
    o.dispFlags &= ~0x400100u;
    p->status &= ~kGmPlyStFixedCamera;
  }
  if (p->status & kGmPlyStSuper) gmPlyRevertForm(p);
  if (p->slot == 0 && (gmMusicState & kGmMusicOver0Timer)) gmSoundStopOverMusic0();
  if (p->slot == 1 && (gmMusicState & kGmMusicOver1Timer)) gmSoundStopOverMusic1();
  gmPlyStateReset(p);
  o.moveFlags |= 0x300;
  dmgFaceRight(p);
  // Cleared so that gmPlyRespawnWatch notices this death leaving the view as a new event.
  p->mode &= ~kGmPlyMdOffScreenDead;
  if (dmgOnCart(p)) {
    p->action |= kDmgCartAction;
    p->cartHeading = gmPlyCartGravity;
    o.angle[0] = o.angle[1] = o.angle[2] = 0;
    o.moveFlags &= ~kGmMoveGroundSpeed;
  }
  o.flags |= kGmObjDefeated;
  p->status = (p->status & ~(kGmPlyStBarrier | kGmPlyStShield2)) | kGmPlyStCarried;
  const bool under = (p->status & kGmPlyStUnderWater) != 0;
  gmPlyPlayCue(p, under ? "Damage3" : "Damage1", under ? "RV_Damage3" : "RV_Damage1");
  o.moveFlags &= ~0x10u;
  p->airTimer = 0.0f;
  // Zero has the same bits as an integer and as a float, so gmPlyRespawnWatch, which reads the
  // timer as a float, sees no delay left.
  gmPlyTimer(p).i = 0;
  gmPlyCounter(p) = 0;
}

void gmPlyEnterHurt(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  gmPlyStateReset(p);
  if (!(p->status & kGmPlyStPush)) {
    // The knock-back goes against the facing: a player facing left is thrown right. With the push
    // flag the throw is always to the right, and the player is turned that way.
    o.speed.x = gmPlyFacingLeft(p) ? 1.5f : -1.5f;
    o.speed.y = -3.0f;
  } else {
    o.speed.x = 6.0f;
    o.speed.y = gmStageNo == 16 ? -4.5f : -3.0f;
    dmgFaceRight(p);
  }
  o.groundSpeed = 0.0f;
  if (p->status & kGmPlyStSuper) {
    // The super form is thrown less far: 1.5 across and -3.0 up become 0.75 and -2.1.
    o.speed.x *= 0.5f;
    o.speed.y *= 0.7f;
  }
  dmgLoop(p, 36);
  p->hurtTimer = p->hurtTime;
  // The ground flag has to go, since dmgHurtStep ends the state as soon as the player counts as on
  // the ground.
  o.moveFlags = (o.moveFlags & ~kGmMoveGround) | 0x8010u;
  p->box[kGmPlyBoxBody].resistance = 255;
  gmPlyRumbleFor(p, 0x8000, 60.0f);
  p->stateFunc = dmgHurtStep;
}

void gmPlyEnterDeath(GM_PLY_WORK* p) {
  // Tested before dmgDeathStart, because gmPlyDie sets the very flag that this test looks for.
  if (dmgOutOfPlay(p)) return;
  GM_OBJ_WORK& o = p->obj;
  dmgDeathStart(p);
  o.speed.y = -p->jumpSpeed;
  o.accel = GM_VEC3{0.0f, 0.0f, 0.0f};
  // Replaces the front depth that dmgDeathStart has just set, so it must come after that call.
  if (dmgTwoLane() && (o.flags & kGmObjLayer1)) o.pos.z = gmPlyLaneDepth(1) + 32.0f;
  gmPlySetMotion(p, 37);
  gmPlyRumbleFor(p, 0x8000, 90.0f);
  p->stateFunc = dmgDeathStep;
}

void gmPlyEnterDeathFlung(GM_PLY_WORK* p) {
  if (dmgOutOfPlay(p)) return;
  GM_OBJ_WORK& o = p->obj;
  dmgDeathStart(p);
  // Two thirds of the jump speed: a jump speed of 6 gives -4. The depth speed set below carries
  // the player toward the viewer.
  o.speed.y = -2.0f * p->jumpSpeed / 3.0f;
  o.accel.y = 0.0f;
  o.speed.z = 8.0f;
  dmgLoop(p, 57);
  gmPlyRumbleFor(p, 0x8000, 90.0f);
  p->stateFunc = gmPlyRespawnWatch;
}

// True only while a wait is granted, input is not locked and the other player is not in state 157.
int gmPlyRespawnWaiting(const GM_PLY_WORK* p) {
  const GM_PLY_WORK* other = gmPlyOtherPlayer(p);
  return p->frameCounter > 0 && !(p->status & kGmPlyStInputLocked) && !(other && other->state == 157);
}

void gmPlyRespawnWatch(GM_PLY_WORK* p) {
  // Stages 12, 15 and 28 upward have no respawn from here, and in play mode 1 only an offline
  // partner gets one.
  if (gmStageNo >= 28 || gmStageNo == 12 || gmStageNo == 15) return;
  const bool partner = p->kind == 1;
  if (gmPlayMode == 1 && !(partner && !dmgOnline())) return;
  GM_OBJ_WORK& o = p->obj;
  const GM_PLY_WORK* other = gmPlyOtherPlayer(p);
  if (gmObjOutOfView(&o)) {
    // The mode flag latches the first frame out of view, so the wait is set once per death. It is
    // granted only online, with the other player in play and a life left; otherwise it is 0 and
    // gmPlyRespawnWaiting answers no.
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
  // A missing other player ends the function here, so the state test below can read the pointer.
  if (dmgOtherOut(other)) {
    p->frameCounter = 0;
    return;
  }
  // State 157 moves the other player between depth lanes, and an online respawn copies its
  // position and lane, so the respawn waits until that is over.
  if (other->state == 157) return;
  if (dmgOnline()) {
    if (gmMainState.lives < 1) {
      p->frameCounter = 0;
      return;
    }
    // Refilled on every frame that gets this far, until the confirm press changes the state.
    p->frameCounter = kGmPlyRespawnWait;
    if (gmPlyConfirmPressed(p)) gmPlyChangeState(p, 31);
  } else if (partner) {
    gmPlyChangeState(p, 31);
  }
}

void gmPlyEnterRespawn(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  GM_PLY_WORK* other = gmPlyOtherPlayer(p);
  auto comeBack = [&] {
    o.dispFlags &= ~kGmDispHidden;
    o.moveFlags &= ~kGmMoveNoMoveCb;
    gmPlyFullReset(p);
    // Without another player there is no speed-up to take over.
    if (other) p->speedUpTimer = other->speedUpTimer;
    gmPlyLoadParams(p);
  };
  // Offline, or from stage 28 on, only a partner comes back. It continues in state 44 and costs no
  // life.
  if (gmStageNo >= 28 || !dmgOnline()) {
    if (p->kind != 1) return;
    comeBack();
    gmPlyChangeState(p, 44);
    return;
  }
  if (p->mode & kGmPlyMdRespawnFly) return;  // the flight to the other player is not built yet
  if (!other) return;
  p->frameCounter = 0;
  comeBack();
  // The player appears above the other one by the probed distance: with the other at y 200 and a
  // result of 32, it starts at 168. The layer flag is copied as well, so both share a lane.
  const float up = gmPlyProbeDistance(3, other, 32.0f, nullptr);
  o.pos = GM_VEC3{other->obj.pos.x, other->obj.pos.y - up, other->obj.pos.z};
  o.flags = (o.flags & ~kGmObjLayer1) | (other->obj.flags & kGmObjLayer1);
  dmgFaceRight(p);
  o.moveFlags &= ~kGmMoveGravity;
  gmPlyTimer(p).i = kDmgRespawnLoad;
  // gmPlyRespawnWatch lets an online player through only with at least one life, so on that path
  // the count does not go below zero.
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
  const bool grounded = gmPlyOnGround(p);
  float lift[2] = {0.0f, 0.0f};
  if (grounded) {
    // The lift is three units along the ground's normal, worked out from the angle before the
    // reset and the clearing below. On flat ground the angle is 0, so a is a quarter turn and the
    // lift is (0, -3), straight up.
    const uint16_t a = uint16_t(0x4000 - o.angle[2]);
    lift[0] = qxCosAngle(a) * 3.0f;
    lift[1] = -qxSinAngle(a) * 3.0f;
  }
  gmPlyStateReset(p);
  o.moveFlags &= ~kGmMoveGravity;
  o.flags |= kGmObjDefeated;
  if (dmgOnCart(p)) o.moveFlags |= 0x2100;
  if (grounded) {
    o.moveFlags = (o.moveFlags & ~kGmMoveContacts) | 0x10u;
    o.pos.x += lift[0];
    o.pos.y += lift[1];
  }
  // The body is set upright for the motion, but on a cart the ground angle is put back.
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
  gmPlyEffect(p, "gmPlyEffTransform");
  p->stateFunc = dmgTransformStep;
}
