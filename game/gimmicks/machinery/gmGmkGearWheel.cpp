/*
 * Runs the wheel a player rides along a straight path, horizontal or vertical, as a chain of
 * states held in main2. wheelTop starts the ride, and gmGmkGearWheelMesh, called by the big gear
 * at the path's end, switches to cranking. When the winding is complete the wheel rocks under its
 * rider, then either settles for good or waits, rewinds the gear and rolls home. A rider who
 * leaves early makes it coast and then return. Movement, turning and the carrying of loose players
 * go through wheelRoll, whose step the big gear reads. blockTimer delays the reopening of hit
 * boxes after a ride.
 */
#include "game/gimmicks/machinery/gmGmkGearWheel.h"

#include <algorithm>
#include <cmath>

#include "game/gimmicks/common/gmGmkPly.h"
#include "game/manager/base/gmDepth.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmObjMath.h"
#include "game/objects/gmObjSys.h"
#include "game/player/base/gmPlyInput.h"
#include "game/player/base/gmPlyWork.h"

namespace {

// General word 0 of the wheel (read by the player's ride as the gear's kind
// flags): meshed, rocking, from record flag 0x8, vertical path.
constexpr uint32_t kWheelMeshed = 0x1;
constexpr uint32_t kWheelRocking = 0x2;
constexpr uint32_t kWheelFlag8 = 0x4;
constexpr uint32_t kWheelVertical = 0x8;
// Stands for an open path end until a marker supplies a real limit.
constexpr float kWheelFar = 2147483648.0f;
constexpr float kWheelMountFrames = 180.0f;
constexpr float kWheelBlockFrames = 16.0f;
// 1/32 is the speed at which the rock moves one angle unit a call, since wheelRock scales by 32
// and truncates.
constexpr float kWheelRestSpeed = 0.03125f;
constexpr uint16_t kWheelRumble = 0x2000;
constexpr float kWheelRumbleFrames = 60.0f;
constexpr float kWheelShakeSpeed = 3.5f;

GM_GMK_GEAR* wheelOf(GM_OBJ_WORK* o) { return gmGmkWork<GM_GMK_GEAR>(o); }
uint16_t wheelFlags(const GM_GMK_GEAR* w) { return w->so.rec ? w->so.rec->flags : 0; }
bool wheelBack(const GM_GMK_GEAR* w) { return (wheelFlags(w) & 0x2u) != 0; }
bool wheelVertical(const GM_OBJ_WORK* o) { return (o->word[0].u & kWheelVertical) != 0; }
// This and the two helpers below pick the same axis, so their differences are distances along the
// path.
float wheelAt(const GM_OBJ_WORK* o) { return wheelVertical(o) ? o->pos.y : o->pos.x; }
float wheelHome(const GM_GMK_GEAR* w) { return wheelVertical(&w->so.obj) ? w->so.initY : w->so.initX; }
float wheelLimit(const GM_GMK_GEAR* w) { return wheelVertical(&w->so.obj) ? w->limitY : w->limitX; }
GM_GMK_GEAR* wheelGear(GM_GMK_GEAR* w) {
  GM_OBJ_WORK* g = gmObjGet(w->gear);
  return g ? gmGmkWork<GM_GMK_GEAR>(g) : nullptr;
}
GM_PLY_WORK* wheelRider(GM_GMK_GEAR* w) {
  GM_OBJ_WORK* r = gmObjGet(w->rider);
  return r && r->kind == kGmObjKindPlayer ? gmPlyWork(r) : nullptr;
}
// The link has two sides: the wheel's rider handle and the player's holder. wheelRide and
// wheelRock end the ride as soon as the holder no longer names this wheel.
bool wheelHolds(const GM_GMK_GEAR* w, const GM_PLY_WORK* p) { return p && p->holder == w->so.obj.handle; }

void wheelBoxesOpen(GM_GMK_GEAR* w) {
  w->so.box[0].flags &= ~kGmHitDisabled;
  w->so.box[2].flags &= ~kGmHitDisabled;
}
// Reopens the boxes on the call where the timer runs out. A timer already at 0 does nothing, so it
// does not undo a box closed on purpose.
void wheelBlockCount(GM_GMK_GEAR* w) {
  if (w->blockTimer <= 0.0f) return;
  w->blockTimer = gmTimerDec(w->blockTimer);
  if (w->blockTimer <= 0.0f) wheelBoxesOpen(w);
}

void wheelIdle(GM_GMK_GEAR* w);
void wheelStop(GM_GMK_GEAR* w);
void wheelCoast(GM_OBJ_WORK* o);
void wheelSettle(GM_OBJ_WORK* o);
void wheelRelease(GM_GMK_GEAR* w);

// Travel is limited to the distance left to home or to the limit, but the turn uses the full s. A
// wheel at its limit therefore spins in place, and that is what cranks the big gear. At 130 with
// home at 100, s = -50 moves it -30 yet gives a step of 1600.
void wheelRoll(GM_GMK_GEAR* w, float s) {
  GM_OBJ_WORK* o = &w->so.obj;
  const bool vertical = wheelVertical(o);
  float cut = vertical ? -s : s;
  const float h = wheelHome(w) - wheelAt(o);
  const float l = wheelLimit(w) - wheelAt(o);
  if (wheelBack(w)) {
    cut = cut >= 0.0f ? std::min(cut, h) : std::max(cut, l);
  } else {
    cut = cut < 0.0f ? std::max(cut, h) : std::min(cut, l);
  }
  // On a vertical path the sign is flipped twice, so groundSpeed has the sign of s on both axes
  // and wheelCoast can feed it straight back in.
  o->groundSpeed = vertical ? -cut : cut;
  if (vertical && cut != 0.0f) o->speed.x += 1.0f;  // it leans on its wall
  w->prevTurn = w->turn;
  w->step = int16_t(int32_t(-s * 32.0f));
  w->turn = uint16_t(w->turn + w->step);
  gmGmkGearSpin(&w->model, uint16_t(2 * w->turn + w->rockAngle));
  // A mounted rider is left out here; just a loose player on top or at the side is carried, by
  // twice the step because the model turns at twice the wheel's angle.
  if (w->turn == w->prevTurn || gmObjGet(w->rider)) return;
  GM_OBJ_WORK* p = gmObjGet(w->so.solid.rider);
  if (!p || p->kind != kGmObjKindPlayer) p = gmObjGet(w->so.solid.pusher);
  if (!p || p->kind != kGmObjKindPlayer) return;
  const GM_PLY_WORK* pw = gmPlyWork(p);
  if (gmObjGet(pw->holder) || wheelHolds(w, pw)) return;
  gmGmkGearCarryPlayer(p, o, 2 * w->step);
}

void wheelWait(GM_OBJ_WORK* o) { wheelBlockCount(wheelOf(o)); }

// The boxes open at once if no block time is left; otherwise wheelWait finishes the count.
// Clearing rumbled lets the next ride rumble again.
void wheelIdle(GM_GMK_GEAR* w) {
  GM_OBJ_WORK* o = &w->so.obj;
  if (w->blockTimer <= 0.0f) wheelBoxesOpen(w);
  o->flags &= ~kGmObjNoCull;
  o->groundSpeed = 0.0f;
  o->speed = o->accel = GM_VEC3{};
  w->rumbled = 0;
  o->main2 = wheelWait;
}

void wheelFreeRider(GM_GMK_GEAR* w) {
  w->so.stageFlags |= 0x1u;
  w->rider = {};
}

// The wheel rolls opposite to the rider's running. Standing still for the length of mountTimer
// ends the ride and sends the wheel home; movement reloads the timer.
void wheelRide(GM_OBJ_WORK* o) {
  GM_GMK_GEAR* w = wheelOf(o);
  GM_PLY_WORK* p = wheelRider(w);
  if (!p || !wheelHolds(w, p)) {
    o->flags &= ~kGmObjDefeated;
    // The top box has been shut since mounting. Keeping it shut for these frames stops a player
    // who is just leaving from being caught again.
    w->blockTimer = kWheelBlockFrames;
    w->rider = {};
    o->main2 = wheelCoast;
    return;
  }
  wheelRoll(w, -p->obj.groundSpeed);
  // Tested after wheelRoll, so a wheel pinned at a path end does not rumble.
  if (o->groundSpeed != 0.0f && !w->rumbled) {
    gmGmkRumble(0, kWheelRumble, kWheelRumbleFrames);
    w->rumbled = 1;
  }
  if (p->obj.groundSpeed != 0.0f) {
    w->mountTimer = kWheelMountFrames;
  } else {
    w->mountTimer = gmTimerDec(w->mountTimer);
    if (w->mountTimer <= 0.0f) {
      wheelFreeRider(w);
      wheelStop(w);
    }
  }
}

// Slows to a halt, then uses up whatever remains of mountTimer from the ride before turning back.
void wheelCoast(GM_OBJ_WORK* o) {
  GM_GMK_GEAR* w = wheelOf(o);
  wheelBlockCount(w);
  wheelRoll(w, gmDecelZero(o->groundSpeed, 0.25f));
  if (o->groundSpeed == 0.0f) {
    w->mountTimer = gmTimerDec(w->mountTimer);
    if (w->mountTimer <= 0.0f) wheelStop(w);
  }
}

// Works in path direction, so the vertical case negates groundSpeed on the way in and again on the
// way out. The wheel accelerates toward home up to 4.
void wheelReturn(GM_OBJ_WORK* o) {
  GM_GMK_GEAR* w = wheelOf(o);
  wheelBlockCount(w);
  // Home lies where the path began: back toward it.
  const float toHome = wheelHome(w) - wheelAt(o);
  const bool vertical = wheelVertical(o);
  const float dir = toHome < 0.0f ? -1.0f : 1.0f;
  float gs = vertical ? -o->groundSpeed : o->groundSpeed;
  gs = gmAccelLimit(gs, 0.125f * dir, 4.0f);
  w->topSpeed = std::max(w->topSpeed, std::fabs(gs));
  const uint32_t wall = dir < 0.0f ? 0x4u : 0x8u;
  // Arrival is declared when the next move would reach or pass home, or when a wall blocks the
  // way; the position is then set to home exactly, which wheelStop compares for equality.
  if (toHome == 0.0f || (toHome > 0.0f) != (dir > 0.0f) || std::fabs(gs) >= std::fabs(toHome) ||
      (o->moveFlags & wall)) {
    if (vertical)
      o->pos.y = wheelHome(w);
    else
      o->pos.x = wheelHome(w);
    // From rest, 3.5 takes 28 steps of 0.125, so a short return ends without a shake.
    if (w->topSpeed >= kWheelShakeSpeed) o->shakeTimer = 16.0f;
    // Rolling by 0 sets step to 0, so the sound and the big gear do not keep reading the last
    // movement.
    wheelRoll(w, 0.0f);
    wheelIdle(w);
    return;
  }
  wheelRoll(w, vertical ? -gs : gs);
}

void wheelStop(GM_GMK_GEAR* w) {
  GM_OBJ_WORK* o = &w->so.obj;
  w->blockTimer = (w->so.box[2].flags & kGmHitDisabled) ? kWheelBlockFrames : 0.0f;
  if (wheelAt(o) == wheelHome(w)) {
    wheelIdle(w);
    return;
  }
  w->topSpeed = 0.0f;
  o->main2 = wheelReturn;
}

// Back to standing: no gear link, or a finished wheel.
void wheelToSettle(GM_GMK_GEAR* w) {
  GM_OBJ_WORK* o = &w->so.obj;
  o->flags |= kGmObjDefeated;
  o->moveFlags |= 0x2100u;
  wheelFreeRider(w);
  o->main2 = wheelSettle;
}

void wheelSettle(GM_OBJ_WORK* o) {
  GM_GMK_GEAR* w = wheelOf(o);
  // The amount works out to 1 angle unit a call, a slow drift back to level.
  w->rockAngle = int16_t(gmDecelZeroInt(w->rockAngle, int32_t(0.015625f * 64.0f)));
  wheelRoll(w, 0.0f);
}

void wheelMarkDone(GM_GMK_GEAR* w) {
  if (w->so.rec) w->so.rec->last = uint16_t((w->so.rec->last & 0xFF) | 0x100);
}

// The wheel sits at its limit, so the rider's running turns it in place and the big gear's
// progress falls. This needs the gear link from wheelContact; without it the wheel settles.
void wheelCrank(GM_OBJ_WORK* o) {
  GM_GMK_GEAR* w = wheelOf(o);
  GM_GMK_GEAR* g = wheelGear(w);
  if (!g) {
    wheelToSettle(w);
    return;
  }
  if (g->progress <= 0) {
    wheelRoll(w, 0.0f);
    // The record is marked here only when no rewind follows, so a wheel that will rewind can be
    // used again.
    if (g->rewindRate == 0) wheelMarkDone(w);
    wheelRelease(w);
    return;
  }
  GM_PLY_WORK* p = wheelRider(w);
  if (!p || (p->status & kGmPlyStCarried)) {
    o->flags &= ~kGmObjDefeated;
    w->blockTimer = kWheelBlockFrames;
    o->main2 = wheelCoast;
    w->rider = {};
    return;
  }
  // A reference: the changes below act on the player's own speed. They pull it toward 4 in the
  // direction that presses the wheel against its limit, so cranking goes on without input.
  float& gs = p->obj.groundSpeed;
  const bool back = wheelBack(w);
  if (wheelVertical(o)) {
    if (!back && gs < 4.0f) gs = gmAccelLimit(gs, 0.0625f, 4.0f);
    if (back && gs > -4.0f) gs = gmAccelLimit(gs, -0.0625f, 4.0f);
  } else {
    gs = gmAccelLimit(gs, back ? 0.0625f : -0.0625f, 4.0f);
  }
  wheelRoll(w, -gs);
}

void wheelRock(GM_OBJ_WORK* o);

// Swaps the meshed flag for the rocking flag and starts the rock with the rider's present speed.
// word[1] and word[2] mirror the rock state and its whole-number speed.
void wheelRelease(GM_GMK_GEAR* w) {
  GM_OBJ_WORK* o = &w->so.obj;
  o->flags |= kGmObjDefeated;
  o->moveFlags |= 0x2100u;
  o->word[0].u = (o->word[0].u & ~kWheelMeshed) | kWheelRocking;
  w->rockCount = 0;
  const GM_PLY_WORK* p = wheelRider(w);
  w->rockSpeed = p ? p->obj.groundSpeed : 0.0f;
  o->word[2].i = int32_t(w->rockSpeed);
  w->rockState = 0;
  o->word[1].i = 0;
  o->main2 = wheelRock;
}

void wheelRewindWait(GM_OBJ_WORK* o);

bool wheelAtRest(float r) { return std::fabs(r) <= kWheelRestSpeed; }

// Swings rockAngle like a damped seesaw while turn stays fixed. State 0 bleeds off speed, 1 and 2
// swing back and brake, 3 and 4 lean out again while the player holds the direction, and 5 to 7
// bring it to level. b changes sign with the axis, which mirrors the swing.
void wheelRock(GM_OBJ_WORK* o) {
  GM_GMK_GEAR* w = wheelOf(o);
  GM_PLY_WORK* p = wheelRider(w);
  if (!p || !wheelHolds(w, p)) {
    o->word[0].u &= ~kWheelRocking;
    const GM_GMK_GEAR* g = wheelGear(w);
    if (!g || g->rewindRate == 0) {
      wheelMarkDone(w);
      o->flags |= kGmObjDefeated;
      o->main2 = wheelSettle;
    } else {
      o->flags |= 0x12u;
      // word[2] changes use here, from the integer rock speed to a float countdown for
      // wheelRewindWait.
      o->word[2].f = 60.0f;
      o->main2 = wheelRewindWait;
    }
    o->moveFlags |= 0x2100u;
    wheelFreeRider(w);
    return;
  }
  const bool vertical = wheelVertical(o);
  const float b = vertical ? -0.0234375f : 0.0234375f;
  float& r = w->rockSpeed;
  int32_t k = w->rockAngle;
  const bool holdsTravel = vertical ? gmPlyInputRight(p) != 0 : gmPlyInputLeft(p) != 0;
  switch (w->rockState) {
    case 0:
      // Loses a tenth a call: a speed of 4 takes 47 calls to fall to 1/32.
      r = r * 9.0f / 10.0f;
      if (wheelAtRest(r)) {
        r = 0.0f;
        w->rockCount = 0;
        w->rockStart = int16_t(k);
        w->rockState = 1;
      }
      break;
    case 1:
      r += 1.5f * b;
      if (w->rockCount) {
        // Two more calls run after the halfway point is noticed: the count goes from 1 to 2, then
        // the state changes.
        if (w->rockCount++ >= 2) w->rockState = 2;
      } else if (vertical ? k < w->rockStart / 2 : k > w->rockStart / 2) {
        w->rockCount = 1;
      }
      break;
    case 2:
      r -= 1.5f * b;
      if (wheelAtRest(r)) {
        r = 0.0f;
        w->rockState = holdsTravel ? 3 : 5;
      }
      break;
    case 3:
      r -= b;
      // 1820 units are about 10 degrees, the lean at which braking starts; 309 in state 5 is about
      // 1.7 degrees.
      if (std::abs(k) > 1820) w->rockState = 4;
      break;
    case 4:
      r += b;
      if (wheelAtRest(r)) {
        r = 0.0f;
        w->rockCount = 0;
        w->rockStart = int16_t(k);
        w->rockState = 1;
      }
      break;
    case 5:
      r -= b;
      if (std::abs(k) <= 309) w->rockState = 6;
      break;
    case 6:
      r += b;
      if (wheelAtRest(r)) {
        r = 0.0f;
        k /= 2;
        w->rockState = 7;
      }
      break;
    default:
      if (k != 0) k /= 2;
      if (holdsTravel) {
        k = 0;
        w->rockState = 3;
      }
      break;
  }
  // Truncation drops small speeds: 0.03 * 32 = 0.96 moves nothing.
  k += int32_t(r * 32.0f);
  w->rockAngle = int16_t(k);
  o->word[1].i = w->rockState;
  o->word[2].i = int32_t(r);
  wheelRoll(w, 0.0f);
}

void wheelRewind(GM_OBJ_WORK* o);

void wheelFree(GM_GMK_GEAR* w) {
  GM_OBJ_WORK* o = &w->so.obj;
  o->flags &= ~kGmObjDefeated;
  o->moveFlags &= ~0x2100u;
  w->blockTimer = (w->so.box[2].flags & kGmHitDisabled) ? kWheelBlockFrames : 0.0f;
  w->so.stageFlags &= ~0xFu;
  o->word[0].u &= ~kWheelMeshed;
  // Shuts the body box for the rewind, so wheelContact cannot fire meanwhile. wheelRewind reopens
  // the top box alone; mounting or reaching idle opens the body again.
  w->so.box[0].flags |= kGmHitDisabled;
  o->main2 = wheelRewind;
}

// A player standing on the solid restarts the 60-frame count, so the rewind begins after the wheel
// has been left alone.
void wheelRewindWait(GM_OBJ_WORK* o) {
  GM_GMK_GEAR* w = wheelOf(o);
  if (!wheelGear(w)) {
    wheelToSettle(w);
    return;
  }
  const GM_OBJ_WORK* on = gmObjGet(w->so.solid.rider);
  if (on && on->kind == kGmObjKindPlayer) {
    o->word[2].f = 60.0f;
  } else {
    o->word[2].f = gmTimerDec(o->word[2].f);
    if (o->word[2].f <= 0.0f) {
      wheelFree(w);
      return;
    }
  }
  const int32_t d = int32_t(64.0f * gmObjSys.timeStep);
  // Moves toward 0 without crossing it: at a time step of 1, 100 becomes 36 and then 0.
  w->rockAngle = int16_t(w->rockAngle > 0 ? std::max(0, w->rockAngle - d) : std::min(0, w->rockAngle + d));
  wheelRoll(w, 0.0f);
}

void wheelRewind(GM_OBJ_WORK* o) {
  GM_GMK_GEAR* w = wheelOf(o);
  GM_GMK_GEAR* g = wheelGear(w);
  if (!g) {
    wheelToSettle(w);
    return;
  }
  if (w->blockTimer > 0.0f) {
    w->blockTimer = gmTimerDec(w->blockTimer);
    if (w->blockTimer <= 0.0f) w->so.box[2].flags &= ~kGmHitDisabled;
  }
  if (g->progress >= 0x10000) {
    wheelRoll(w, 0.0f);
    wheelStop(w);
    return;
  }
  const uint16_t f = wheelFlags(w);
  const bool one = ((f & 0x1u) != 0) != ((f & 0x2u) != 0);
  // The turn of a frame is 1024 x rate; held within a 16-bit step.
  float s = std::min(32.0f * float(g->rewindRate), float(0x7FFF) / 32.0f);
  // The sign is chosen so that gmGmkBigGearDrive, after its own flag test, adds to progress.
  if (!one) s = -s;
  wheelRoll(w, s);
  // Cancels the travel wheelRoll worked out: the wheel turns here but stays in place until the
  // gear is fully rewound.
  o->groundSpeed = 0.0f;
}

void wheelMount(GM_GMK_GEAR* w) {
  GM_OBJ_WORK* o = &w->so.obj;
  o->word[0].u &= ~kWheelMeshed;
  w->so.box[2].flags |= kGmHitDisabled;
  w->so.box[0].flags &= ~kGmHitDisabled;
  w->mountTimer = kWheelMountFrames;
  o->flags |= kGmObjNoCull;
  o->moveFlags &= ~kGmMoveNoMoveCb;
  o->main2 = wheelRide;
}

// Catches a grounded player at the wheel's centre line and hands them to the ride. The low stage
// flags are cleared here and bit 0 is set again by wheelFreeRider.
void wheelTop(GM_HIT_BOX* self, GM_HIT_BOX* other) {
  GM_OBJ_WORK* o = self->owner;
  GM_OBJ_WORK* po = other->owner;
  if (!o || !po || po->kind != kGmObjKindPlayer) return;
  GM_GMK_GEAR* w = wheelOf(o);
  GM_PLY_WORK* p = gmPlyWork(po);
  if (!(po->moveFlags & kGmMoveGround) || wheelHolds(w, p)) return;
  if (p->state == 0 || (p->state >= 3 && p->state <= 8)) return;
  const float x = o->pos.x;
  const bool near = std::fabs(po->pos.x - x) < 4.0f;
  // Catches fast runners: moving from 90 to 110 past a centre at 100 is never within 4 of it, but
  // does cross it.
  const bool crossed = (po->prevPos.x <= x && po->pos.x >= x) || (po->prevPos.x >= x && po->pos.x <= x);
  if (!near && !crossed) return;
  w->so.carry.offset[0] = 0.0f;
  // Places the lower edge of the player's map box 64 units above the wheel's centre.
  w->so.carry.offset[1] = -64.0f - float(po->mapBox[3]);
  w->so.carry.offset[2] = po->pos.z - o->pos.z;
  w->so.stageFlags &= ~0xFu;
  gmGmkPly().rideWheel(p, o, (w->so.rec && (w->so.rec->flags & 0x4u)) ? 0 : 1);
  w->rider = po->handle;
  wheelMount(w);
}

// The body box reaches 80 and a marker's 32, so a marker is noticed about 112 units ahead and the
// limit is known before the wheel gets there. The marker touched last sets the limit.
void wheelContact(GM_HIT_BOX* self, GM_HIT_BOX* other) {
  GM_OBJ_WORK* o = self->owner;
  GM_OBJ_WORK* t = other->owner;
  if (!o || !t || t->kind != kGmObjKindOther) return;
  GM_GMK_GEAR* w = wheelOf(o);
  const int32_t type = gmGmkType(t);
  if (type == kGmGmkGearMarkerType) {
    w->limitX = t->pos.x;
    w->limitY = t->pos.y;
    const GM_EVT_REC* mr = gmStageObj(t)->rec;
    if (mr && (mr->flags & 0x1u)) w->marker = t->handle;
  } else if (type == kGmGmkBigGearType) {
    w->gear = t->handle;
  }
}

}  // namespace

