// The double move's movement laws (homing, arc, bounces, ricochet, spiral),
// its press count and success test, and what it does to the world: the
// enemies kept colliding through the freeze, the blast on the gimmicks, the
// camera's rest test and the zoom reset.
#include <algorithm>
#include <cmath>

#include "framework/gsSnd.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmObjMath.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmStageObj.h"
#include "game/player/coop/gmPlyCoopDouble.h"
#include "game/player/base/gmPlyCoopLink.h"
#include "game/player/draw/gmPlyEffObj.h"
#include "game/player/draw/gmPlyEffTask.h"
#include "game/player/base/gmPlyMotion.h"
#include "game/player/base/gmPlyState.h"
#include "graphics/qxMath.h"
#include "graphics/qxTrig.h"

namespace {

constexpr uint16_t kDblJumpButtons = 0x3000;
constexpr float kDblCameraRest = 1.1920929e-7f;

bool dblOnline() { return gmStageNo < 28 && (gmGameFlags & kGmGfOnline); }
bool dblEnded(const GM_PLY_WORK* p) { return (p->obj.dispFlags & kGmDispEnded) != 0; }
// A float view of a reused object word, so the value means a speed just while the homing runs.
float& dblHomeSpeed(GM_PLY_WORK* p) { return p->obj.word[1].f; }

void dblSpinLoop(GM_PLY_WORK* p) {
  gmPlySetMotion(p, 39);
  p->obj.dispFlags |= kGmDispLoop;
  gmPlyAttachSpinTrail(p);
  gmPlyTrailEmit(p, 1);
}

bool dblLive(const GM_OBJ_WORK* o) { return !(o->flags & (kGmObjKill | kGmObjKillNext)); }

// An object without a layout record gives 0, which matches none of the types the blast looks for.
uint16_t dblLayoutType(GM_OBJ_WORK* o) {
  const GM_EVT_REC* rec = gmStageObj(o)->rec;
  return rec ? rec->type : 0;
}

bool dblSearchBlasted(uint16_t type) {
  return type == 474 || type == 490 || type == 491 || (type >= 515 && type <= 518) || (type >= 453 && type <= 462);
}

}  // namespace

// Sets a speed for this frame and leaves the move itself to the object. Because the acceleration
// grows too, the start is slow: from rest the speed is 0.001, 0.003, 0.006 and so on, and meets
// its cap of 10 on about the 141st call. Both values must be reset before a new homing.
int gmPlyHomeToPoint(GM_PLY_WORK* p, float tx, float ty) {
  GM_OBJ_WORK& o = p->obj;
  float& accel = p->reaction[0];
  accel = gmAccelLimit(accel, 0.001f, 2.0f);
  float& speed = dblHomeSpeed(p);
  speed = gmAccelLimit(speed, accel, 10.0f);
  const float dx = tx - o.pos.x, dy = ty - o.pos.y;
  const float d = std::sqrt(dx * dx + dy * dy);
  // Already on the point there is no direction to take, so the speed is cleared. The negated test
  // also stops a distance that is not a number.
  if (!(d > 0.0f)) {
    o.speed = GM_VEC3{};
    return 1;
  }
  const uint16_t a = uint16_t(qxRadToAngle(qxAtan2(dy, dx)));
  // Cut to the distance left, so the last step lands on the point instead of passing it.
  const float step = std::min(speed, d);
  o.speed.x = step * qxCosAngle(a);
  o.speed.y = step * qxSinAngle(a);
  return d < speed ? 1 : 0;
}

void gmPlyDoubleArcPlan(GM_PLY_WORK* p, float xOffset) {
  GM_OBJ_WORK& o = p->obj;
  o.moveFlags = (o.moveFlags & ~(kGmMoveGroundSpeed | kGmMoveGravity)) | 0x10u;
  gmPlyCoopCounter(p) = 0;
  gmPlyCoopTimer(p).f = 0.0f;
  const float dx = p->doublePoint[0] + xOffset - o.pos.x;
  const float dy = p->doublePoint[1] + 64.0f - o.pos.y;
  const float d = std::sqrt(dx * dx + dy * dy);
  const uint16_t theta = uint16_t(qxRadToAngle(qxAtan2(dy, dx)));
  int32_t n = qxTruncInt(d / 8.0f);
  if (qxTruncInt(d) % 8 != 0) ++n;
  // A player already within a unit of the target still takes one step, so
  // the rise below stays finite.
  n = std::max(n, 1);
  o.speed.x = 8.0f * qxCosAngle(theta);
  o.speed.y = 8.0f * qxSinAngle(theta);
  // Flights of 32 frames or fewer get twice the lift, which keeps a short hop visibly curved. h is
  // twice g in both cases, so the offset turns from rising to falling about halfway.
  const float g = n > 32 ? 8.0f : 16.0f;
  const float h = n > 32 ? 16.0f : 32.0f;
  const float k = h / float(n);
  o.speed.y -= g + k;
  p->ringLift = k;
  p->ringAngle = theta;
  p->ringFrames = n;
}

