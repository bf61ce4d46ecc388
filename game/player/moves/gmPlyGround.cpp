#include "game/player/moves/gmPlyGround.h"

#include <cmath>

#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmObjMath.h"
#include "game/player/base/gmPlyInput.h"
#include "game/player/base/gmPlyTables.h"
#include "graphics/qxMath.h"

namespace {

// Which way the pad steers: 1 right (it wins over left), -1 left, 0 neither.
int groundSteer(const GM_PLY_WORK* p) {
  if (gmPlyInputRight(p)) return 1;
  return gmPlyInputLeft(p) ? -1 : 0;
}

// A cap scaled by the stick's strength, whose magnitude counts up to 0x7000.
float groundStickCap(const GM_PLY_WORK* p, float cap) {
  int32_t s = p->stickStrength < 0 ? -p->stickStrength : p->stickStrength;
  if (s > 0x7000) s = 0x7000;
  return cap * float(s) / 28672.0f;
}

// What a slope adds to a cap: only angles 0x0001..0x7fff give a positive sine.
float groundSlopeBonus(uint16_t angle, float bonus) {
  if (angle == 0) return 0.0f;
  const float b = qxSinAngle(angle) * bonus;
  return b > 0.0f ? b : 0.0f;
}

float groundClamp(float v, float limit) {
  if (v > limit) return limit;
  if (v < -limit) return -limit;
  return v;
}

void groundClampSpeeds(GM_PLY_WORK* p, float cap) {
  p->obj.speed.x = groundClamp(p->obj.speed.x, cap);
  p->obj.groundSpeed = groundClamp(p->obj.groundSpeed, cap);
}

// The floor-like surfaces that friction acts on: -0x2000..0x20ff.
bool groundFrictionBand(uint16_t angle) {
  return (uint16_t(angle + 0x2000) & 0xff00) <= 0x4000;
}

bool groundOffFlat(uint16_t angle) {
  const int32_t a = int16_t(angle);
  return a < -0x20 || a > 0x20;
}

// Moving the way it faces down a slope within the slope threshold.
bool groundDownhillFacing(const GM_PLY_WORK* p) {
  const uint16_t angle = p->obj.angle[2];
  const uint32_t t = p->obj.slopeDeadZone;
  const float gs = p->obj.groundSpeed;
  if (gs > 0.0f && !gmPlyFacingLeft(p)) return angle <= t;
  if (gs < 0.0f && gmPlyFacingLeft(p)) return angle >= 0x10000u - t;
  return false;
}

// A target below the last cap is reached by falling by the deceleration a
// step; the cap is kept for the next step.
void groundCapFall(GM_PLY_WORK* p, float& cap, float d) {
  if (cap < p->speedCapNow) {
    cap = p->speedCapNow - d;
    if (cap < 0.0f) cap = 0.0f;
  }
  p->speedCapNow = cap;
}

// The cap's fall toward a lower target, the slope bonus, the acceleration's
// fade past the run control threshold (or no braking under the control
// lock) and the under-water halving: the middle of the run and push run
// steps.
void groundCapSteps(GM_PLY_WORK* p, float& cap, float& a, float& d) {
  groundCapFall(p, cap, d);
  cap += groundSlopeBonus(p->obj.angle[2], p->slopeBonus);
  if (p->controlLock <= 0.0f) {
    const float t = p->runThreshold[2];
    const float speed = std::fabs(p->obj.groundSpeed);
    if (speed > t) {
      float r = cap == t ? 1.0f : (speed - t) / (cap - t);
      if (r > 1.0f) r = 1.0f;
      a = a - r * 0.96875f * a;
    }
  } else {
    d = 0.0f;
  }
  if (p->status & kGmPlyStUnderWater) {
    a *= 0.5f;
    d *= 0.5f;
  }
}

// A kept cap above the normal one holds while the player is at least that
// fast, and falls with the speed.
void groundKeptCap(GM_PLY_WORK* p, float& cap) {
  const float speed = std::fabs(p->obj.groundSpeed);
  if (cap <= p->keptSpeedCap && cap <= speed) {
    if (speed < p->keptSpeedCap) p->keptSpeedCap = speed;
    cap = p->keptSpeedCap;
  }
}

// Held direction: a reversed ground speed brakes by `brake` first, then
// accelerates toward the cap.
void groundDrive(GM_PLY_WORK* p, int steer, float a, float brake, float cap) {
  float& gs = p->obj.groundSpeed;
  if (steer > 0) {
    if (gs < 0.0f) gs = gmDecelZero(gs, brake);
    gs = gmAccelLimit(gs, a, cap);
  } else {
    if (gs > 0.0f) gs = gmDecelZero(gs, brake);
    gs = gmAccelLimit(gs, -a, cap);
  }
}

// The end of the push and board steps: a held direction drives with the
// plain deceleration as its brake; idle, the speeds are clamped and on a
// floor-like surface the keep-speed flag is spent or the deceleration
// brakes. True when that friction acted.
bool groundPlainFinish(GM_PLY_WORK* p, int steer, float a, float d, float cap) {
  if (steer != 0) {
    groundDrive(p, steer, a, d, cap);
    return false;
  }
  p->idleInput = 0;
  groundClampSpeeds(p, cap);
  if (!groundFrictionBand(p->obj.angle[2])) return false;
  if (p->status & kGmPlyStKeepSpeed) {
    p->status &= ~kGmPlyStKeepSpeed;
    return false;
  }
  p->obj.groundSpeed = gmDecelZero(p->obj.groundSpeed, d);
  return true;
}

// The push's floor while walking right: the push value less one.
void groundPushFloor(GM_PLY_WORK* p) {
  if (gmPlyFacingLeft(p) || p->state != 1) return;
  float floor = p->pushValue - 1.0f;
  if (floor < 0.0f) floor = 0.0f;
  if (p->obj.groundSpeed < floor) p->obj.groundSpeed = floor;
}

// The roll's slope factors and threshold: none, and no friction, under the
// control lock.
void groundRollFactors(GM_PLY_WORK* p, float* friction) {
  GM_OBJ_WORK& o = p->obj;
  if (p->controlLock <= 0.0f) {
    const GM_PLY_PARAM& r = gmPlyParam(p->kind, p->form);
    o.slopeAccelWith = p->state == 109 ? r.rollSlope109 : r.rollDownhill;
    o.slopeAccelAgainst = p->state == 109 ? r.rollSlope109 : r.rollUphill;
    o.slopeDeadZone = 0x1000;
  } else {
    o.slopeAccelWith = o.slopeAccelAgainst = 0.0f;
    if (friction) *friction = 0.0f;
  }
}

}  // namespace