// Builds the rotation from identity, so the angle is absolute and repeated calls do not add up.
void gmGmkGearSpin(GM_MODEL* model, uint16_t angle) {
  QX_MATRIX m;
  qxMatrixIdentity(&m);
  qxMatrixRotateZ(&model->postMatrix, &m, angle);
}

// Record flag 0x1 makes the path vertical and 0x2 makes it run toward smaller coordinates. A
// non-zero extra builds a finished wheel that goes straight to wheelSettle.
void gmGmkGearWheelSetUp(GM_OBJ_WORK* o, int32_t extra) {
  GM_GMK_GEAR* w = wheelOf(o);
  const uint16_t flags = wheelFlags(w);
  o->flags &= ~kGmObjLayer1;
  o->dispFlags |= 0x1000100u;
  o->moveFlags = (o->moveFlags & ~(kGmMoveNoMap | kGmMoveNoMoveCb)) | 0x2C0u;
  if (flags & 0x8u) o->word[0].u |= kWheelFlag8;
  GM_HIT_BOX& top = w->so.box[2];
  gmHitBoxInit(&top, -16, -72, 16, -48);
  top.flags |= kGmHitActive;
  top.owner = o;
  top.onDefence = wheelTop;
  GM_HIT_BOX& body = w->so.box[0];
  gmHitBoxInit(&body, -80, -80, 80, 80);
  body.attackMask = 0;
  body.guardMask = 0xFFF7;
  body.strength = 0;
  body.resistance = 1;
  body.flags = (body.flags & ~0x10300u) | kGmHitActive | kGmHitStay;
  body.owner = o;
  body.onDefence = wheelContact;
  o->mapBox[0] = -8;
  o->mapBox[1] = -8;
  o->mapBox[2] = 8;
  o->mapBox[3] = 8;
  w->limitX = w->limitY = (flags & 0x2u) ? 0.0f : kWheelFar;
  if (extra) {
    gmGmkGearSpin(&w->model, 0xAAA);
    o->flags |= kGmObjDefeated;
    o->moveFlags |= 0x2100u;
    w->so.stageFlags |= 0x1u;
    w->rider = {};
    o->main2 = wheelSettle;
    return;
  }
  o->prevPos = o->pos;
  o->moveFlags |= kGmMoveGround;
  if (flags & 0x1u) {
    o->moveFlags &= ~kGmMoveGravity;
    o->word[0].u |= kWheelVertical;
    o->angle[2] = 0x4000;
  } else {
    o->word[0].u &= ~kWheelVertical;
  }
  o->speed = o->accel = GM_VEC3{};
  o->groundSpeed = 0.0f;
  o->dispFlags &= ~kGmDispMirrorX;
  wheelIdle(w);
}