// Needs the lift and frame count left by gmPlyDoubleArcPlan. At the end it gives back the
// ground-speed flag the plan took, but not gravity; the bounces add their own pull.
int gmPlyDoubleArcStep(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  float& t = gmPlyCoopTimer(p).f;
  t += 1.0f;
  o.speed.y += p->ringLift;
  if (t < float(p->ringFrames + 1)) return 0;
  o.moveFlags |= kGmMoveGroundSpeed;
  o.speed = GM_VEC3{};
  return 1;
}

// Alternates between two phases, told apart by the pending speed: zero means in the air, anything
// else means held on the floor until the landing motion ends. Both the bounce count and the
// pending speed must be zero when the bounces begin.
void gmPlyDoubleBounceStep(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  float& bounces = p->reaction[1];
  float& pending = p->reaction[3];
  if (pending == 0.0f) {
    // Pull grows with the count and is four times stronger going down. After the first landing it
    // is 0.2 a frame rising and 0.8 falling.
    o.speed.y += (o.speed.y > 0.0f ? 0.4f : 0.1f) * (bounces + 1.0f);
    o.speed.y = std::clamp(o.speed.y, -24.0f, 24.0f);
    if (!(o.moveFlags & kGmMoveGround)) return;
    bounces += 1.0f;
    // The ground flag is dropped at once, or the same landing would be counted again. Launch
    // speeds then run -6, -12, -18 and so on.
    o.moveFlags = (o.moveFlags & ~kGmMoveGround) | 0x10u;
    pending = -6.0f * bounces;
    o.speed.y = 0.0f;
    gsSndPlayCue(o.cue, "Double01", 0);
    gmPlySetMotion(p, 70);
    gmPlyEffLandDust(p);
    return;
  }
  if (!dblEnded(p)) return;
  o.speed.y = pending;
  pending = 0.0f;
  dblSpinLoop(p);
}

// Flies until a contact, then turns the angle, holds still for the landing motion and leaves with
// the stored speeds. Those are never both zero at a speed of 32, so they double as the mark of the
// hold.
void gmPlyDoubleDashStep(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  float& pendX = p->reaction[2];
  float& pendY = p->reaction[3];
  if (pendX != 0.0f || pendY != 0.0f) {
    if (!dblEnded(p)) return;
    o.speed.x = pendX;
    o.speed.y = pendY;
    o.angle[2] = 0;
    pendX = pendY = 0.0f;
    dblSpinLoop(p);
    return;
  }
  if (gmPlyFacingLeft(p)) gmPlyFlipFacing(p);
  uint32_t& cooldown = gmPlyCoopCounter(p);
  if (cooldown > 0) --cooldown;
  // A quarter turn whose sense depends on the vertical direction. It equals a mirror at a wall for
  // the diagonals: moving down at 0x2000, contact 0x4 gives 0x2000 - 0xC000 = 0x6000, still down
  // but to the other side.
  const uint16_t k = o.speed.y > 0.0f ? 0xC000 : 0x4000;
  const uint16_t angle = uint16_t(gmPlyCoopMode(p));
  uint16_t next = angle, ground = 0;
  const uint32_t m = o.moveFlags;
  // One contact is answered per bounce, the first in this order, so in a corner 0x1 and 0x2 win
  // over the side contacts.
  if (m & 0x1u) {
    next = uint16_t(-angle);
    ground = 0;
  } else if (m & 0x2u) {
    next = uint16_t(-angle);
    ground = 0x8000;
  } else if (m & 0x8u) {
    next = uint16_t(angle + k);
    ground = 0x4000;
  } else if (m & 0x4u) {
    next = uint16_t(angle - k);
    ground = 0xC000;
  }
  if (next != angle) {
    gmPlyCoopMode(p) = next;
    pendX = kGmPlyDoubleDashSpeed * qxCosAngle(next);
    pendY = kGmPlyDoubleDashSpeed * qxSinAngle(next);
    o.speed.x = o.speed.y = 0.0f;
    // The cooldown restarts at every bounce, with or without a new trail, so bounces in quick
    // succession share one.
    if (cooldown == 0) gmPlyTrailEmit(p, 4);
    cooldown = 3;
    gmPlySetMotion(p, 70);
    o.angle[2] = ground;
    gsSndPlayCue(o.cue, "Double01", 0);
    gmPlyEffLandDust(p);
  }
  // Contacts are cleared after use so that an old one cannot turn the angle again on the next
  // step.
  o.moveFlags = (o.moveFlags & ~(kGmMoveGravity | kGmMoveContacts)) | 0x10u;
}

