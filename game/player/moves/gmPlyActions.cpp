/*
 * Moves a player out of its current state in response to input, speed and surroundings.
 * gmPlyActionChecks is the entry point: it runs the movement checks named by the state's flag
 * word, then walks kActChecks with the state's check mask and stops at the first entry that
 * returns nonzero. Both words come from the attribute table row of the current state, so a state
 * change made by an early check decides what the later ones see. Most checks write only the
 * player, but the pair checks also read the partner, and two of them change the partner's state
 * instead. gmPlySpecialSteer stands apart and works on the camera roll and a jump cooldown.
 */
#include "game/player/moves/gmPlyActions.h"

#include <cmath>

#include "game/manager/play/gmGameCamera.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/manager/scenery/gmWater.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmMapColl.h"
#include "game/objects/gmMapCollide.h"
#include "game/objects/gmObjMath.h"
#include "game/objects/gmObjSys.h"
#include "game/player/base/gmPlyCoopLink.h"
#include "game/player/draw/gmPlyEffObj.h"
#include "game/player/moves/gmPlyDamage.h"
#include "game/player/base/gmPlyHooks.h"
#include "game/player/base/gmPlyInput.h"
#include "game/player/moves/gmPlyIntegrate.h"
#include "game/player/base/gmPlyMotion.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyStates_local.h"
#include "game/player/base/gmPlyTables.h"

