#include "game/player/moves/gmPlyAir.h"

#include <cmath>

#include "game/manager/base/gmMain.h"
#include "game/objects/gmMapCollide.h"
#include "game/objects/gmObjMath.h"
#include "game/player/base/gmPlyInput.h"
#include "game/player/moves/gmPlyIntegrate.h"
#include "game/player/base/gmPlyTables.h"
#include "graphics/qxMath.h"

namespace {

struct AirControl {
  float a, drag, g, top;
};

// The common start of the air steps: the drag quartered with the body
// turned past 45 degrees (0xe000 itself counts as turned), the acceleration
// faded past the air control threshold, or quartered with no drag under the
// control lock, and both halved under water.
AirControl airControl(GM_PLY_WORK* p) {
  AirControl c{p->airAccel, p->airDrag, p->airDrag, p->airTop};
  p->keptSpeedCap = 0.0f;
  const uint16_t angle = p->obj.angle[2];
  if ((uint16_t(angle + 0x2000) & 0xc000) != 0 || angle == 0xe000) c.drag *= 0.25f;
  if (p->controlLock <= 0.0f) {
    const float t = p->runThreshold[1];
    const float speed = std::fabs(p->obj.speed.x);
    if (speed > t) {
      float r = c.top == t ? 1.0f : (speed - t) / (c.top - t);
      if (r > 1.0f) r = 1.0f;
      c.a = c.a - r * 0.96875f * c.a;
    }
  } else {
    c.drag = 0.0f;
    c.a *= 0.25f;
  }
  if (p->status & kGmPlyStUnderWater) {
    c.a *= 0.5f;
    c.drag *= 0.5f;
  }
  return c;
}

float airClamp(float v, float lo, float hi) {
  if (v < lo) return lo;
  if (v > hi) return hi;
  return v;
}

void airClampSpeeds(GM_PLY_WORK* p, float lo, float hi) {
  p->obj.speed.x = airClamp(p->obj.speed.x, lo, hi);
  p->obj.groundSpeed = airClamp(p->obj.groundSpeed, lo, hi);
}

// No direction held: both speeds clamped to lo..hi, then the drags.
void airIdle(GM_PLY_WORK* p, const AirControl& c, float lo, float hi) {
  airClampSpeeds(p, lo, hi);
  p->idleInput = 0;
  p->obj.speed.x = gmDecelZero(p->obj.speed.x, c.drag);
  p->obj.groundSpeed = gmDecelZero(p->obj.groundSpeed, c.g);
}

// Right wins over left: 1, -1, or 0 for neither.
float airSteer(const GM_PLY_WORK* p) {
  if (gmPlyInputRight(p)) return 1.0f;
  return gmPlyInputLeft(p) ? -1.0f : 0.0f;
}

}  // namespace

void gmPlyAirStep(GM_PLY_WORK* p) {
  const AirControl c = airControl(p);
  GM_OBJ_WORK& o = p->obj;
  const float steer = airSteer(p);
  if (steer != 0.0f) {
    // Against the motion both speeds brake by twice the drag first.
    if (steer * o.speed.x < 0.0f) {
      o.speed.x = gmDecelZero(o.speed.x, 2.0f * c.drag);
      o.groundSpeed = gmDecelZero(o.groundSpeed, 2.0f * c.drag);
    }
    o.groundSpeed = gmDecelZero(o.groundSpeed, c.g);
    o.speed.x = gmAccelLimit(o.speed.x, steer * c.a, c.top);
  } else {
    airIdle(p, c, -c.top, c.top);
  }
}

