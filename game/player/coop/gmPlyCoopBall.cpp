/*
 * Runs the co-op spin ball through enter functions that prepare a player and install a frame
 * function in stateFunc, which then picks the next state. The lead goes from launch to roll and on
 * to the water skim or the end; jump and drop hand their frames to gmPlyFallMainCoop. The partner
 * is only placed at the lead's position and watches the lead's flags, state number and motion to
 * learn when to come out. spinHold carries the ball's strength from state to state, and the end
 * motion must play out before gravity, hits and the co-op mode bits are put back.
 */
#include "game/player/coop/gmPlyCoopBall.h"

#include <algorithm>
#include <cmath>

#include "framework/gsSnd.h"
#include "game/manager/base/gmGameHooks.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/manager/scenery/gmWater.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmHitBox.h"
#include "game/objects/gmMapCollide.h"
#include "game/objects/gmObjMath.h"
#include "game/objects/gmRand.h"
#include "game/player/moves/gmPlyActions.h"
#include "game/player/moves/gmPlyAir.h"
#include "game/player/moves/gmPlyAirStates.h"
#include "game/player/base/gmPlyBoxes.h"
#include "game/player/base/gmPlyCamera.h"
#include "game/player/base/gmPlyCoopLink.h"
#include "game/player/draw/gmPlyEffObj.h"
#include "game/player/draw/gmPlyEffTask.h"
#include "game/player/base/gmPlyMotion.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyTables.h"
#include "graphics/qxMath.h"