namespace {

constexpr float kActMapMargin = 14.0f;
constexpr float kActTurnLimit = 4.0f;
constexpr float kActSlowRoll = 0.5f;
constexpr float kActCartStill = 1.0f / 64.0f;
// Either bit takes a player out of the pair checks, whether it is the one asking or the partner
// being asked for.
constexpr uint32_t kActOutOfPlay = kGmPlyStCarried | kGmPlyStActDone;

// Without an attribute table both words read as 0, so no movement check and no action check runs
// for that player.
uint32_t actFlags(const GM_PLY_WORK* p) { return p->attrTbl ? p->attrTbl[p->state].flags : 0; }
uint32_t actMask(const GM_PLY_WORK* p) { return p->attrTbl ? p->attrTbl[p->state].checkMask : 0; }
bool actCart(const GM_PLY_WORK* p) { return (p->status & kGmPlyStCart) != 0; }
bool actHeld(const GM_PLY_WORK* p, uint16_t bits) { return (p->held & bits) != 0; }
bool actPushing(const GM_PLY_WORK* p) { return (p->mode & kGmPlyMdPushing) != 0; }
bool actWallAhead(const GM_PLY_WORK* p) { return (p->obj.moveFlags & kGmMoveWallAhead) != 0; }
bool actAirborne(const GM_PLY_WORK* p) { return (p->obj.moveFlags & kGmMoveFree) != 0; }
bool actOutOfPlay(const GM_PLY_WORK* p) { return (p->status & kActOutOfPlay) != 0; }
bool actOnline() { return (gmGameFlags & kGmGfOnline) != 0; }
bool actTornadoStage() { return gmStageNo == 12 || gmStageNo == 15; }
// Gives back 1 whatever happened, so a check can end with this call and stop the pass in
// gmPlyActionChecks.
int actChange(GM_PLY_WORK* p, int32_t state) {
  gmPlyChangeState(p, state);
  return 1;
}
int32_t actDropState(const GM_PLY_WORK* p) { return (p->mode & kGmPlyMdCoopHold) ? 55 : 16; }

// --- movement checks (state flag word) --------------------------------------

void actStop(GM_PLY_WORK* p) {
  // A cart counts as stopped below 1/64 and has the rest of its speed cut to 0. On foot the ground
  // speed must be exactly 0, and the z speed as well, since a player can still be moving in depth.
  GM_OBJ_WORK& o = p->obj;
  if (actCart(p)) {
    if (std::fabs(o.groundSpeed) < kActCartStill) {
      o.groundSpeed = 0.0f;
      gmPlyChangeState(p, 0);
    }
  } else if (o.groundSpeed == 0.0f && o.speed.z == 0.0f) {
    gmPlyChangeState(p, 0);
  }
}

// A turn starts only below 4 units of ground speed. From 4 upward the same input belongs to
// actBrake, which uses the same limit from the other side.
void actTurnStart(GM_PLY_WORK* p) {
  if (p->state == 2) {
    // Holding the old way again in the turn: state 2 again, whose entry ends both.
    if (gmPlyInputTowardFacing(p)) gmPlyChangeState(p, 2);
  } else if (gmPlyInputAgainstFacing(p) && std::fabs(p->obj.groundSpeed) < kActTurnLimit) {
    gmPlyChangeState(p, 2);
  }
}

// The speed limit holds only on the ground; in the air any speed may turn. Motions 40 to 43 and 48
// turn through gmPlySkidTurn, the others through gmPlyTurnAround.
void actTurnInPlace(GM_PLY_WORK* p) {
  if (!gmPlyInputAgainstFacing(p)) return;
  if (!actAirborne(p) && std::fabs(p->obj.groundSpeed) >= kActTurnLimit) return;
  const int32_t m = p->motion;
  if ((m >= 40 && m <= 43) || m == 48) gmPlySkidTurn(p);
  else gmPlyTurnAround(p, 0x1000);
}

// A full turn is 0x10000, so this covers the half circle from one vertical wall (0x4000) over the
// ceiling to the other wall (0xC000), both ends included.
bool actWallOrCeiling(uint16_t a) { return a >= 0x4000 && a <= 0xC000; }

// Drops the player from ground that no longer carries it. Losing the ground acts at once, while
// clinging to a wall or ceiling below 2 units of speed acts only when dropOffTimer has reached 0.
// On foot the timer counts down on any surface; in the cart it does so only while the cart is slow
// on a steep one.
void actGroundCheck(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  if (!gmPlyOnGround(p)) {
    gmPlyChangeState(p, actDropState(p));
    return;
  }
  const bool slow = std::fabs(o.groundSpeed) < 2.0f;
  if (!actCart(p)) {
    if (p->dropOffTimer != 0.0f) {
      p->dropOffTimer = gmTimerDec(p->dropOffTimer);
    } else if (actWallOrCeiling(o.angle[2]) && slow) {
      gmPlyLoadParams(p);
      gmPlyChangeState(p, actDropState(p));
    }
    return;
  }
  if (!(p->action & 0x40000)) {
    // The cart's surface is judged relative to its own gravity, and the uint16_t cast wraps the
    // sum back into one turn. On foot the plain surface angle is used instead.
    if (actWallOrCeiling(uint16_t(o.moveAngle + o.angle[2] - gmPlyCartGravity)) && slow) {
      if (p->dropOffTimer == 0.0f) {
        gmPlyLoadParams(p);
        gmPlyChangeState(p, 16);
      } else {
        p->dropOffTimer = gmTimerDec(p->dropOffTimer);
      }
    } else {
      gmPlyLoadParams(p);
    }
    return;
  }
  // This branch needs both action bits: 0x40000 to get here and 0x40000000 to go on. Both are
  // cleared together further down, so the kill runs once for each time they are set.
  if (!(p->action & 0x40000000)) return;
  if (p->dropOffTimer != 0.0f) {
    p->dropOffTimer = gmTimerDec(p->dropOffTimer);
    return;
  }
  // Fallen out of the cart on its rail: back to the restart point, and die.
  p->action &= ~0x40040000u;
  gmPlyLoadParams(p);
  // The remembered y has the opposite sign to the object's y, so it is negated on the way back.
  o.pos = GM_VEC3{p->rememberedPos[0], -p->rememberedPos[1], p->rememberedPos[2]};
  p->cartHeading = gmPlyCartGravity;
  gmPlyKill(p);
  p->extra |= 0x40;
}

// The distance from a point at the bottom of the map-collision rectangle, dx
// across it (turned by the gravity angle), down to the ground.
float actLedgeProbe(const GM_PLY_WORK* p, float dx) {
  // Indexed by the gravity angle rounded to the nearest quarter turn. Adding 0x2000 before the
  // shift does the rounding: 0x3000 becomes 0x5000 and picks entry 1, while 0xE000 wraps to 0 and
  // picks entry 0.
  static constexpr uint16_t kDownOfQuarter[4] = {kGmDirDown, kGmDirLeft, kGmDirUp, kGmDirRight};
  const GM_OBJ_WORK& o = p->obj;
  float x = dx, y = float(o.mapBox[3]);
  gmRotate2D(&x, &y, o.moveAngle);
  GM_MAP_PROBE probe{};
  uint16_t angle = 0;
  probe.x = o.pos.x + x;
  probe.y = o.pos.y + y;
  probe.angle = &angle;
  probe.flags = uint16_t(o.flags & kGmObjLayer1);
  probe.dir = kDownOfQuarter[uint16_t(o.moveAngle + 0x2000) >> 14];
  return gmMapProbeDir(&probe);
}

// Picks a balancing state when the player's middle hangs over a drop. Probe results of 0 or less
// mean ground at the foot line, larger ones the depth of the gap.
void actLedgeBalance(GM_PLY_WORK* p) {
  const GM_OBJ_WORK& o = p->obj;
  // The mask leaves only the angles 0 and 0x8000, so any slope ends the check, as does riding a
  // live object.
  if ((o.angle[2] & 0x7FFF) != 0 || gmObjGet(o.rideOn) || (p->extra & 0x10000)) return;
  if (actLedgeProbe(p, 0.0f) <= 0.0f) return;
  const float left = float(o.mapBox[0]), right = float(o.mapBox[2]);
  const float a = actLedgeProbe(p, left - 2.0f), b = actLedgeProbe(p, right + 2.0f);
  const bool faceLeft = gmPlyFacingLeft(p);
  bool dropRight;
  // One side must have ground and the other a gap of at least 16. With a = 0 and b = 20 the drop
  // is on the right; with a = 0 and b = 10 the step is too shallow and nothing happens.
  if (a <= 0.0f && b >= 16.0f) dropRight = true;
  else if (a >= 16.0f && b <= 0.0f) dropRight = false;
  else return;
  // A second probe 4 units inside the supported edge tells how far out the player stands. Ground
  // there gives 13 or 14 by facing; no ground gives 15, and a player facing away from the drop is
  // then turned toward it.
  const bool ground = actLedgeProbe(p, dropRight ? left + 4.0f : right - 4.0f) <= 0.0f;
  const bool facingDrop = dropRight ? !faceLeft : faceLeft;
  if (ground) {
    gmPlyChangeState(p, facingDrop ? 13 : 14);
  } else {
    gmPlyChangeState(p, 15);
    if (!facingDrop) gmPlyTurnAround(p, 0x1000);
  }
}

// Keeps a state alive while its button is down. Starting to push ends it just like letting go, and
// both lead to the release state, while lost ground goes straight to 16.
void actHold(GM_PLY_WORK* p, uint16_t button, int32_t release) {
  if (!gmPlyOnGround(p)) gmPlyChangeState(p, 16);
  else if (!actHeld(p, button) || actPushing(p)) gmPlyChangeState(p, release);
}

// Ends a roll that is about to stall. It tests the speed with this slope's pull added, so a roll
// that the slope will speed up again is not stopped.
void actRollStop(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  float pull = 0.0f, limit = kActSlowRoll;
  const uint16_t t = o.slopeDeadZone;
  // The unsigned sum folds both sides of level into one comparison. With a dead zone of 0x200, the
  // angles 0x100 and 0xFF00 give 0x300 and 0x100, both under 0x400, and count as flat.
  if ((o.moveFlags & kGmMoveGroundSpeed) && uint16_t(o.angle[2] + t) >= 2u * t) {
    // Angle and speed with the same sign mean downhill; a speed of 0 also takes the downhill
    // acceleration.
    const bool down = float(int16_t(o.angle[2])) * o.groundSpeed >= 0.0f;
    pull = qxSinAngle(o.angle[2]) * (down ? o.slopeAccelWith : o.slopeAccelAgainst);
    // On a slope the window narrows from 0.5 to 0.2, so a predicted speed of 0.3 stops the roll on
    // the flat but not here.
    limit = 0.2f;
  }
  const float v = o.groundSpeed + pull;
  if (v <= -limit || v >= limit) return;
  o.groundSpeed = 0.0f;
  gmPlyLoadParams(p);
  if (p->status & kGmPlyStRidingA) {
    gmPlySetMotion(p, 39);
    o.dispFlags |= kGmDispLoop;
  }
  gmPlyChangeState(p, 0);
}

// Turns a flying player. Outside the pair flight, a player already in a turn (37 to 39) who pushes
// toward its facing enters the same turn again, and state 44 goes to 45 once its x velocity runs
// against its facing.
void actFlightTurns(GM_PLY_WORK* p) {
  const int32_t s = p->state;
  const bool coop = (p->mode & 0x4) != 0;
  if (!coop && s >= 37 && s <= 39) {
    if (gmPlyInputTowardFacing(p)) gmPlyChangeState(p, s);
    return;
  }
  if (!coop && s == 44) {
    const float vx = p->obj.speed.x;
    if (gmPlyFacingLeft(p) ? vx > 0.0f : vx < 0.0f) gmPlyChangeState(p, 45);
    return;
  }
  if (!gmPlyInputAgainstFacing(p)) return;
  // Water is tested before tiredness, so a tired flyer under water still gets the water turn, 63
  // for the pair and 39 alone.
  const bool water = (p->status & kGmPlyStUnderWater) != 0;
  // The carried flight pairs each flight with its own turn: 58 turns in 59,
  // the tired 60 in the tired 61. The pair's flight is never state 35, so
  // testing 35 alone would send a tired partner into the fresh turn, which
  // ends in the fresh flight and its law.
  if (coop) gmPlyChangeState(p, water ? 63 : (s == 35 || s == 60 ? 61 : 59));
  else gmPlyChangeState(p, water ? 39 : (s == 35 ? 38 : 37));
}

// Nothing here ends the pass, so several state changes can follow each other in one frame. The
// order of the lines therefore matters.
void actMovementChecks(GM_PLY_WORK* p) {
  if (actFlags(p) & 0x4) actStop(p);
  if (actFlags(p) & 0x1) actTurnStart(p);
  if (actFlags(p) & 0x2) actTurnInPlace(p);
  if (actFlags(p) & 0x8) actGroundCheck(p);
  if (actFlags(p) & 0x80000) actLedgeBalance(p);
  if (actFlags(p) & 0x10) actHold(p, kGmPlyUp, 5);
  if (actFlags(p) & 0x20) actHold(p, kGmPlyDown, 8);
  if (actFlags(p) & 0x80) actRollStop(p);
  // Pushing lasts only while the wall is still ahead and the pad still points at it; losing either
  // one returns to state 0.
  if ((actFlags(p) & 0x400) && !(actWallAhead(p) && gmPlyInputTowardFacing(p))) gmPlyChangeState(p, 0);
  if ((actFlags(p) & 0x100) && gmPlyJumpPressed(p) && actHeld(p, kGmPlyDown)) gmPlyChangeState(p, 16);
  if (actFlags(p) & 0x1000) actFlightTurns(p);
}

// --- action checks (check mask) ----------------------------------------------

int actHoming(GM_PLY_WORK* p) {
  // Status 0x80 is set by gmPlyEnterHoming and gmPlyEnterAirDash and cleared by gmPlyLand and
  // gmPlyEnterRebound, so a second attack has to wait for a landing or a rebound.
  if ((p->extra & 0x20000) || (p->status & 0x80)) return 0;
  // The lock-on call comes only when the remembered target is gone. While that one still exists, a
  // new target brings no new call.
  if (!gmObjGet(p->prevTarget)) {
    if (gmObjGet(p->target)) gmPlyLockOn(p);
    p->prevTarget = p->target;
  }
  if (!gmPlyJumpPressed(p) || p->homingCooldown != 0.0f || gmPlayMode == 2) return 0;
  return actChange(p, gmObjGet(p->target) ? 19 : 21);
}

// Allows 16 units of slack above and below the view but none at the sides.
bool actInsideView(const GM_PLY_WORK* p) {
  float x = p->obj.pos.x, y = p->obj.pos.y;
  const float ox = gmScrollOriginX(), oy = gmScrollOriginY();
  const float w = gmCameraViewWidth(), h = gmCameraViewHeight();
  const GM_CAMERA* c = gmCameraGet(0);
  if (c && uint16_t(c->roll) != 0) {
    // Turned with the view about its centre.
    float dx = x - (ox + w * 0.5f), dy = y - (oy + h * 0.5f);
    gmRotate2D(&dx, &dy, uint16_t(c->roll));
    x = ox + w * 0.5f + dx;
    y = oy + h * 0.5f + dy;
  }
  return x >= ox && x <= ox + w && y >= oy - 16.0f && y <= oy + h + 16.0f;
}

// Unlike actInsideView this has no slack and ignores the camera's roll.
bool actInsideCentredView(const GM_PLY_WORK* p) {
  const float cx = gmCameraViewCenterX(), cy = gmCameraViewCenterY();
  const float hw = gmCameraViewWidth() * 0.5f, hh = gmCameraViewHeight() * 0.5f;
  const GM_VEC3& at = p->obj.pos;
  return at.x >= cx - hw && at.x <= cx + hw && at.y >= cy - hh && at.y <= cy + hh;
}

bool actPairTimersRun(const GM_PLY_WORK* p, const GM_PLY_WORK* other) {
  return p->carryFlightTimer != 0.0f || p->linkCooldown != 0.0f || other->linkCooldown != 0.0f;
}

// Starts the pair move for the presser, or for the partner in one case. The tests run from stage
// and partner conditions to the permission for the surroundings, then the button, then the
// player's kind.
int actCoopLink(GM_PLY_WORK* p) {
  if (gmStageNo >= 28 || (p->extra & 0x8000) || (gmStageStatus & 0x100000)) return 0;
  GM_PLY_WORK* other = gmPlyOtherPlayer(p);
  if (!other || actOutOfPlay(p) || actOutOfPlay(other)) return 0;
  const int32_t os = other->state;
  if (os == 24 || os == 31 || os == 32 || os == 33 || os == 73 || actPairTimersRun(p, other)) return 0;
  uint8_t need = kGmCoopAir;
  // Ground steeper than 0x3C00, about 84 degrees, does not count as ground here and needs the air
  // or water permission instead. A player standing on a floor under water needs only the ground
  // one.
  if (gmPlyOnGround(p) && (int16_t(p->obj.angle[2]) >= -0x3C00 && int16_t(p->obj.angle[2]) <= 0x3C00)) {
    need = kGmCoopGround;
  } else if (p->status & kGmPlyStUnderWater) {
    need = kGmCoopWater;
  }
  if (!(gmCoopPermission & need)) return 0;
  const bool tornadoEvent = gmPlyHookTornadoEventActive() != 0;
  // The 0x800 button counts as well only online in the two tornado stages, and not while the
  // tornado event is running.
  const bool pressed =
      (p->pressed & 0x4000) || (actTornadoStage() && actOnline() && (p->pressed & 0x800) && !tornadoEvent);
  if (!pressed) return 0;
  const bool pairStage = actTornadoStage() && !tornadoEvent;
  if (p->kind == 0) {
    if (!gmPlyCoopCheckRoom(p)) return 0;
    if (pairStage) return actOnline() && gmPlyHookTornadoPairReady() ? actChange(p, 99) : 0;
    if (actOnline() && !actInsideView(p)) return 0;
    return actChange(p, 46);
  }
  // Kind 1 can start the move only online, and only if the partner has not already left the pair.
  if (p->kind != 1 || !actOnline() || (other->mode & kGmPlyMdLeftCoop) || !gmPlyCoopCheckRoom(p)) return 0;
  if (!actInsideCentredView(p)) return 0;
  if (!pairStage) {
    p->mode |= kGmPlyMdLeftCoop;
    return actChange(p, 50);
  }
  // Here the partner changes state, not the player who pressed, yet the result is still 1 and ends
  // the presser's checks.
  return gmPlyHookTornadoPairReady() ? actChange(other, 100) : 0;
}

int actCall(GM_PLY_WORK* p) {
  if (gmStageNo >= 28 || (p->extra & 0x8000)) return 0;
  // Offline only slot 0 may call; online both players may.
  if (!actOnline() && p->slot != 0) return 0;
  if (actTornadoStage() && !gmPlyHookTornadoCallAllowed()) return 0;
  GM_PLY_WORK* other = gmPlyOtherPlayer(p);
  if (!other || actOutOfPlay(p) || actOutOfPlay(other) || (other->mode & kGmPlyMdLeftCoop)) return 0;
  const int32_t os = other->state;
  if (os == 24 || os == 31 || os == 32 || os == 73 || actPairTimersRun(p, other)) return 0;
  if (!(p->pressed & 0x800)) return 0;
  if (actOnline() && !actInsideView(p)) return 0;
  // The caller stays in its own state and the partner is sent to 73. Returning 1 still keeps the
  // caller from acting on anything else this frame.
  return actChange(other, 73);
}

// While the pair is held together online, either player's press makes it jump.
int actJump(GM_PLY_WORK* p) {
  bool pressed = gmPlyJumpPressed(p) != 0;
  if (!pressed && actOnline() && gmStageNo < 28 && (p->mode & kGmPlyMdCoopHold)) {
    const GM_PLY_WORK* other = gmPlyOtherPlayer(p);
    pressed = other && gmPlyJumpPressed(other);
  }
  if (!pressed) return 0;
  // Off the ground a jump is allowed only while a live holder has the player and action bit 0x4000
  // is set.
  if (!gmPlyOnGround(p) && !(gmObjGet(p->holder) && (p->action & 0x4000))) return 0;
  return actChange(p, (p->mode & kGmPlyMdCoopHold) ? 54 : 17);
}

// Brakes only when moving the way the player faces. Facing right at speed 5 with left held gives
// state 9; at speed 3 it does not, and actTurnStart takes the input.
int actBrake(GM_PLY_WORK* p) {
  if (p->state == 9) return 0;
  const float gs = p->obj.groundSpeed;
  const bool left = gmPlyFacingLeft(p);
  if ((gmPlyInputLeft(p) && gs >= kActTurnLimit && !left) || (gmPlyInputRight(p) && gs <= -kActTurnLimit && left)) {
    return actChange(p, 9);
  }
  return 0;
}

bool actInsideLimits(float x) {
  const GM_MAP_COLL& b = gmMapBounds();
  return x > float(b.left) + kActMapMargin && x < float(b.right) - kActMapMargin;
}

// A wall within 14 units of the map's left or right bound is not pushed, so the stage edge does
// not act as an obstacle.
int actPush(GM_PLY_WORK* p) {
  if (!actWallAhead(p) || (p->status & kGmPlyStPush) || !gmPlyInputTowardFacing(p)) return 0;
  return actInsideLimits(p->obj.pos.x) ? actChange(p, 18) : 0;
}

// Rounds to the nearest whole number; in the default rounding mode halves go to the even side, so
// 2.5 gives 2.
int32_t actNearest(float v) { return qxTruncInt(std::nearbyint(v)); }

int actWaterRun(GM_PLY_WORK* p) {
  if (gmWaterLevel == kGmWaterNone) return 0;
  GM_OBJ_WORK& o = p->obj;
  const int32_t s = p->state;
  const int32_t surface = gmWaterLevel;
  // f is the foot line now and g the foot line one frame ago; y grows downward, so f greater than
  // g means the player has sunk.
  const int32_t f = actNearest(o.pos.y) + o.mapBox[3];
  const int32_t g = actNearest(o.prevPos.y) + o.mapBox[3];
  // States 21 and 106 must really cross the surface during this frame, the others may miss it
  // slightly. With g = 100 and f = 106 the first group accepts levels 100 to 105, the second 98 to
  // 107.
  if (s == 21 || s == 106) {
    if (s == 106 && o.angle[2] == 0) return 0;
    if (surface < g || surface > f - 1) return 0;
  } else if (surface < g - 2 || surface > f + 1) {
    return 0;
  }
  const bool rising = o.speed.y < 0.0f;
  if (actAirborne(p) && rising) return 0;
  if (s != 21 && (!gmPlyOnGround(p) || rising)) return 0;
  if (f <= g) return 0;
  const bool left = gmPlyFacingLeft(p);
  if (left ? (o.speed.x > 0.0f || o.groundSpeed > 0.0f) : (o.speed.x < 0.0f || o.groundSpeed < 0.0f)) return 0;
  const uint16_t a = o.angle[2];
  // Rejects surfaces between 60 and 120 degrees and their mirror image, where the player runs
  // mostly up or down.
  if ((a >= 0x2AAA && a <= 0x5556) || (a >= 0xAAAA && a <= 0xD556)) return 0;
  const float vx = o.speed.x, gs = o.groundSpeed;
  // Takes whichever of the two speeds is larger in size. The facing test above has already ruled
  // out opposite signs.
  const float h = (vx > 0.0f && vx >= gs) || (vx <= 0.0f && vx <= -gs) ? vx : gs;
  const float mag = std::fabs(h);
  // The speed needed depends on where the player comes from: 4.5 from 10 or 106, 10 from 21, and
  // 4.5 with runBoostTimer still running from any other state. airWaterRunStep gives up below the
  // same 4.5.
  if (s == 10 || s == 106) {
    if (mag < 4.5f) return 0;
  } else if (s == 21) {
    if (mag < 10.0f) return 0;
  } else if (mag < 4.5f || p->runBoostTimer == 0.0f) {
    return 0;
  }
  o.angle[2] = 0;
  o.groundSpeed = h;
  o.speed.y = 0.0f;
  o.moveFlags &= ~kGmMoveFree;
  return actChange(p, 29);
}

// Starts walking on a held direction or on any speed left over. Holding outward against a wall at
// the map's edge is refused, so the player does not walk on the spot there.
int actWalk(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  const GM_MAP_COLL& b = gmMapBounds();
  if (o.moveFlags & (kGmMoveWallAhead | kGmMoveWallBehind)) {
    if (o.pos.x <= float(b.left) + kActMapMargin && actHeld(p, kGmPlyLeft)) return 0;
    if (o.pos.x >= float(b.right) - kActMapMargin && actHeld(p, kGmPlyRight)) return 0;
  }
  if (p->state >= 13 && p->state <= 15 && actWallAhead(p) && gmPlyInputTowardFacing(p)) return 0;
  // The cart ignores the pad here and moves on only by its own speed, with the same 1/64 cutoff as
  // actStop.
  if (actCart(p)) {
    if (std::fabs(o.groundSpeed) >= kActCartStill) return actChange(p, 1);
    o.groundSpeed = 0.0f;
    return 0;
  }
  if (o.groundSpeed != 0.0f || actHeld(p, kGmPlyLeft | kGmPlyRight)) return actChange(p, 1);
  return 0;
}

int actLookUp(GM_PLY_WORK* p) {
  if ((p->extra & 0x1000) || actPushing(p) || p->obj.groundSpeed != 0.0f || !gmPlyOnGround(p)) return 0;
  return actHeld(p, kGmPlyUp) ? actChange(p, 3) : 0;
}

// Takes speeds up to and including 0.5, and actFaster takes those above, so crouch and roll never
// both fit. Extra bit 0x200000 demands a full stop.
int actCrouch(GM_PLY_WORK* p) {
  if ((p->extra & 0x2000) || actPushing(p) || !actHeld(p, kGmPlyDown)) return 0;
  const float limit = (p->extra & 0x200000) ? 0.0f : kActSlowRoll;
  return std::fabs(p->obj.groundSpeed) <= limit ? actChange(p, 7) : 0;
}

int actFaster(const GM_PLY_WORK* p) { return std::fabs(p->obj.groundSpeed) > kActSlowRoll; }

struct ActCheck {
  uint32_t bit;
  int (*run)(GM_PLY_WORK* ply);
};
// The order of the checks; the first that acts ends the pass.
const ActCheck kActChecks[] = {
    {0x10, actHoming},
    {0x8000,
     [](GM_PLY_WORK* p) {
       // Down with jump is refused here; for states that carry flag 0x100, actMovementChecks turns
       // that pair into state 16.
       return gmPlyJumpPressed(p) && !actHeld(p, kGmPlyDown) && !(p->mode & 0x1000000) ? actChange(p, 34) : 0;
     }},
    {0x1000,
     [](GM_PLY_WORK* p) {
       return !(p->extra & 0x4000) && actHeld(p, kGmPlyDown) && actFaster(p) ? actChange(p, 10) : 0;
     }},
    {0x100, [](GM_PLY_WORK* p) { return actFaster(p) ? actChange(p, 10) : 0; }},
    {0x200, [](GM_PLY_WORK* p) { return gmPlyJumpPressed(p) ? actChange(p, 11) : 0; }},
    {0x800, [](GM_PLY_WORK* p) { return actHeld(p, kGmPlyDown) && gmPlyJumpPressed(p) ? actChange(p, 11) : 0; }},
    {0x4000, actCoopLink},
    {0x40000, actCall},
    {0x8, actJump},
    {0x4, actBrake},
    {0x400, actPush},
    {0x2000, actWaterRun},
    {0x2, actWalk},
    {0x40, actLookUp},
    {0x80, actCrouch},
};

}  // namespace

