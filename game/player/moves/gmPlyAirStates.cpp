/*
 * Runs the airborne states: jump, fall, homing attack, rebound, air dash, and the run across
 * water. Each gmPlyEnter function prepares motion, move flags, status bits and velocity, then
 * stores the step function that carries the state on until it lands, times out or hits its own end
 * condition. Landing goes through airLandTo or gmPlyLand before the next state is entered, because
 * gmPlyLand turns the air velocity into ground speed. The states share one timer, read as a float
 * by homing and as an integer by the others, so every entry that relies on it must set it first.
 */
#include "game/player/moves/gmPlyAirStates.h"

#include <algorithm>
#include <cmath>

#include "framework/gsSnd.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/manager/scenery/gmWater.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmMapCollide.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmStageObj.h"
#include "game/player/base/gmPlyCoopLink.h"
#include "game/player/moves/gmPlyActions.h"
#include "game/player/moves/gmPlyAir.h"
#include "game/player/base/gmPlyBoxes.h"
#include "game/player/draw/gmPlyEffObj.h"
#include "game/player/draw/gmPlyEffTask.h"
#include "game/player/moves/gmPlyCartStates.h"
#include "game/player/moves/gmPlyIntegrate.h"
#include "game/player/base/gmPlyRestart.h"
#include "game/player/base/gmPlyMotion.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyStates_local.h"
#include "graphics/qxMath.h"
#include "graphics/qxTrig.h"
#include "game/player/moves/gmPlyRunMotion.h"

// One switch for each slot, taken modulo 3. gmPlyReboundForce turns it off around its change to
// state 17, so that a forced rebound does not play the jump cue.
uint32_t gmPlyJumpCueOn[3] = {1, 1, 1};