namespace {

// Refuses the launch, jump, drop, skim and ride entries before they touch a field. The roll, end
// and pop-out entries test the carried bit alone, so they still run once the act is done.
constexpr uint32_t kBallOut = kGmPlyStCarried | kGmPlyStActDone;
constexpr uint32_t kBallBump = 0x1;
constexpr uint32_t kBallBorrowed = 0x4;
constexpr uint16_t kBallCoopButton = kGmPlyCoopButton;
constexpr uint16_t kBallJumpButtons = 0x3000;
constexpr float kBallHold = kGmPlyCoopBallHold;
// Taken from spinHold at each wall hit: 15, 10, 5, 0.
constexpr float kBallWallLoss = 5.0f;
constexpr float kBallBounce = 2.5f;
constexpr uint8_t kBallResistRoll = 3;
constexpr uint8_t kBallResistOpen = 255;
constexpr int32_t kBallTrophyEvent = 6;

bool ballOut(const GM_PLY_WORK* p) { return (p->status & kBallOut) != 0; }
// From stage 28 on this is false even with the online flag set, so the partner's buttons have no
// say there.
bool ballOnline() { return gmStageNo < 28 && (gmGameFlags & kGmGfOnline); }
void ballResist(GM_PLY_WORK* p, uint8_t r) { p->box[kGmPlyBoxBody].resistance = r; }
// Zero amplitude and offset are the resting state in which ballWobble may pick a new hop.
void ballWobbleClear(GM_PLY_WORK* p) {
  for (float& v : p->coopValue) v = 0.0f;
}
float ballFacing(const GM_PLY_WORK* p) { return gmPlyFacingLeft(p) ? -1.0f : 1.0f; }

bool ballGoesOn(GM_PLY_WORK* p, bool actChecked) {
  return gmPlyCoopBallGoesOn(p, actChecked ? 1 : 0) != 0;
}

void ballSpinDust(GM_PLY_WORK* p) { gmPlyEffDashRelease(p); }

// The zone effect needs both the caller's consent and stage kind 1; otherwise effect 141 is used.
// A failed spawn skips the offset, and the x offset is 8 or -8 by facing.
void ballWallHit(GM_PLY_WORK* p, bool zoneEffect) {
  GM_EFF_WORK* e =
      zoneEffect && gmPlyStageKind() == 1 ? gmEffSpawnZone(74, &p->obj, 1) : gmEffSpawn(141, &p->obj);
  if (e) gmEffSetOffset(e, 8.0f * ballFacing(p), -8.0f, 32.0f);
}

// The hop of the rolling ball: now and then a small bounce that halves until
// it dies out; a landing from a high one raises the roll dust.
void ballWobble(GM_PLY_WORK* p) {
  float& amp = p->coopValue[0];
  float& vel = p->coopValue[1];
  float& off = p->coopValue[2];
  float& peak = p->coopValue[3];
  // At rest each call has one chance in four of starting a hop, with a take-off speed from 2.5 to
  // 3.9 in steps of 0.2.
  if (amp == 0.0f && (gmRand() & 3) == 0) {
    amp = 2.5f + 0.2f * float(gmRand() & 7);
    vel = amp;
    peak = 0.0f;
  }
  if (amp == 0.0f && off == 0.0f) return;
  // A hop of 2.5 gives offsets 2.5, 4.6, 6.3 and so on up to 9.1, and passes below zero on the
  // 14th call.
  off += vel;
  vel -= 0.4f;
  peak = std::max(peak, off);
  if (off >= 0.0f) return;
  if (peak > 2.0f) gmPlyEffRollDust(p);
  peak = 0.0f;
  // A start of 2.5 goes 1.25, 0.625, 0.3125, and the last is under 0.5, so the third landing ends
  // the hop. The same holds for 3.9. The peak test above lets the first two landings raise dust
  // but not the small third one.
  amp *= 0.5f;
  if (amp < 0.5f) {
    ballWobbleClear(p);
  } else {
    vel = amp;
    off = 0.0f;
  }
}

// Shared tail of roll and skim. The drop-off timer is refilled on each such frame, so it cannot
// run down while the ball keeps rolling.
void ballRollOn(GM_PLY_WORK* p) {
  gmPlySetModelSpeed(p, p->spinHold);
  p->dropOffTimer = float(gmPlyParam(p->kind, p->form).dropOffTime);
  ballWobble(p);
}

void ballPulseBoth(GM_PLY_WORK* p) { gmPlyCoopPulse(p, 1, 0x2000, 0); }

// Online, the hidden partner's jump button counts as well as the lead's.
bool ballJumpPressed(const GM_PLY_WORK* p) {
  if (gmPlyJumpPressed(p)) return true;
  const GM_PLY_WORK* other = gmPlyOtherPlayer(p);
  return ballOnline() && other && gmPlyJumpPressed(other);
}

void ballLaunchFrame(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  if (p->pressed & kBallCoopButton) {
    // The end request goes into the partner's mode word, the same place where ballRideFrame puts
    // the partner's own press.
    if (GM_PLY_WORK* other = gmPlyOtherPlayer(p)) other->mode |= kGmPlyMdCoopEndReq;
  }
  gmPlySetModelSpeed(p, p->spinHold);
  if (!gmPlyOnGround(p)) return;
  gmPlyLand(p, 0);
  // Written after gmPlyLand, so the roll starts at 15 in the facing direction whatever speed the
  // landing left.
  o.groundSpeed = kBallHold * ballFacing(p);
  p->spinHold = kBallHold;
  gmPlyTrailEmit(p, 3);
  ballSpinDust(p);
  gsSndPlayCue(o.cue, "Sspin", 0);
  gmPlyChangeState(p, 53);
  ballPulseBoth(p);
}

void ballRollFrame(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  uint32_t& counter = gmPlyCoopCounter(p);
  const bool left = gmPlyFacingLeft(p);
  // A bump throws the ball back at 2.5 against its facing. The bump counts as over once that speed
  // has fallen to about 0.5: at or below 0.5 when facing left, above -0.5 when facing right.
  if ((counter & kBallBump) && (left ? o.groundSpeed <= 0.5f : o.groundSpeed > -0.5f)) {
    counter &= ~kBallBump;
    ballSpinDust(p);
  }
  if (o.moveFlags & kGmMoveWallAhead) {
    p->spinHold = gmDecelZero(p->spinHold, kBallWallLoss);
    o.groundSpeed = left ? kBallBounce : -kBallBounce;
    ballWallHit(p, true);
    counter |= kBallBump;
    ballPulseBoth(p);
  }
  // Asked after the wall test, so the decision already sees the spin hold reduced by this frame's
  // hit. Ending takes precedence over entering the water.
  if (!ballGoesOn(p, true)) {
    gmPlyChangeState(p, 57);
    return;
  }
  if (gmPlyCheckWaterEntry(p)) {
    gmPlyChangeState(p, 56);
    return;
  }
  ballRollOn(p);
}

void ballSkimFrame(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  uint32_t& counter = gmPlyCoopCounter(p);
  if ((counter & kBallBump) && o.groundSpeed > -0.5f) {
    counter &= ~kBallBump;
    ballSpinDust(p);
  }
  if (o.moveFlags & kGmMoveWallAhead) {
    p->spinHold = gmDecelZero(p->spinHold, kBallWallLoss);
    o.groundSpeed = -kBallBounce;
    ballWallHit(p, false);
    counter |= kBallBump;
    gmPlyChangeState(p, 54);
    // Skimming runs without gravity, so it is switched on again here. The speeds are written after
    // the change to 54 and replace the jump's launch speed: the ball drops back from the wall
    // instead of leaping.
    o.moveFlags |= kGmMoveGravity;
    o.speed.x = o.groundSpeed;
    o.speed.y = 0.0f;
    return;
  }
  if (!ballGoesOn(p, false)) {
    gmPlyChangeState(p, 57);
    return;
  }
  if (gmPlyOnGround(p)) {
    // Saved before gmPlyLand can alter it. If the air speed was 15 and the landing leaves a ground
    // speed of 12, the roll goes on at 15.
    const float s = std::max({o.speed.x, o.groundSpeed, 0.0f});
    gmPlyLand(p, 0);
    o.moveFlags = (o.moveFlags & ~0x8010u) | 0x400081u;
    if (s > o.groundSpeed) o.groundSpeed = s;
    gmPlyChangeState(p, 53);
    return;
  }
  // Pins the ball to the surface each frame, mapBox[3] above the water: level 600 and a box value
  // of 13 give y 587.
  o.pos.y = float(gmWaterLevel) - float(o.mapBox[3]);
  if (ballJumpPressed(p)) {
    o.moveFlags = (o.moveFlags & ~0x8010u) | 0x400081u;
    gmPlyChangeState(p, 54);
    return;
  }
  ballRollOn(p);
}

// Waits for motion 68 to play out, then undoes what the ball states switched off. Motion 40 is set
// after the change to state 16 so that it is the one that stays.
void ballEndFrame(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  if (!(o.dispFlags & kGmDispEnded)) return;
  gmPlySetBodyResistance(p);
  p->mode &= ~(kGmPlyMdCoopArrived | kGmPlyMdCoopHangs | kGmPlyMdCoopHold);
  o.moveFlags |= kGmMoveSlopeAccel;
  gmPlyCoopSetCooldown(p);
  o.moveFlags |= kGmMoveGravity;
  o.flags &= ~kGmObjDefeated;
  gmPlyChangeState(p, 16);
  gmPlySetMotion(p, 40);
  gmPlyLeadCueStop(p);
}

void ballRideFrame(GM_PLY_WORK* p) {
  GM_PLY_WORK* lead = gmPlyOfSlot(0);
  GM_OBJ_WORK& o = p->obj;
  if (!lead) {
    gmPlySwitchState(p, 57);
    return;
  }
  // When the lead gets carried off, the partner follows into state 23 if the lead is there,
  // otherwise into 30. With the lead's air timer past its limit the partner's vertical speed is
  // also cleared.
  if (lead->status & kGmPlyStCarried) {
    if (lead->state == 23) {
      gmPlyChangeState(p, 23);
      if (lead->airTimer > lead->airLimit) o.speed.y = 0.0f;
    } else {
      gmPlyChangeState(p, 30);
    }
    return;
  }
  p->airTimer = 0.0f;
  // The old position is kept before the lead's is copied in, so prevPos and pos still describe
  // this frame's move.
  o.prevPos = o.pos;
  o.pos = lead->obj.pos;
  if (ballOnline() && (p->pressed & kBallCoopButton)) p->mode |= kGmPlyMdCoopEndReq;
  // Motion 68 is what gmPlyEnterCoopSpinEnd gives the lead, so the partner pops out when the ball
  // ends. A human partner takes over the lead's air timer; a computer one keeps the 0 set above.
  if ((lead->status & kGmPlyStActDone) || lead->state < 46 || lead->state > 100 || lead->motion == 68) {
    if (!(p->mode & kGmPlyMdComputer)) p->airTimer = lead->airTimer;
    gmPlyChangeState(p, 57);
  }
}

void ballPopFrame(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  if (!(o.dispFlags & kGmDispEnded)) return;
  o.moveFlags |= kGmMoveGravity;
  o.flags &= ~kGmObjDefeated;
  gmPlyChangeState(p, 16);
  // Set after the state change so the small hop, left and upward, is not overwritten.
  o.speed.x = -0.5f;
  o.speed.y = -1.0f;
  gmPlySetMotion(p, 36);
  if (p->hurtTimer > 0.0f) ballResist(p, kBallResistOpen);
}

// Only a hidden player takes the other's layer, so callers must do this before they clear the
// hidden bit.
void ballCopyLayer(GM_PLY_WORK* p, const GM_PLY_WORK* from) {
  if (!from || !(p->obj.dispFlags & kGmDispHidden)) return;
  p->obj.flags = (p->obj.flags & ~kGmObjLayer1) | (from->obj.flags & kGmObjLayer1);
}

}  // namespace

