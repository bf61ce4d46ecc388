/*
 * Moves the linked pair frame by frame: slot 1 is driven by one of four laws, and the lead is
 * attached to it and reacts. An entry function sets motion and flags and leaves a frame function
 * in stateFunc; in straight flight that function tests the ways out first, then moves, then steps
 * propeller or tilt. The two sides talk through state numbers, mode flags and the partner's
 * motion. Buttons and the tired count come from the steering player, while speed, accelerations,
 * flap count and push are slot 1's. Y grows downwards, so a negative speed.y climbs.
 */
#include "game/player/coop/gmPlyCoopFlight.h"

#include <algorithm>
#include <cmath>

#include "framework/gsSnd.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmHitBox.h"
#include "game/objects/gmObjMath.h"
#include "game/objects/gmObjSys.h"
#include "game/player/moves/gmPlyAir.h"
#include "game/player/moves/gmPlyAirStates.h"
#include "game/player/base/gmPlyBoxes.h"
#include "game/player/base/gmPlyCamera.h"
#include "game/player/base/gmPlyCoopLink.h"
#include "game/player/draw/gmPlyEffObj.h"
#include "game/player/base/gmPlyMotion.h"
#include "game/player/base/gmPlyProbe.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyStates_local.h"
#include "game/player/moves/gmPlySwim.h"
#include "graphics/qxMath.h"