namespace {

constexpr uint16_t kFallJumpButtons = 0x3000;
bool fallOnline() { return gmStageNo < 28 && (gmGameFlags & kGmGfOnline); }

constexpr uint32_t kAirDepthJump = 0x1000;
// A one-time request in the mode word: gmPlyFallStart leaves the velocity alone when it finds the
// bit, then clears it.
constexpr uint32_t kAirKeepVelocity = 0x20000000;
constexpr uint32_t kAirSpring = 0x20;
constexpr uint32_t kAirHoming = 0x80;
constexpr float kAirHomingSpeed = 15.0f;
constexpr float kAirHomingFrames = 32.0f;
constexpr float kAirWaterRunMin = 4.5f;

bool airLanded(const GM_PLY_WORK* p) { return (p->obj.moveFlags & kGmMoveGround) != 0; }
bool airSuper(const GM_PLY_WORK* p) { return (p->status & kGmPlyStSuper) != 0; }
bool airBelowCampaign() { return gmStageNo < 28; }

// The order matters: gmPlyLand reads speed x to work out the ground speed and then zeroes it, so
// the new state starts with the finished value.
void airLandTo(GM_PLY_WORK* p, int32_t state) {
  gmPlyLand(p, 0);
  gmPlyChangeState(p, state);
}

void airSuperAura(GM_PLY_WORK* p) {
  if (airSuper(p) && airBelowCampaign()) gmPlyEffSuperAuraAir(p);
}

// The spring bit outlives a state change as long as springTimer still runs.
void airClearSpring(GM_PLY_WORK* p) {
  if (p->springTimer == 0.0f) p->status &= ~kAirSpring;
}


// A velocity of exactly 0 keeps the present facing.
void airFace(GM_PLY_WORK* p, float vx) {
  if ((vx < 0.0f && !gmPlyFacingLeft(p)) || (vx > 0.0f && gmPlyFacingLeft(p))) gmPlyFlipFacing(p);
}

// Running off a wall upward: the speed is compressed in bands that meet at
// their edges, so -10 leaves at -8.5.
float airWallSoften(float vy) {
  // The tests go from the fastest band down, so each line handles only its own. A speed of -8.75
  // falls in the second and gives -8.1; rises of 7 or less and downward speeds pass unchanged.
  if (vy < -9.0f) return (vy + 9.0f) * 0.3f - 8.2f;
  if (vy < -8.5f) return (vy + 8.5f) * 0.4f - 8.0f;
  if (vy < -8.0f) return (vy + 8.0f) * 0.5f - 7.75f;
  if (vy < -7.5f) return (vy + 7.5f) * 0.6f - 7.45f;
  if (vy < -7.0f) return (vy + 7.0f) * 0.9f - 7.0f;
  return vy;
}

// Within 0x400, about 5.6 degrees, of either vertical wall.
bool airOnWall(uint16_t a) { return (a >= 0x3C00 && a <= 0x4400) || (a >= 0xBC00 && a <= 0xC400); }

// The centre of the box the homing attack aims at: a player's touch box, an
// object's third standard box, mirrored with the target.
void airAimPoint(const GM_OBJ_WORK* t, float* x, float* y) {
  const GM_HIT_BOX& b = t->kind == 1 ? gmPlyWork(const_cast<GM_OBJ_WORK*>(t))->box[kGmPlyBoxTouch]
                                     : reinterpret_cast<const GM_STAGE_OBJ_WORK*>(t)->box[2];
  float cx = (float(b.xMin) + float(b.xMax)) * 0.5f;
  float cy = (float(b.yMin) + float(b.yMax)) * 0.5f;
  // Mirroring flips the offset, not the position: a box from -8 to 24 has its centre at 8, and at
  // -8 when the target is mirrored.
  if (t->dispFlags & kGmDispMirrorX) cx = -cx;
  if (t->dispFlags & kGmDispMirrorY) cy = -cy;
  *x = t->pos.x + cx;
  *y = t->pos.y + cy;
}

// Aims again at the target each frame with a fixed speed of 15, so the path bends with a moving
// target and keeps no momentum. Timeout is tested first, then landing, then the target.
void airHomingStep(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  float& timer = gmPlyTimer(p).f;
  if (timer == 0.0f) {
    gmPlyChangeState(p, 16);
    return;
  }
  timer = gmTimerDec(timer);
  if (airLanded(p)) {
    airLandTo(p, 0);
    return;
  }
  // A target gone in flight leaves the flight straight and walls untested.
  const GM_OBJ_WORK* t = gmObjGet(p->target);
  if (!t) return;
  float ax = 0.0f, ay = 0.0f;
  airAimPoint(t, &ax, &ay);
  // The direction is measured in the world, and taking off moveAngle brings it into the player's
  // own gravity frame, where speed x and y live.
  const QX_ANGLE a = qxRadToAngle(qxAtan2(ay - o.pos.y, ax - o.pos.x)) - o.moveAngle;
  o.speed.x = qxCosAngle(a) * kAirHomingSpeed;
  o.speed.y = qxSinAngle(a) * kAirHomingSpeed;
  // The push comes on top of the 15, so the total can exceed the homing speed.
  if (p->status & kGmPlyStPush) o.speed.x += p->pushValue;
  airFace(p, o.speed.x);
  // The first frame ignores walls.
  if (timer <= 30.0f && (o.moveFlags & kGmMoveWallAhead) && std::fabs(o.speed.x) > 0.0625f) airLandTo(p, 0);
}

// Lasts only while the player rises: once speed y reaches 0, state 16 takes over.
void airReboundStep(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  if (o.speed.y >= 0.0f) {
    gmPlyChangeState(p, 16);
  } else if (airLanded(p)) {
    airLandTo(p, 0);
  } else if (p->kind == 2 && p->motion == 58 && o.model && qxTruncInt(o.model->motionFrame[0]) == 6 &&
             !gmPlyHasBurner(p)) {
    // Tied to frame 6 of motion 58, one of the two rebound motions. That frame can last several
    // steps, so the gmPlyHasBurner test keeps a second burner from being attached.
    gmPlyAttachBurner(p, 0, 36, 0);
  }
}

void airDashStep(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  int32_t& timer = gmPlyTimer(p).i;
  if (airLanded(p)) {
    p->status &= ~kAirSpring;
    airLandTo(p, 0);
  } else if (timer == 0) {
    // Entering a fall can replace the velocity, as gmPlyFallStart does from the ground speed, so x
    // and y are saved and put back to let the dash flow into the fall.
    const GM_VEC3 v = o.speed;
    gmPlyChangeState(p, 16);
    p->status &= ~kAirSpring;
    o.speed.x = v.x;
    o.speed.y = v.y;
  } else {
    --timer;
  }
}

// The object height at which the bottom of the map box touches the surface: level 500 with a box
// bottom of 20 gives 480.
float airWaterLine(const GM_PLY_WORK* p) { return float(gmWaterLevel) - float(p->obj.mapBox[3]); }

// Holds the player on the surface until it slows below 4.5, jumps, finds real ground or meets one
// of the move flags in 0xE. The way out by jump leads to state 17, the other three to state 1.
void airWaterRunStep(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  int32_t& timer = gmPlyTimer(p).i;
  ++timer;
  if (std::fabs(o.groundSpeed) < kAirWaterRunMin) {
    timer = 0;
    if (!(o.moveFlags & kGmMoveNoGroundXY)) {
      o.angle[2] = 0;
      o.moveFlags |= kGmMoveGravity;
    }
    airLandTo(p, 1);
    return;
  }
  if (gmPlyJumpPressed(p)) {
    // Gravity comes back on and the angle goes level before the change, because the jump launch
    // takes its direction from that angle.
    o.moveFlags |= kGmMoveGravity;
    o.angle[2] = 0;
    timer = 0;
    gmPlyChangeState(p, 17);
    return;
  }
  if (airLanded(p)) {
    // Reaching solid ground gives full ground speed in the facing direction. It is set before
    // airLandTo so that gmPlyLand can weigh it against speed x and apply its limit of 15.
    o.groundSpeed = gmPlyFacingLeft(p) ? -o.groundSpeedMax : o.groundSpeedMax;
    airLandTo(p, 1);
    o.moveFlags |= kGmMoveGravity;
    gmPlyTimer(p).i = 0;
    o.angle[2] = 0;
    gmPlySetRunMotion(p);
    return;
  }
  // Set again each frame, so the runner follows a water level that moves.
  o.pos.y = airWaterLine(p);
  if (o.moveFlags & 0xE) {
    o.speed.x = o.groundSpeed;
    timer = 0;
    // With a level angle gmPlyLand adds no slope term outside the cart, so the run speed carries
    // over as it is.
    o.angle[2] = 0;
    o.moveFlags = (o.moveFlags & ~kGmMoveNoMoveCb) | kGmMoveGravity;
    airLandTo(p, 1);
    gmPlySetRunMotion(p);
    return;
  }
  gmPlySetMotionSpeed(p, o.groundSpeed);
  gmPlyUpdateRunMotion(p);
  // The timer goes up by one a step, so cue and rumble repeat every 31 steps.
  if (timer > 30) {
    gsSndPlayCue(o.cue, "Waterdash01", 0);
    gmPlyRumble(p);
    timer = 0;
  }
  // With the lower limit of 4.5, a normal run stays between 4.5 and 5 and a super one between 4.5
  // and 8. The cap comes last, so the motion speed on the first step still reflects the faster
  // entry.
  const float cap = airSuper(p) ? 8.0f : 5.0f;
  if (o.groundSpeed > cap || o.groundSpeed < -cap) {
    o.groundSpeed = o.groundSpeed > 0.0f ? cap : -cap;
    o.speed.x = o.groundSpeed;
  }
}

}  // namespace