void gmPlyRunStep(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  float a = p->runAccel;
  float cap = p->runTop;
  float d = p->runDecel;
  const int steer = groundSteer(p);
  const uint16_t angle = o.angle[2];
  if (steer != 0) {
    cap = groundStickCap(p, cap);
  } else if (((o.groundSpeed > 0.0f && angle < 0x8000) || (o.groundSpeed < 0.0f && angle > 0x8000)) &&
             cap < p->speedCapNow) {
    // Coasting keeps the raised cap; the test counts angle 0 as below
    // 0x8000, so on the flat only coasting right keeps it.
    cap = p->speedCapNow;
  }
  groundCapSteps(p, cap, a, d);
  groundKeptCap(p, cap);
  if ((p->status & kGmPlyStPush) && steer > 0 && cap > p->pushValue + 2.0f) cap = p->pushValue + 2.0f;
  if (steer != 0) {
    groundDrive(p, steer, a, d * 1.3f, cap);
    return;
  }
  p->idleInput = 0;
  groundClampSpeeds(p, cap);
  if (groundFrictionBand(angle)) {
    if (p->status & kGmPlyStKeepSpeed) {
      p->status &= ~kGmPlyStKeepSpeed;
      return;
    }
    if (!(p->status & kGmPlyStPush)) {
      float friction = d;
      if (std::fabs(o.groundSpeed) > 1.0f && groundOffFlat(angle) && groundDownhillFacing(p)) {
        friction = qxCosAngle(angle) * o.slopeAccelWith * 0.4f;
      }
      o.groundSpeed = gmDecelZero(o.groundSpeed, friction);
    } else {
      o.groundSpeed = gmDecelZero(o.groundSpeed, d);
      groundPushFloor(p);
    }
  }
  if (groundOffFlat(angle) && groundDownhillFacing(p)) {
    const float s = qxSinAngle(angle) * o.slopeAccelWith;
    if (s != 0.0f) o.groundSpeed = gmAccelLimit(o.groundSpeed, s, o.groundSpeedMax);
    else o.groundSpeed = groundClamp(o.groundSpeed, o.groundSpeedMax);
  }
}

void gmPlyPushRunStep(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  float a = p->runAccel;
  float d = p->runDecel;
  float cap = 9.5f;
  const int steer = groundSteer(p);
  if (steer > 0) {
    if (o.groundSpeed <= p->runThreshold[2]) a *= 0.25f;
    if (!gmStageIsCampaign()) {
      const float lo = p->pushValue + p->pushLow;
      const float hi = p->pushValue + p->pushHigh;
      if (o.groundSpeed < lo) o.groundSpeed = lo;
      if (o.groundSpeed > hi) o.groundSpeed = hi;
    } else {
      if (o.groundSpeed < p->pushValue + 0.25f) o.groundSpeed = p->pushValue + 0.25f;
      if (o.groundSpeed < 8.4f) o.groundSpeed = 8.4f;
      if (o.groundSpeed > 8.7f) o.groundSpeed = 8.7f;
    }
  }
  if (steer != 0) cap = groundStickCap(p, 9.5f);
  groundCapSteps(p, cap, a, d);
  groundKeptCap(p, cap);
  p->keptSpeedCap += 2.0f;
  cap = p->keptSpeedCap + 2.0f;
  if (groundPlainFinish(p, steer, a, d, cap)) groundPushFloor(p);
}