namespace {

constexpr uint32_t kCarryOut = kGmPlyStCarried | kGmPlyStActDone;
constexpr uint32_t kCarryTurnBits = 0x80000110;
constexpr uint16_t kCarryCoopButton = 0x4000;
constexpr uint16_t kCarryJumpButtons = 0x3000;
constexpr uint32_t kCarryHangAction = 0x20008000;
constexpr float kCarryTeleport = 28.0f;
constexpr float kCarryHangRoom = 96.0f;

bool carryOut(const GM_PLY_WORK* p) { return (p->status & kCarryOut) != 0; }
bool carryOnline() { return gmStageNo < 28 && (gmGameFlags & kGmGfOnline); }
bool carryEnded(const GM_PLY_WORK* p) { return (p->obj.dispFlags & kGmDispEnded) != 0; }
// States 46 to 100 count as being in the pairing. A player that has dropped to 16 or 34 fails
// this, which is how the other half learns of the break.
bool carryInCoop(const GM_PLY_WORK* p) { return p->state >= 46 && p->state <= 100; }
float& carryAx(GM_PLY_WORK* p) { return p->swimDrift[0]; }
float& carryAy(GM_PLY_WORK* p) { return p->swimDrift[1]; }

void carryLoop(GM_PLY_WORK* p, int32_t motion) {
  gmPlySetMotion(p, motion);
  p->obj.dispFlags |= kGmDispLoop;
}

// The tilt eases back to level by step a frame (0 when it would cross).
void carryPitchDecay(GM_PLY_WORK* p, int32_t step) {
  // With a step of 0x400 a pitch of 0x300 becomes 0 and -0x900 becomes -0x500, so the tilt cannot
  // swing past level.
  int32_t& pitch = p->swimPitch;
  if (pitch > 0) pitch = pitch > step ? pitch - step : 0;
  else if (pitch < 0) pitch = pitch < -step ? pitch + step : 0;
  qxMatrixRotationX(&p->poseMatrix, pitch);
}

// A turn ends with its motion: the facing flips and the state named follows.
bool carryTurnEnded(GM_PLY_WORK* p, int32_t next) {
  if (!carryEnded(p)) return false;
  p->status &= ~kCarryTurnBits;
  p->bodyTurnAngle = p->bodyTurnStep = 0;
  gmPlyFlipFacing(p);
  gmPlyChangeState(p, next);
  return true;
}

GM_PLY_WORK* carrySlot1() { return gmPlyOfSlot(1); }

// The flap rule shared by both flight laws: a jump press with flaps left
// lifts, otherwise the pair settles into a slow sink.
void carryFlap(GM_PLY_WORK* steer, GM_PLY_WORK* p) {
  float& ay = carryAy(p);
  float& vy = p->obj.speed.y;
  // With seven flaps allowed the test passes for counts 0 to 6: the seventh press makes the count
  // 7, and an eighth falls into the sink.
  if ((steer->pressed & kCarryJumpButtons) && p->flapCount <= kGmPlyCoopFlaps - 1) {
    // The lift starts from fixed values and not from the current speed, so a flap pulls the pair
    // up as strongly out of a fast sink as out of a climb.
    ay = gmAccelLimit(0.2f, -0.002f, 0.2f);
    vy = gmAccelLimit(1.0f, -9.6f, 4.8f);
    ++p->flapCount;
  } else {
    ay = gmAccelLimit(ay, 0.002f, 0.2f);
    vy = gmAccelLimit(vy, 0.001f, 1.0f);
  }
}

// Keeps the speed within limit of the run on the side against it.
float carryRunLimit(float vx, float f, float limit) {
  // With a run of 2 and a limit of 0.5 a speed of 1 is raised to 1.5, while 4 passes unchanged;
  // with no run nothing is limited.
  if (f > 0.0f) return std::max(vx, f - limit);
  if (f < 0.0f) return std::min(vx, f + limit);
  return vx;
}

void carryTiredSink(GM_PLY_WORK* p) {
  float& vy = p->obj.speed.y;
  vy -= 0.04f * gmObjSys.timeStep;
  // 3.6 is a floor under the sink speed, not a cap: the 2.4 set on entering the state becomes 3.6
  // on the first step, and a faster fall slows by 0.04 per time step until it gets there.
  if (vy < 3.6f) vy = 3.6f;
}

// Counts on the steering player's timer and returns the new value, so it must run once a frame.
// Online that timer is zeroed by gmPlyEnterCarryTired, in local play by gmPlyEnterHang on the
// lead.
int32_t carryTiredFrames(GM_PLY_WORK* steer) { return ++gmPlyCoopTimer(steer).i; }

// What the partner's flight states share before their law: the pair is
// lost (0 done, the partner flies alone), it lands (1: stop), it enters
// water (the carried swim or, without the stage's leave, alone again; 2 when
// the frame must stop, else 0).
int carryExits(GM_PLY_WORK* p, bool reset) {
  GM_OBJ_WORK& o = p->obj;
  const GM_PLY_WORK* lead = gmPlyOtherPlayer(p);
  // Tested first, so the ground and water cases below can count on a lead that is present and
  // still in the pairing.
  if (!lead || carryOut(lead) || !carryInCoop(lead)) {
    p->mode &= ~(kGmPlyMdCoopArrived | kGmPlyMdCoopHangs | kGmPlyMdCoopHold);
    o.moveFlags |= kGmMoveSlopeAccel;
    gmPlyCoopSetCooldown(p);
    if (reset) gmPlyStateReset(p);
    o.speed.x = o.speed.y = o.groundSpeed = 0.0f;
    gmPlyChangeState(p, 34);
    return 1;
  }
  if (gmPlyOnGround(p)) {
    gmPlyCoopRelease(p);
    o.moveFlags &= ~0x8010u;
    o.speed.x = o.speed.y = o.groundSpeed = 0.0f;
    if (p->extra & kGmPlyExCoopTallBox) {
      gmPlyChangeState(p, 34);
    } else {
      gmPlyLand(p, 0);
      gmPlyChangeState(p, 0);
    }
    return 1;
  }
  if (p->status & kGmPlyStUnderWater) {
    if (gmCoopPermission & kGmCoopWater) {
      gmPlyChangeState(p, 62);
      p->airChain = 0;
    } else {
      // Alone again: the flight's rest must not tire a partner that no
      // longer carries.
      gmPlyCoopRelease(p);
      gmPlyStateReset(p);
      o.speed.x = o.speed.y = o.groundSpeed = 0.0f;
      gmPlyChangeState(p, 34);
      return 1;
    }
  }
  return 0;
}

void carryLaw(GM_PLY_WORK* p, bool tired) {
  GM_PLY_WORK* steer = gmPlyCoopSteering(p);
  if (!steer) steer = p;
  const bool forced = (p->status & kGmPlyStPush) != 0;
  if (tired) {
    if (forced) gmPlyCarryTiredStepForced(steer);
    else gmPlyCarryTiredStep(steer);
  } else {
    if (forced) gmPlyCarryFlyStepForced(steer);
    else gmPlyCarryFlyStep(steer);
  }
}

// The lead's hangFrame reads this request and lets go into state 16; carryExits then finds the
// lead outside the pairing and frees the partner.
void carryOnlineEnd(GM_PLY_WORK* p) {
  if (carryOnline() && (p->pressed & kCarryCoopButton)) p->mode |= kGmPlyMdCoopEndReq;
}

// The propeller's wind is the flight pose effect, which picks its side by
// the facing.
void carryPropWind(GM_PLY_WORK* p) { gmPlyEffFlight(p); }

void carryFlyFrame(GM_PLY_WORK* p) {
  if (carryExits(p, true)) return;
  if (p->motion == 111 && carryEnded(p)) {
    carryLoop(p, 107);
    carryPropWind(p);
  }
  const int32_t flaps = p->flapCount;
  carryLaw(p, false);
  if (p->flapCount != flaps) {
    const int32_t before = p->motion;
    gmPlySetMotion(p, 111);
    // The flap's tail lives as long as motion 111 does; the puff shows the
    // new count and ends when the count changes again.
    if (before != 111) gmPlyEffFlightTail(p);
    gmPlyEffFlightCount(p);
    gmPlyPartnerPropCue(p);
  }
  // The last flap's climb is played out: with the count at 7 the partner tires once speed.y turns
  // positive.
  if (p->flapCount < kGmPlyCoopFlaps || !(p->obj.speed.y > 0.0f)) {
    carryOnlineEnd(p);
    gmPlyPropSpeedStep(p);
    gmPlySwimPitchReset(p);
    return;
  }
  gmPlyChangeState(p, 60);
  if (GS_SND_CUE* c = p->cues[kGmPlyCueProp]) gsSndStopCue(c, 0);
}

void carryTurnFrame(GM_PLY_WORK* p, bool tired) {
  const GM_PLY_WORK* lead = gmPlyOtherPlayer(p);
  // The turn is a handshake: the partner raises its flag, the lead sees it, raises its own and
  // starts turning, the partner then drops its flag here and the lead follows in hangTurnFrame. A
  // partner flag left up would send the lead into a second turn as soon as it hangs again.
  if (lead && (lead->mode & kGmPlyMdCoopTurning)) p->mode &= ~kGmPlyMdCoopTurning;
  if (carryTurnEnded(p, tired ? 60 : 58)) return;
  carryLaw(p, tired);
  carryPitchDecay(p, 0x400);
}

void carryFlyTurnFrame(GM_PLY_WORK* p) { carryTurnFrame(p, false); }
void carryTiredTurnFrame(GM_PLY_WORK* p) { carryTurnFrame(p, true); }

void carryTiredFrame(GM_PLY_WORK* p) {
  if (carryExits(p, false)) return;
  carryLaw(p, true);
  carryOnlineEnd(p);
  gmPlyPropSpeedStep(p);
  carryPitchDecay(p, 0x400);
}

void carryTurnEnter(GM_PLY_WORK* p, int32_t motion, GM_PLY_STATE_FUNC frame) {
  if (carryOut(p)) return;
  p->mode |= kGmPlyMdCoopTurning;
  gmPlySetMotion(p, motion);
  gmPlyTurnStart(p);
  p->stateFunc = frame;
}

// The lead's motion while hanging under a tired partner: legs up over the
// ground (at most 96 units below), else dangling.
int32_t hangTiredMotion(GM_PLY_WORK* p) {
  return gmPlyProbeDistance(2, p, kCarryHangRoom + 1.0f, nullptr) <= kCarryHangRoom ? 86 : 84;
}

void hangLetGo(GM_PLY_WORK* p) {
  p->action &= ~kCarryHangAction;
  p->mode &= ~(kGmPlyMdCoopArrived | kGmPlyMdCoopHangs | kGmPlyMdCoopHold);
  p->obj.moveFlags |= 0x20080u;
  gmPlyCoopSetCooldown(p);
  gmPlyChangeState(p, 16);
}

void hangFrame(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  GM_PLY_WORK* partner = gmPlyOtherPlayer(p);
  const bool online = carryOnline();
  if (!partner || carryOut(partner) || (partner->mode & kGmPlyMdCoopEndReq) || !carryInCoop(partner) ||
      gmPlyCoopCarrierSpeed(p) > kCarryTeleport || (online && (p->pressed & kCarryCoopButton))) {
    hangLetGo(p);
    return;
  }
  // The lead's ground contact is ignored while the partner has the tall box, since the partner's
  // own landing then ends the flight.
  if (gmPlyOnGround(p) && !(partner->extra & kGmPlyExCoopTallBox)) {
    p->action &= ~kCarryHangAction;
    o.moveFlags |= kGmMoveGravity;
    gmPlyCoopRelease(p);
    gmPlyLand(p, 0);
    gmPlyChangeState(p, 0);
    return;
  }
  // In local play the jump buttons of slot 0 are the flaps, so the lead jumps off with the co-op
  // button. Online the partner flaps with its own pad, and the co-op button already means letting
  // go above.
  if (p->pressed & (online ? kCarryJumpButtons : kCarryCoopButton)) {
    gmPlyCoopJumpOff(p);
    o.speed.x = 0.0f;
    o.speed.y = -0.8f * p->jumpSpeed;
    return;
  }
  if (partner->state == 62) {
    gmPlyChangeState(p, 62);
    return;
  }
  if (partner->mode & kGmPlyMdCoopTurning) {
    gmPlyChangeState(p, (partner->state == 59 || partner->state == 61) ? 59 : 63);
    return;
  }
  gmPlyCoopAttach(p, partner);
  if (p->motion != 82) {
    // Motion 111 still below frame 1 marks a fresh flap. The lead's 83 starts with it and drops
    // back to the loop 80 at its end.
    const bool flapStart = partner->motion == 111 && partner->obj.model && partner->obj.model->motionFrame[0] < 1.0f;
    if (flapStart) {
      gmPlySetMotion(p, 83);
    } else if (partner->state == 60 && p->motion != 86) {
      const int32_t m = hangTiredMotion(p);
      // 84 may change to 86 as the ground comes near, but a running 84 is not restarted, and 86 is
      // not probed again while it plays.
      if (m == 86 || p->motion != 84) carryLoop(p, m);
    }
    if (p->motion == 83 && carryEnded(p)) carryLoop(p, 80);
  }
  carryPitchDecay(p, 0x300);
}

void hangTurnFrame(GM_PLY_WORK* p) {
  GM_PLY_WORK* partner = gmPlyOtherPlayer(p);
  if (!partner || !(partner->mode & kGmPlyMdCoopTurning)) p->mode &= ~kGmPlyMdCoopTurning;
  if (carryTurnEnded(p, 58)) return;
  if (partner) gmPlyCoopAttach(p, partner);
  carryPitchDecay(p, 0x300);
}

}  // namespace