// The fall step for two players held together. It differs from gmPlyFallMain in taking the
// partner's button online, in leaving for state 57 when gmPlyCoopBallGoesOn says no, and in
// landing in state 53.
void gmPlyFallMainCoop(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  int32_t& timer = gmPlyCoopTimer(p).i;
  // While the timer runs gravity can stay off; the step that brings it to 0 switches it on.
  if (timer != 0 && --timer == 0) o.moveFlags |= kGmMoveGravity;
  bool held = (p->held & kFallJumpButtons) != 0;
  const GM_PLY_WORK* other = gmPlyOtherPlayer(p);
  if (!held && fallOnline() && (p->mode & kGmPlyMdCoopHold) && other) held = (other->held & kFallJumpButtons) != 0;
  if (!(p->status & 0x5u) && !held && o.speed.y < -0.25f) p->status |= 0x4u;
  // A released jump rises at double gravity.
  if ((p->status & 0x4u) && o.speed.y < 0.0f) o.speed.y += o.gravity;
  if (!gmPlyCoopBallGoesOn(p, 1)) {
    gmPlyChangeState(p, 57);
    return;
  }
  gmPlySetModelSpeed(p, p->spinHold);
  if (!gmPlyOnGround(p)) return;
  const bool left = gmPlyFacingLeft(p);
  // Must be read before gmPlyLand zeroes speed x. It takes the larger speed in the facing
  // direction, and the 0 in the list discards backward motion: facing right with 6 and 3 it keeps
  // 6.
  const float s = left ? std::min({o.speed.x, o.groundSpeed, 0.0f}) : std::max({o.speed.x, o.groundSpeed, 0.0f});
  gmPlyLand(p, 0);
  // The saved speed may only add to what gmPlyLand worked out, never lower it; the clamp after it
  // then bounds both directions.
  if (left ? s < o.groundSpeed : s > o.groundSpeed) o.groundSpeed = s;
  o.groundSpeed = std::clamp(o.groundSpeed, -kGmPlyCoopBallHold, kGmPlyCoopBallHold);
  gmPlyChangeState(p, 53);
}