void gmPlyEnterCoopSpinLaunch(GM_PLY_WORK* p) {
  if (ballOut(p)) return;
  GM_OBJ_WORK& o = p->obj;
  gmPlyStateReset(p);
  p->mode |= kGmPlyMdCoopHold;
  o.pos.x += 6.0f * ballFacing(p);
  o.groundSpeed = kBallHold * ballFacing(p);
  p->spinHold = kBallHold;
  o.speed.y = -4.0f;
  // Must be cleared before the barrier test below, which may set the borrowed bit in it.
  gmPlyCoopCounter(p) = 0;
  ballWobbleClear(p);
  o.moveFlags = (o.moveFlags & ~(kGmMoveSlopeAccel | kGmMoveNoMap | kGmMoveGround)) | 0x8010u;
  GM_PLY_WORK* other = gmPlyOtherPlayer(p);
  // The lead goes on with the lower of the two air timers, 120 out of 300 and 120. A computer
  // partner's timer is ignored.
  if (other && !(other->mode & kGmPlyMdComputer)) p->airTimer = std::min(p->airTimer, other->airTimer);
  // The barrier is lent only when the lead has none; a lead with its own gets no borrowed bit, so
  // the end state leaves that barrier alone.
  if (other && (other->status & kGmPlyStBarrier) && !(p->status & kGmPlyStBarrier)) {
    gmPlyEffBarrier(p);
    p->status |= kGmPlyStBarrier;
    gmPlyCoopCounter(p) |= kBallBorrowed;
  }
  gmPlyEffTakeoff(p);
  gmPlyAttachJumpBall(p);
  ballResist(p, kBallResistOpen);
  gmPlySetCoopStrikeBox(p);
  if (const auto event = gmGameHooks().trophyEvent) event(kBallTrophyEvent);
  p->stateFunc = ballLaunchFrame;
}