GM_PLY_WORK* gmPlyCoopSteering(GM_PLY_WORK* partner) {
  return carryOnline() ? partner : gmPlyOfSlot(0);
}

// Right wins when both directions are held. Steering with the motion builds the stored
// acceleration and the speed together; steering against it first brakes both towards zero. The
// acceleration is added to the speed last.
void gmPlyCarryFlyStep(GM_PLY_WORK* steer) {
  GM_PLY_WORK* p = carrySlot1();
  if (!p || !steer) return;
  float& ax = carryAx(p);
  float& vx = p->obj.speed.x;
  if (steer->held & kGmPlyRight) {
    if (vx >= 0.0f) {
      ax = gmAccelLimit(ax, 0.002f, 0.1f);
      vx = gmAccelLimit(vx, 0.025f, 2.5f);
    } else {
      ax = gmDecelZero(ax, 0.2f);
      vx = gmDecelZero(vx, 0.2f);
    }
  } else if (steer->held & kGmPlyLeft) {
    if (vx <= 0.0f) {
      ax = gmAccelLimit(ax, -0.002f, 0.1f);
      vx = gmAccelLimit(vx, -0.025f, 2.5f);
    } else {
      ax = gmDecelZero(ax, 0.2f);
      vx = gmDecelZero(vx, 0.2f);
    }
  } else {
    ax = gmDecelZero(ax, 0.01f);
    vx = gmDecelZero(vx, 0.01f);
  }
  carryFlap(steer, p);
  vx = gmAccelLimit(vx, ax, 2.5f);
  p->obj.speed.y = gmAccelLimit(p->obj.speed.y, carryAy(p), 4.8f);
}