// Being held as a pair wins over being in the cart, so the pair keeps its own step there too.
GM_PLY_STATE_FUNC gmPlyFallCallback(const GM_PLY_WORK* p) {
  if (p->mode & kGmPlyMdCoopHold) return gmPlyFallMainCoop;
  if (p->status & kGmPlyStCart) return gmPlyFallMainLorry;
  return gmPlyFallMain;
}

void gmPlyJumpLaunch(GM_PLY_WORK* p, uint16_t turn) {
  GM_OBJ_WORK& o = p->obj;
  const float gs = o.groundSpeed;
  const uint16_t ground = o.angle[2];
  uint16_t a = ground;
  // Just past the diagonals the launch leans 0x480 back toward level.
  const uint16_t b = uint16_t(a + 0x100);
  // At angle 0x2000 with positive speed, b is 0x2100 and the launch uses 0x1B80. At 0x2400 the low
  // bits of b are 0x500, past the limit, and the angle stays.
  if ((b & 0x2000) && (b & 0xFFF) <= 0x400) {
    if (gs > 0.0f && a <= 0x7FFF) a = uint16_t(a - 0x480);
    else if (gs < 0.0f && a > 0x8000) a = uint16_t(a + 0x480);
  }
  a = uint16_t(a + turn);
  // The lean bends only the part that comes from running; the push off the ground keeps the true
  // surface angle. On level ground it is straight up, at 0x4000 it is purely sideways.
  const uint16_t up = uint16_t(ground + turn);
  o.speed.x = qxCosAngle(a) * gs;
  o.speed.y = qxSinAngle(a) * gs;
  o.speed.x += qxSinAngle(up) * p->jumpSpeed;
  o.speed.y -= qxCosAngle(up) * p->jumpSpeed;
}