int gmPlyJumpPressed(const GM_PLY_WORK* p) { return (p->pressed & 0x3000) ? 1 : 0; }

int gmPlyActionChecks(GM_PLY_WORK* p) {
  actMovementChecks(p);
  // Read after the movement checks, so the mask belongs to the state they may just have entered.
  const uint32_t mask = actMask(p);
  for (const ActCheck& c : kActChecks) {
    if ((mask & c.bit) && c.run(p)) return 1;
  }
  return 0;
}

void gmPlySpecialSteer(GM_PLY_WORK* p) {
  if (gmStageStatus & 0x1071218) return;
  const int32_t s = p->stickStrength;
  if ((s > 0x4000 || s < -0x4000) && actHeld(p, kGmPlyLeft | kGmPlyRight)) {
    // Taking off the 0x4000 dead zone makes the turn start from 0 instead of jumping. At full
    // stick d is 16383, which gives 292 and then 467; below 56 the division leaves 0 and the
    // camera stands still.
    const int32_t d = s > 0 ? s - 0x4000 : s + 0x4000;
    // Integer steps, each division cut toward 0: 467 a frame at full stick.
    if (GM_CAMERA* c = gmCameraGet(0)) c->roll += (2 * d / 112) * 16 / 10;
  }
  // A press during the cooldown is dropped, not kept. After a press the next 30 calls only count
  // down, and the one after them can accept again.
  uint16_t* cooldown = p->ssJumpCooldown;
  if (cooldown[0] != 0) {
    --cooldown[0];
  } else if (gmPlyJumpPressed(p)) {
    cooldown[0] = cooldown[1] = 30;
    gmPlyHookSsMgrClearBits(0x2);
  }
}