void gmPlyCarryFlyStepForced(GM_PLY_WORK* steer) {
  GM_PLY_WORK* p = carrySlot1();
  if (!p || !steer) return;
  const float f = p->pushValue;
  float& ax = carryAx(p);
  // The steering works on u, the speed relative to the push, and the push is added back at the
  // end.
  float u = p->obj.speed.x - f;
  const bool right = (steer->held & kGmPlyRight) != 0;
  const bool left = !right && (steer->held & kGmPlyLeft);
  float vStep = 0.005f, limit = 0.5f, aStep = 0.0004f, aLimit = 0.02f, decel = 0.2f;
  // Steering against the push gets longer steps and wider limits: with a push of 3, holding left
  // allows down to 3 - 10 = -7, while holding right gains at most 0.5 over the push.
  if ((right && f < 0.0f) || (left && f > 0.0f)) {
    vStep = right ? 0.1f : 0.05f;
    limit = 10.0f;
    aStep = 0.008f;
    aLimit = 0.4f;
    decel = 1.0f;
  }
  if (!right && !left) {
    ax = gmDecelZero(ax, 0.1f);
    // Without a direction the pair falls behind the push by up to 0.5, so a push of 3 leaves it at
    // 2.5.
    if (f > 0.0f) u = gmAccelLimit(u, -0.1f, 0.5f);
    else if (f < 0.0f) u = gmAccelLimit(u, 0.1f, 0.5f);
    else u = gmDecelZero(u, 0.1f);
  } else if (right ? u >= 0.0f : u <= 0.0f) {
    const float s = right ? 1.0f : -1.0f;
    ax = gmAccelLimit(ax, aStep * s, aLimit);
    u = gmAccelLimit(u, vStep * s, limit);
  } else {
    ax = gmDecelZero(ax, decel);
    u = gmDecelZero(u, decel);
  }
  carryFlap(steer, p);
  u = gmAccelLimit(u, ax, limit);
  p->obj.speed.y = gmAccelLimit(p->obj.speed.y, carryAy(p), 4.8f);
  p->obj.speed.x = carryRunLimit(u + f, f, limit);
}