void gmPlyEnterJump(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  if (!(p->status & kGmPlyStRidingA)) {
    gmPlySetMotion(p, 39);
    if (airBelowCampaign()) gmPlyTrailEmit(p, 4);
  }
  o.dispFlags |= kGmDispLoop;
  o.moveFlags = (o.moveFlags & ~0x400001u) | 0x8010u;
  gmPlyJumpLaunch(p, 0);
  if (p->action & kAirDepthJump) {
    // The upward speed becomes depth speed, signed by the side the player is on: a launch of -5
    // gives 5 from a negative z and -5 otherwise.
    o.speed.z = o.pos.z < 0.0f ? -o.speed.y : o.speed.y;
    o.speed.y = 0.0f;
  }
  p->status &= ~0xFu;
  gmPlyCounter(p) = 0;
  p->stateCounter = 0;
  gmPlyTimer(p).i = 0;
  airClearSpring(p);
  p->status &= ~0x8Fu;
  p->stateFunc = gmPlyFallCallback(p);
  // A lock carried over from state 10 is cut to at most 1, so air control returns early in the
  // jump.
  if (p->prevState == 10 && p->controlLock > 1.0f) p->controlLock = 1.0f;
  gmPlySetAttackBox(p);
  if (gmPlyJumpCueOn[p->slot % 3] == 1) {
    const char* cue = p->kind == 2 ? "RV_Jump" : ((p->form == 7 || p->form == 8) ? "Sand01" : "Jump");
    gsSndPlayCue(o.cue, cue, 0);
  }
  gmPlyEffTakeoff(p);
  gmPlyAttachJumpBall(p);
  airSuperAura(p);
}

void gmPlyFallStart(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  o.dispFlags |= kGmDispLoop;
  o.moveFlags = (o.moveFlags & ~kGmMoveGround) | 0x8090u;
  p->stateFunc = gmPlyFallMain;
  // Turns the ground speed into a velocity along the surface, and then zeroes it so the same
  // motion is not counted twice.
  if (!(p->mode & kAirKeepVelocity)) {
    const uint16_t a = uint16_t(p->prevGravity[1] - gmPlyCartGravity + o.angle[2]);
    o.speed.x = qxCosAngle(a) * o.groundSpeed;
    o.speed.y = qxSinAngle(a) * o.groundSpeed;
    o.groundSpeed = 0.0f;
  }
  p->mode &= ~kAirKeepVelocity;
}

void gmPlyEnterFall(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  // Coming from 10 or 106 the player stays in its ball motion and keeps its attack box while
  // falling.
  if (p->prevState == 10 || p->prevState == 106) {
    gmPlySetMotion(p, 39);
    o.dispFlags |= kGmDispLoop;
    gmPlySetAttackBox(p);
    gmPlyAttachJumpBall(p);
    airSuperAura(p);
  } else {
    const GM_PLY_WORK* lead = gmPlyOfSlot(0);
    const bool keep = ((gmGameFlags & kGmGfSpecial) && !(lead && (lead->status & kGmPlyStSpecialOff))) ||
                      (airSuper(p) && (p->motion == 21 || p->motion == 22)) || (p->status & kGmPlyStRidingA) ||
                      p->prevState == 112 || p->prevState == 57;
    // Surfaces less than 45 degrees from level select motion 40, steeper ones 42. The subtraction
    // wraps: angle 0 gives 0xE000 and passes, 0x2000 gives 0 and does not.
    if (!keep) gmPlySetMotion(p, uint16_t(o.angle[2] - 0x2000) > 0xC000 ? 40 : 42);
  }
  gmPlyFallStart(p);
  // Has to follow gmPlyFallStart, which may just have rebuilt the speed that is softened here.
  if (airBelowCampaign() && airOnWall(o.angle[2])) o.speed.y = airWallSoften(o.speed.y);
  // Marks the fall as not coming from a jump, so gmPlyFallMain does not read an open button as an
  // early release.
  p->status = (p->status & ~0xEu) | kGmPlyStNotJump;
  gmPlyTimer(p).i = 0;
  gmPlyCounter(p) = 0;
  p->stateCounter = 0;
}