void gmPlyPushAirStep(GM_PLY_WORK* p) {
  const AirControl c = airControl(p);
  GM_OBJ_WORK& o = p->obj;
  const float f = p->pushValue;
  const float steer = airSteer(p);
  if (steer != 0.0f) {
    // Against the motion each speed brakes by its own drag; holding right
    // never adds speed, but still limits it.
    if (steer * o.speed.x < 0.0f) o.speed.x = gmDecelZero(o.speed.x, c.drag);
    if (steer * o.groundSpeed < 0.0f) o.groundSpeed = gmDecelZero(o.groundSpeed, c.g);
    o.speed.x = gmAccelLimit(o.speed.x, steer > 0.0f ? 0.0f : -c.a, c.top + f);
  } else if (f < 0.0f) {
    airIdle(p, c, f - c.top, c.top);
  } else {
    airIdle(p, c, -c.top, c.top + f);
  }
}

void gmPlyCartAirStep(GM_PLY_WORK* p) {
  AirControl c = airControl(p);
  GM_OBJ_WORK& o = p->obj;
  const float start = o.speed.x;
  if (!(p->extra & 0x1u)) {
    if (o.speed.x > 6.0f) o.speed.x = gmDecelZero(o.speed.x, c.drag);
  } else {
    c.g *= 0.75f;
    airClampSpeeds(p, -c.top, c.top);
    p->idleInput = 0;
    o.speed.x = gmDecelZero(o.speed.x, 0.75f * c.drag);
  }
  o.groundSpeed = gmDecelZero(o.groundSpeed, c.g);
  if (o.speed.x >= 6.0f) return;
  // Held at exactly 6 on the frame the drift would cross below it.
  if (o.speed.x < start && start >= 6.0f) {
    o.speed.x = 6.0f;
    return;
  }
  o.speed.x = gmAccelLimit(o.speed.x, c.a, c.top);
}

void gmPlyLand(GM_PLY_WORK* p, uint16_t angle) {
  GM_OBJ_WORK& o = p->obj;
  gmPlyLoadParams(p);
  p->springTimer = 0.0f;
  o.dispFlags &= ~kGmDispHidden;
  p->extra &= ~0x120u;
  p->status &= ~0xa0u;
  o.moveFlags &= ~(0x10u | kGmMoveNoGroundXY);
  o.moveFlags |= kGmMoveGravity;
  p->action &= ~0x1000000u;
  p->mode &= ~0x1000000u;
  p->airChain = 0;
  if (p->slot <= 1) gmMainState.defeatChain[p->slot] = 0;
  if (!(p->action & 0x1u) && (o.mapHits & 0x31u)) o.angle[2] = 0;
  const bool cart = (p->status & kGmPlyStCart) != 0;
  float& gs = o.groundSpeed;
  if (angle == 0) {
    const uint16_t a = cart ? uint16_t(o.moveAngle + o.angle[2] - gmPlyCartGravity) : o.angle[2];
    // The larger of the two by magnitude, with its own sign.
    if (std::fabs(gs) < std::fabs(o.speed.x)) gs = o.speed.x;
    gs += qxSinAngle(a) * std::fabs(o.speed.x);
  } else if (!cart) {
    gs += qxCosAngle(angle) * o.moveDisp.x + qxSinAngle(angle) * o.moveDisp.y;
    if (o.moveAngle > 0x6000 && o.moveAngle < 0xa000) gs = -gs;
  } else {
    const uint16_t a = uint16_t(angle - gmPlyCartGravity);
    float tx = qxCosAngle(a) * o.moveDisp.x;
    float ty = qxSinAngle(a) * o.moveDisp.y;
    if (p->extra & 0x1u) {
      tx *= 0.5f;
      ty *= 0.5f;
    }
    gs += tx + ty;
  }
  if (gs > 15.0f) gs = 15.0f;
  if (gs < -15.0f) gs = -15.0f;
  p->extra &= ~0x1u;
  p->keptSpeedCap = std::fabs(gs);
  if (p->keptSpeedCap > o.groundSpeedMax) p->keptSpeedCap = o.groundSpeedMax;
  o.speed.x = o.speed.y = 0.0f;
  if (angle != 0) o.angle[2] = angle;
  if (!(p->action & 0x1000u)) o.angle[0] = 0;
  if (p->kind == 1) p->partnerFlightTimer = 300;
  if (cart) o.moveFlags &= ~kGmMoveKeepSpeed;
}