void gmPlyCarryTiredStep(GM_PLY_WORK* steer) {
  GM_PLY_WORK* p = carrySlot1();
  if (!p || !steer) return;
  // No buttons are read here: the pair drifts the way the partner faces, up to 1.8 for the first
  // 60 frames and 5.4 from the 61st.
  const float c = carryTiredFrames(steer) < 61 ? 1.8f : 5.4f;
  float& ax = carryAx(p);
  float& vx = p->obj.speed.x;
  const float s = gmPlyFacingLeft(p) ? -1.0f : 1.0f;
  if (vx * s >= 0.0f) {
    ax = gmAccelLimit(ax, 0.002f * s, 0.02f);
    vx = gmAccelLimit(vx, 0.02f * s, c);
  } else {
    ax = gmDecelZero(ax, c);
    vx = gmDecelZero(vx, c);
  }
  vx = gmAccelLimit(vx, ax, c);
  carryTiredSink(p);
}

void gmPlyCarryTiredStepForced(GM_PLY_WORK* steer) {
  GM_PLY_WORK* p = carrySlot1();
  if (!p || !steer) return;
  const float f = p->pushValue;
  const float c = carryTiredFrames(steer) < 61 ? 0.36f : 1.08f;
  const float s = gmPlyFacingLeft(p) ? -1.0f : 1.0f;
  float limit = c, vStep = 0.02f, aStep = 0.002f, aLimit = 0.02f;
  // Facing against the push multiplies the limit and the steps by ten, so in the first 60 frames
  // the speed may differ from the push by 3.6 instead of 0.36.
  if (f * s < 0.0f) {
    limit = 10.0f * c;
    vStep = 0.2f;
    aStep = 0.02f;
    aLimit = 0.2f;
  }
  float& ax = carryAx(p);
  float u = p->obj.speed.x - f;
  if (u * s >= 0.0f && ax * s >= 0.0f) {
    ax = gmAccelLimit(ax, aStep * s, aLimit);
    u = gmAccelLimit(u, vStep * s, limit);
  } else {
    ax = gmDecelZero(ax, c);
    u = gmDecelZero(u, c);
  }
  u = gmAccelLimit(u, ax, limit);
  carryTiredSink(p);
  p->obj.speed.x = carryRunLimit(u + f, f, limit);
}

void gmPlyPropSpeedStep(GM_PLY_WORK* p) {
  const GM_OBJ_WORK& o = p->obj;
  const bool climbing = p->state >= 58 && p->state <= 61 && o.speed.y < -1.0f;
  const bool swimming = p->state >= 62 && p->state <= 64 && (std::fabs(o.speed.x) > 2.0f || std::fabs(o.speed.y) > 2.0f);
  p->propellerTarget = (climbing || swimming) ? 2.0f : 1.0f;
  float& s = p->propellerSpeed;
  // From 1.0 to 2.0 takes 25 frames and the way back 50. At rest the step down gives 0.98, which
  // the clamp lifts to 1.0 again.
  s = s < p->propellerTarget ? s + 0.04f : s - 0.02f;
  s = std::clamp(s, 1.0f, 2.0f);
  gmPlySetModelSpeed(p, s);
}