void gmPlyFallMain(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  float v = o.speed.y;
  if (p->action & kAirDepthJump) v = o.angle[0] > 0x8000 ? -o.speed.z : o.speed.z;
  int32_t& timer = gmPlyTimer(p).i;
  if (timer != 0 && --timer == 0) o.moveFlags |= kGmMoveGravity;
  // The bit stays set once it is on, so pressing again does not bring the height back. Rises
  // slower than 0.25 are left to end by themselves.
  if (!(p->status & (kGmPlyStNotJump | 0x4u)) && !(p->held & 0x3000) && v < -0.25f) p->status |= 0x4u;
  // A released jump rises at double gravity.
  if ((p->status & 0x4u) && o.speed.y < 0.0f) o.speed.y += o.gravity;
  const bool ended = (o.dispFlags & kGmDispEnded) != 0;
  // Motion 44 gives way to 45 once the fall begins, and 45 to the looping 46; 47 ends in the
  // looping 48. At most one step of this chain happens in a frame.
  if (p->motion == 44 && v > 0.25f) {
    gmPlySetMotion(p, 45);
  } else if (p->motion == 45 && ended) {
    gmPlySetMotion(p, 46);
    o.dispFlags |= kGmDispLoop;
  } else if (p->motion == 47 && ended) {
    o.dispFlags |= 0x400u;
    gmPlySetMotion(p, 48);
    o.dispFlags |= kGmDispLoop;
  }
  if (airLanded(p)) airLandTo(p, 0);
}

void gmPlyEnterHoming(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  // Tested before anything is changed, so a target that vanished since the button press turns
  // cleanly into state 21.
  if (!gmObjGet(p->target)) {
    gmPlyChangeState(p, 21);
    return;
  }
  if (!(p->status & kGmPlyStRidingA)) {
    gmPlySetMotion(p, 31);
    o.dispFlags |= kGmDispLoop;
  }
  p->status |= kAirHoming;
  gmPlyTimer(p).f = kAirHomingFrames;
  p->action &= ~0x02000803u;
  p->homingCooldown = 24.0f;
  p->targetSearchTimer = 64.0f;
  o.moveFlags = (o.moveFlags & ~0x81u) | 0x8010u;
  o.angle[2] = 0;
  p->stateFunc = airHomingStep;
  gmPlySetAttackBox(p);
  gmPlyEffHomingDash(p);
  gmPlyTrailEmit(p, 0);
  const float at[3] = {o.pos.x, o.pos.y, o.pos.z};
  gmPlyParticleBurst(0, at, 0.0f, 0.0f);
  gmPlyPlayCue(p, "Homing", "RV_Homing");
}

void gmPlyEnterRebound(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  if (!(p->status & kGmPlyStRidingA)) {
    // The toggle makes successive rebounds alternate between motions 32 and 58; a riding player
    // keeps its motion and leaves the toggle as it was.
    gmPlySetMotion(p, (p->mode & kGmPlyMdAltRebound) ? 58 : 32);
    p->mode ^= kGmPlyMdAltRebound;
  }
  // Clearing the homing bit lets actHoming accept another attack during the rebound, once
  // homingCooldown has run out.
  p->status &= ~kAirHoming;
  o.speed.x = 0.0f;
  o.dispFlags |= kGmDispLoop;
  o.moveFlags = (o.moveFlags & ~kGmMoveGround) | 0x8090u;
  // Under water the bounce has three quarters of its usual speed.
  o.speed.y = (p->status & kGmPlyStUnderWater) ? -3.75f : -5.0f;
  p->status &= ~0xFu;
  o.accel.x = o.accel.y = 0.0f;
  gmPlyTimer(p).i = 0;
  o.groundSpeed = 0.0f;
  gmPlyCounter(p) = 0;
  p->stateCounter = 0;
  gmPlyEffTakeoff(p);
  p->stateFunc = airReboundStep;
}