void gmPlyCartRunStep(GM_PLY_WORK* p) {
  if (p->action & 0x40000u) return;
  GM_OBJ_WORK& o = p->obj;
  float a = p->runAccel;
  float cap = p->runTop + groundSlopeBonus(o.angle[2], p->slopeBonus);
  if (p->status & kGmPlyStUnderWater) a *= 0.5f;
  const float speed = std::fabs(o.groundSpeed);
  if (cap < p->keptSpeedCap && cap <= speed) {
    if (speed >= p->keptSpeedCap) {
      cap = p->keptSpeedCap;
    } else {
      p->keptSpeedCap = speed;
      cap = speed;
    }
  }
  if (o.groundSpeed < cap) {
    o.groundSpeed = gmAccelLimit(o.groundSpeed, a, cap);
  } else if (o.groundSpeed > cap) {
    if (p->status & kGmPlyStKeepSpeed) p->status &= ~kGmPlyStKeepSpeed;
    else groundClampSpeeds(p, cap);
  }
}

void gmPlyBoardRunStep(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  const GM_PLY_PARAM& r = gmPlyParam(p->kind, p->form);
  o.slopeAccelWith = o.slopeAccelAgainst = r.ridingSlope;
  o.slopeDeadZone = 0x1000;
  const float a = p->boardAccel;
  float d = p->boardDecel;
  const int steer = groundSteer(p);
  float cap = steer != 0 ? groundStickCap(p, p->boardTop) : 0.0f;
  groundCapFall(p, cap, d);
  cap += groundSlopeBonus(o.angle[2], p->boardSlopeBonus);
  if (p->controlLock > 0.0f) d = 0.0f;
  groundKeptCap(p, cap);
  groundPlainFinish(p, steer, a, d, cap);
}

void gmPlyRollFriction(GM_PLY_WORK* p) {
  float f = p->rollFriction;
  groundRollFactors(p, &f);
  const float gs = p->obj.groundSpeed;
  // The pad bits alone: the cart's steering does not hold a roll.
  const bool holding = (gs > 0.0f && (p->held & 8)) || (gs < 0.0f && (p->held & 4));
  f = holding ? f * 0.5f : f * 2.0f;
  p->obj.groundSpeed = gmDecelZero(gs, f);
}

void gmPlyRollSlope(GM_PLY_WORK* p) { groundRollFactors(p, nullptr); }

void gmPlyGearRunStep(GM_PLY_WORK* p, int gentle) {
  GM_OBJ_WORK& o = p->obj;
  const float acc = p->runAccel;
  const float dec = p->runDecel;
  const float g = std::fabs(o.groundSpeed);
  float a, d;
  if (gentle) {
    if (g < 0.75f) {
      a = acc / 2.0f, d = dec;
    } else if (g < 1.0f) {
      a = acc * 0.75f, d = dec * 0.75f;
    } else {
      a = acc, d = dec / 2.0f;
    }
  } else if (g < 0.25f) {
    a = acc / 8.0f, d = dec;
  } else if (g < 0.5f) {
    a = acc / 4.0f, d = dec * 0.75f;
  } else if (g < 0.75f) {
    a = acc / 2.0f, d = dec / 2.0f;
  } else if (g < 1.0f) {
    a = acc * 0.75f, d = dec / 4.0f;
  } else {
    a = acc, d = dec / 8.0f;
  }
  const int steer = groundSteer(p);
  float cap = p->runTop * 0.75f;
  if (steer != 0) cap = groundStickCap(p, cap);
  groundCapFall(p, cap, d);
  cap += groundSlopeBonus(o.angle[2], p->slopeBonus);
  if (p->controlLock <= 0.0f) {
    const float t3 = p->runThreshold[2];
    if (g <= p->runThreshold[0]) {
      a = a * 5.0f / 8.0f;
    } else if (g <= p->runThreshold[1]) {
      a = a / 2.0f;
    } else if (g > t3) {
      float k = cap == t3 ? 1.0f : (g - t3) / (cap - t3);
      if (k > 1.0f) k = 1.0f;
      a = a - k * 0.96875f * a;
    }
  } else {
    d = 0.0f;
  }
  groundKeptCap(p, cap);
  const bool push = (p->status & kGmPlyStPush) != 0;
  if (push && steer > 0 && cap > p->pushValue + 2.0f) cap = p->pushValue + 2.0f;
  if (groundPlainFinish(p, steer, a, d, cap) && push) groundPushFloor(p);
}