void gmPlyEnterCoopSpinRoll(GM_PLY_WORK* p) {
  if (p->status & kGmPlyStCarried) return;
  gmPlyAttachSpinBall(p, 2);
  gmPlyAttachSpinTrail(p);
  // Slope acceleration stays off for the roll; ballEndFrame turns it on again.
  p->obj.moveFlags &= ~kGmMoveSlopeAccel;
  ballWobbleClear(p);
  gmPlySetCoopStrikeBox(p);
  ballResist(p, kBallResistRoll);
  gmPlyEffRollDust(p);
  p->stateFunc = ballRollFrame;
}

void gmPlyEnterCoopSpinJump(GM_PLY_WORK* p) {
  if (ballOut(p)) return;
  GM_OBJ_WORK& o = p->obj;
  o.moveFlags = (o.moveFlags & ~0x400001u) | 0x8010u;
  gmPlyJumpLaunch(p, 0);
  p->status &= ~0x8Fu;
  // Bit 0x20 survives the jump while a spring's timer is still running.
  if (p->springTimer == 0.0f) p->status &= ~0x20u;
  gmPlyCoopMode(p) = 0;
  p->stateCounter = 0;
  gmPlyCoopTimer(p).i = 0;
  ballWobbleClear(p);
  p->stateFunc = gmPlyFallMainCoop;
  gmPlySetCoopStrikeBox(p);
  ballResist(p, kBallResistRoll);
  gsSndPlayCue(o.cue, "Jump", 0);
  gmPlyEffTakeoff(p);
  gmPlyAttachJumpBall(p);
}

// The same air frame as the jump, but entered without launch speed or jump sound.
void gmPlyEnterCoopSpinDrop(GM_PLY_WORK* p) {
  if (ballOut(p)) return;
  ballWobbleClear(p);
  gmPlyFallStart(p);
  gmPlySetCoopStrikeBox(p);
  ballResist(p, kBallResistRoll);
  gmPlyAttachJumpBall(p);
  p->stateFunc = gmPlyFallMainCoop;
}