// Offline the lead's presses alone count; online each player adds to their own count.
void gmPlyDoubleCountPress(GM_PLY_WORK* p) {
  if (!(p->pressed & kDblJumpButtons)) return;
  if (p->slot == 0 || dblOnline()) ++p->doubleCount;
}

// Online the two counts are added and 20 are needed, for example 12 and 8, with an absent partner
// adding none. Offline the lead needs 10, whichever player asks, and without a lead the move
// fails.
int gmPlyDoubleIsSuccess(GM_PLY_WORK* p) {
  GM_PLY_WORK* other = gmPlyOtherPlayer(p);
  if (dblOnline()) {
    const uint64_t sum = uint64_t(p->doubleCount) + (other ? other->doubleCount : 0u);
    return sum > 19 ? 1 : 0;
  }
  const GM_PLY_WORK* lead = p->slot == 0 ? p : other;
  return lead && lead->doubleCount > 9 ? 1 : 0;
}

// Shrinks the radius by 1.2 and turns 20 degrees a call, one round in 18 calls. A radius of 61
// closes on the 51st call.
int gmPlySpiralToPoint(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  float& radius = p->reaction[0];
  float& degrees = p->reaction[1];
  radius = std::max(radius - 1.2f, 0.0f);
  degrees += 20.0f;
  if (degrees > 360.0f) degrees -= 360.0f;
  const uint16_t a = uint16_t(qxDegToAngle(degrees));
  const GM_VEC3 before = o.pos;
  o.pos.x = p->doublePoint[0] + radius * qxCosAngle(a);
  o.pos.y = p->doublePoint[1] + radius * qxSinAngle(a);
  // The position is written directly, so the displacement has to be filled in by hand.
  o.moveDisp = GM_VEC3{o.pos.x - before.x, o.pos.y - before.y, 0.0f};
  // The spiral places the player itself; no speed is left to move it on.
  o.speed.x = o.speed.y = 0.0f;
  if (radius > 0.0f) return 0;
  o.pos.x = p->doublePoint[0];
  o.pos.y = p->doublePoint[1];
  return 1;
}

// Calls the defence handlers directly with no overlap test, so distance does not matter. Outside
// the two blast states it just clears away effects whose parent is gone.
void gmPlyDoubleBlastGimmicks(GM_PLY_WORK* p) {
  const bool blasting = p->state == 85 || p->state == 96;
  for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next) {
    if (!dblLive(o)) continue;
    if (o->kind == kGmObjKindOther && blasting && o->boxes) {
      const uint16_t type = dblLayoutType(o);
      if (type == 465 && o->boxCount >= 1 && o->boxes[0].onDefence) {
        o->boxes[0].onDefence(&o->boxes[0], &p->box[kGmPlyBoxAttack]);
      } else if (dblSearchBlasted(type) && o->boxCount >= 3 && o->boxes[2].onDefence) {
        o->boxes[2].onDefence(&o->boxes[2], &p->box[kGmPlyBoxTouch]);
      }
    } else if (o->kind == kGmEffKind && o->effect && (o->effect->flags & kGmEffFacingZ) && !gmObjGet(o->parent)) {
      o->dispFlags |= kGmDispHidden;
      o->effect->flags &= ~kGmEffFacingZ;
      o->flags |= kGmObjKill;
    }
  }
}

// Without a camera the answer is 1, so a state waiting on it is not held up. The speeds get a tiny
// tolerance, while the positions must equal their previous values exactly.
int gmPlyDoubleCameraSettled() {
  const GM_CAMERA* c = gmCameraGet(gmObjSys.camIndex);
  if (!c) return 1;
  auto same = [](const GM_VEC3& a, const GM_VEC3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
  return std::fabs(c->followSpeed.y) <= kDblCameraRest && std::fabs(c->followSpeed.z) <= kDblCameraRest &&
                 same(c->base, c->prevBase) && same(c->eye, c->prevEye) && same(c->viewCentre, c->prevViewCentre)
             ? 1
             : 0;
}