// Equality counts as arrival, because wheelRoll stops exactly on the limit. A forward wheel that
// has met no marker compares against kWheelFar and gives 0.
int gmGmkGearWheelAtLimit(const GM_OBJ_WORK* o) {
  if (!o || o->kind != kGmObjKindOther || gmGmkType(o) != kGmGmkGearWheelType) return 0;
  // The cast relies on the object being at the very start of the gear structure.
  const GM_GMK_GEAR* w = reinterpret_cast<const GM_GMK_GEAR*>(o);
  const float limit = wheelLimit(w);
  const float at = wheelAt(o);
  return (wheelBack(w) ? limit >= at : limit <= at) ? 1 : 0;
}

// The camera shift is added to what the rider already has, not set.
void gmGmkGearWheelMesh(GM_OBJ_WORK* o, float dx, float dy) {
  GM_GMK_GEAR* w = wheelOf(o);
  o->flags |= kGmObjDefeated;
  o->word[0].u |= kWheelMeshed;
  if (GM_PLY_WORK* p = wheelRider(w)) {
    p->cameraOffset[0] += dx;
    p->cameraOffset[1] += dy;
  }
  o->main2 = wheelCrank;
}

void gmGmkGearWheelDraw(GM_OBJ_WORK* o) {
  gmObjDraw(o);
  GM_GMK_GEAR* w = wheelOf(o);
  if (!o->model || (o->dispFlags & kGmDispHidden)) return;
  const float base = gmDepthEntry(2);
  GM_MODEL* parts[2] = {&w->part1, &w->part2};
  const int depth[2] = {24, 23};
  for (int i = 0; i < 2; ++i) {
    if (!parts[i]->modelObj) continue;
    // The parts take the body's spin, so it must be set before drawing. Their depth is shifted
    // relative to entry 2, the depth the body was attached with.
    parts[i]->postMatrix = w->model.postMatrix;
    const GM_VEC3 at{o->pos.x, o->pos.y, o->pos.z + (gmDepthEntry(depth[i]) - base)};
    // A fresh copy for each part, as gmModelDraw receives a pointer to it.
    uint32_t flags = o->dispFlags;
    gmModelDraw(&at, parts[i], o->angle, &o->scale, &flags);
  }
}

void gmGmkGearWheelRoll(GM_OBJ_WORK* wheel, float s) { wheelRoll(wheelOf(wheel), s); }