void gmPlyEnterCarryFly(GM_PLY_WORK* p) {
  if (carryOut(p)) return;
  GM_OBJ_WORK& o = p->obj;
  o.moveFlags = (o.moveFlags & ~kGmMoveNoMap) | 0x8010u;
  // A turn must not refill the flaps, so coming back from 59 keeps the count.
  if (p->prevState != 59) p->flapCount = 0;
  gmPlySetAttackBox(p);
  GM_HIT_BOX& atk = p->box[kGmPlyBoxAttack];
  atk.flags = (atk.flags & ~kGmHitDisabled) | kGmHitActive;
  gmHitBoxSet(&atk, -4, -19, 4, -11, -500, 500);
  if (p->extra & kGmPlyExCoopTallBox) {
    // Twelve units up and 48 down from the partner's origin, to take in the lead hanging below.
    static constexpr int16_t kTall[4] = {-10, -12, 10, 48};
    std::copy(kTall, kTall + 4, o.mapBox);
  }
  if (p->motion != 107 && p->motion != 111) {
    if (p->motion != 108) gmPlyPartnerPropCue(p);
    carryLoop(p, 107);
    carryPropWind(p);
  }
  p->mode &= ~kGmPlyMdCoopTurning;
  p->stateFunc = carryFlyFrame;
}

void gmPlyEnterCarryFlyTurn(GM_PLY_WORK* p) { carryTurnEnter(p, 108, carryFlyTurnFrame); }

void gmPlyEnterCarryTired(GM_PLY_WORK* p) {
  if (carryOut(p)) return;
  p->obj.moveFlags |= 0x8010u;
  p->box[kGmPlyBoxAttack].flags &= ~kGmHitActive;
  // A first entry sets the sink going and zeroes the timer; coming back from the tired turn (110)
  // keeps both.
  if (p->motion != 109 && p->motion != 110) {
    p->obj.speed.y = 2.4f;
    gmPlyCoopTimer(p).i = 0;
    gmPlyPartnerPropCue(p);
  }
  carryLoop(p, 109);
  p->mode &= ~kGmPlyMdCoopTurning;
  p->stateFunc = carryTiredFrame;
}

void gmPlyEnterCarryTiredTurn(GM_PLY_WORK* p) { carryTurnEnter(p, 110, carryTiredTurnFrame); }

void gmPlyEnterHang(GM_PLY_WORK* p) {
  if (carryOut(p)) return;
  GM_OBJ_WORK& o = p->obj;
  gmPlyCoopTimer(p).i = 0;
  gmPlyCoopCounter(p) = 0;
  gmPlyCoopMode(p) = 0;
  o.moveFlags = (o.moveFlags & ~0x180u) | kGmMoveNoMoveCb;
  const GM_PLY_WORK* partner = gmPlyOtherPlayer(p);
  carryLoop(p, partner && partner->state == 60 ? hangTiredMotion(p) : 80);
  p->stateFunc = hangFrame;
}

void gmPlyEnterHangTurn(GM_PLY_WORK* p) {
  if (carryOut(p)) return;
  GM_OBJ_WORK& o = p->obj;
  p->mode |= kGmPlyMdCoopTurning;
  o.moveFlags = (o.moveFlags & ~kGmMoveGravity) | kGmMoveNoMoveCb;
  gmPlySetMotion(p, p->motion == 84 ? 85 : p->motion == 86 ? 87 : 81);
  gmPlyTurnStart(p);
  p->stateFunc = hangTurnFrame;
}

void gmPlyCoopJumpOff(GM_PLY_WORK* p) {
  p->action &= ~kCarryHangAction;
  p->obj.moveFlags |= kGmMoveGravity;
  gmPlyCoopRelease(p);
  gmPlySwitchState(p, 17);
  gmPlyCoopTimer(p).i = 0;
  if (p->springTimer == 0.0f) p->status &= ~0x20u;
  p->status = (p->status & ~0x8Eu) | kGmPlyStNotJump;
  // Set after the state switch, so the frame function chosen here is the one that stays.
  p->stateFunc = gmPlyFallCallback(p);
}