void gmPlyEnterCoopSpinSkim(GM_PLY_WORK* p) {
  if (ballOut(p)) return;
  GM_OBJ_WORK& o = p->obj;
  // The roll's ground speed becomes plain horizontal speed, since the ball now moves without
  // ground or gravity.
  o.speed.x = o.groundSpeed;
  o.speed.y = 0.0f;
  o.moveFlags = (o.moveFlags & ~(kGmMoveWasGround | kGmMoveSlopeAccel | kGmMoveGravity | kGmMoveGround)) | 0x8010u;
  p->status &= ~0xFu;
  gmPlyCoopTimer(p).i = 0;
  gmPlyCoopMode(p) = 0;
  p->stateCounter = 0;
  ballResist(p, kBallResistOpen);
  o.pos.y = float(gmWaterLevel) - float(o.mapBox[3]);
  o.angle[2] = 0;
  gmPlyEffWaterRun(p);
  p->stateFunc = ballSkimFrame;
}

void gmPlyEnterCoopSpinEnd(GM_PLY_WORK* p) {
  if (p->status & kGmPlyStCarried) return;
  GM_OBJ_WORK& o = p->obj;
  gmPlyResetCoopBoxes(p);
  ballResist(p, kBallResistOpen);
  ballCopyLayer(p, gmPlyOtherPlayer(p));
  o.moveFlags &= ~kGmMoveGravity;
  o.flags |= kGmObjDefeated;
  if (!(o.moveFlags & kGmMoveFree)) {
    // The floor's normal: angle 0 gives n = 0x4000, so the ball rises 3 straight up; a floor angle
    // of 0x2000 moves it about 2.1 along x and 2.1 up. This needs the angle before it is zeroed
    // below.
    const uint16_t n = uint16_t(0x4000 - o.angle[2]);
    o.pos.x += 3.0f * qxCosAngle(n);
    o.pos.y -= 3.0f * qxSinAngle(n);
  }
  o.groundSpeed = 0.0f;
  o.speed = GM_VEC3{};
  o.moveFlags = (o.moveFlags & ~0x400001u) | kGmMoveFree;
  ballWobbleClear(p);
  o.angle[2] = 0;
  gmPlySetMotion(p, 68);
  uint32_t& counter = gmPlyCoopCounter(p);
  if (counter & kBallBorrowed) {
    p->status &= ~kGmPlyStBarrier;
    counter &= ~kBallBorrowed;
  }
  gsSndPlayCue(o.cue, "Coop05", 0);
  gmPlyCoopSetCooldown(p);
  p->stateFunc = ballEndFrame;
}

void gmPlyCoopHideAndHold(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  // Comes first so that the reset cannot undo the hold, defeated and hidden bits set after it.
  gmPlyStateReset(p);
  o.groundSpeed = 0.0f;
  o.speed = GM_VEC3{};
  p->mode |= kGmPlyMdCoopHold;
  o.flags |= kGmObjDefeated;
  o.dispFlags |= kGmDispHidden;
  o.mapHits &= ~0x2u;  // no map contact while carried
}

void gmPlyEnterCoopRideInside(GM_PLY_WORK* p) {
  if (ballOut(p)) return;
  GM_OBJ_WORK& o = p->obj;
  gmPlyCoopHideAndHold(p);
  o.moveFlags = (o.moveFlags & ~(kGmMoveWasGround | kGmMoveGravity)) | kGmMoveNoMoveCb | kGmMoveNoMap;
  o.rideOn = GM_OBJ_HANDLE{};
  o.rideX = GM_OBJ_HANDLE{};
  p->stateFunc = ballRideFrame;
}

void gmPlyEnterCoopPopOut(GM_PLY_WORK* p) {
  if (p->status & kGmPlyStCarried) return;
  GM_OBJ_WORK& o = p->obj;
  const GM_PLY_WORK* lead = gmPlyOfSlot(0);
  o.groundSpeed = 0.0f;
  o.angle[2] = 0;
  o.speed = GM_VEC3{};
  // Has to precede the clearing of the hidden bit below, or the layer would not be copied.
  ballCopyLayer(p, lead);
  o.moveFlags = (o.moveFlags & ~(kGmMoveWasGround | kGmMoveNoMoveCb | kGmMoveNoMap | kGmMoveGravity | kGmMoveGround)) |
                kGmMoveFree;
  o.dispFlags &= ~(kGmDispHidden | kGmDispMirrorX);
  if (lead) o.dispFlags |= lead->obj.dispFlags & kGmDispMirrorX;
  gmPlySetMotion(p, 68);
  p->stateFunc = ballPopFrame;
}