void gmPlyEnterAirDash(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  if (!(p->status & kGmPlyStRidingA)) {
    gmPlySetMotion(p, 39);
    o.dispFlags |= kGmDispLoop;
  }
  o.speed.y = 0.0f;
  p->status |= kAirHoming | kAirSpring;
  p->action &= ~0x02000803u;
  o.moveFlags = (o.moveFlags & ~kGmMoveGround) | 0x8010u;
  // Both angles point 11.25 degrees below level. With a strength of 4 this adds about 3.9 forward
  // and 0.8 downward to the velocity.
  const QX_ANGLE a = gmPlyFacingLeft(p) ? 0x8800 : 0xF800;
  o.angle[2] = 0;
  const bool push = (p->status & kGmPlyStPush) != 0;
  const float speed = push ? 1.0f : 4.0f;
  o.speed.x += qxCosAngle(a) * speed;
  o.speed.y -= qxSinAngle(a) * speed;
  // While the lock is above 0, the air steps drop the drag and quarter the steering, so a pushed
  // dash keeps its course longer.
  p->controlLock = push ? 8.0f : 1.0f;
  // Twenty steps count this down to 0 and the next one ends the dash.
  gmPlyTimer(p).i = 20;
  gmPlySetAttackBox(p);
  gmPlyEffAirDash(p);
  p->stateFunc = airDashStep;
}

void gmPlyEnterWaterRun(GM_PLY_WORK* p) {
  // Entering again during a water run changes nothing, so the timer, cue and wake do not start
  // over.
  if (p->stateFunc == airWaterRunStep) return;
  GM_OBJ_WORK& o = p->obj;
  gmPlyStateExit(p);
  if (p->motion != 22) {
    const float gs = o.groundSpeed;
    // The ground speed is borrowed for a moment so that gmPlySetRunMotion picks its motion for
    // this threshold instead of the real speed, which is put back right after.
    o.groundSpeed = p->runThreshold[2];
    gmPlySetRunMotion(p);
    o.groundSpeed = gs;
  }
  p->runBoostTimer = 2.0f;
  o.dispFlags |= kGmDispLoop;
  o.moveFlags = (o.moveFlags & ~0x8081u) | kGmMoveFree;
  gmPlyTimer(p).i = 0;
  o.pos.y = airWaterLine(p);
  o.angle[2] = 0;
  p->stateFunc = airWaterRunStep;
  gmPlyRumble(p);
  gmPlyEffWaterRunWake(p);
  gsSndPlayCue(o.cue, "Waterdash01", 0);
}

// Uses the jump state for its setup and then overwrites the launch: speed y becomes -4, and the x
// and ground speeds saved at the top come back, since the reset and the jump entry may alter them.
void gmPlyReboundForce(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  const float vx = o.speed.x, gs = o.groundSpeed;
  gmPlyStateReset(p);
  uint32_t& cueOn = gmPlyJumpCueOn[p->slot % 3];
  cueOn = 0;
  gmPlyChangeState(p, 17);
  cueOn = 1;
  gmPlyTimer(p).i = 0;
  airClearSpring(p);
  // Without the not-jump bit, a player not holding the button would have the bounce cut short by
  // the early-release rule.
  p->status = (p->status & ~0x8Eu) | kGmPlyStNotJump;
  p->stateFunc = gmPlyFallCallback(p);
  o.speed.y = -4.0f;
  o.speed.x = vx;
  o.groundSpeed = gs;
}

// Bounces a player by its state: 19 gets the full rebound of state 20, other airborne players the
// forced one, and a player on the ground nothing. States 34 to 39 and 58 to 64 and a held pair are
// left alone.
void gmPlyRebound(GM_OBJ_WORK* obj) {
  if (!obj) return;
  GM_PLY_WORK* p = gmPlyWork(obj);
  const int32_t s = p->state;
  if ((s >= 34 && s <= 39) || (s >= 58 && s <= 64) || (p->mode & kGmPlyMdCoopHold)) return;
  if (s == 19) {
    gmPlyChangeState(p, 20);
    return;
  }
  if (obj->moveFlags & kGmMoveFree) gmPlyReboundForce(p);
}
