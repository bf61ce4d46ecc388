/*
 * Moves a player one frame along and around the tube. ssMapMotionStep picks the jump, fall or
 * floor update from the mode flags; each places the course at the player's distance and moves
 * through advance, which places it again. The floor update can start a jump or a fall. A jump
 * hands over to it when the tube closes, a fall when a boost or a path switch begins. Edges,
 * bottom and roll come from the shared course state, so they can change within a step.
 */
#include "special_stage/course/ssMapMotion.h"

#include <algorithm>
#include <cmath>

#include "graphics/qxTrig.h"
#include "special_stage/course/ssMapSeams.h"
#include "special_stage/course/ssMapState.h"
#include "special_stage/base/ssUtil.h"

namespace {

struct SpeedRow {
  float target, accel, decel;
};
// A decel of 99 exceeds the whole speed range of 1 to 25, so modes 2 and 3 drop to their target in
// one frame.
constexpr SpeedRow kSpeedRows[5] = {
    {7.0f, 0.15f, 0.5f}, {12.0f, 0.15f, 0.5f}, {3.0f, 0.1f, 99.0f}, {1.0f, 0.15f, 99.0f}, {12.0f, 0.15f, 0.5f},
};
constexpr float kTwoPi = 6.2831855f;
constexpr float kPi = 3.1415927f;
constexpr float kForward = 1.71f;

const SpeedRow& speedRow(int32_t mode) {
  return kSpeedRows[mode >= 0 && mode < 5 ? mode : 0];
}

// The course placed at the player's distance; null without a course.
SS_MAP_STATE* placeCourse(const SS_MAP_MOTION* m) {
  SS_MAP_STATE* s = ssMapStateInst;
  if (s) ssMapStateSetDistance(m->distance);
  return s;
}

// forwardStep keeps the full step even where the distance is clamped. Placing the course again
// makes later reads of s belong to the new distance.
void advance(SS_MAP_MOTION* m, const SS_MAP_STATE* s, float step) {
  m->forwardStep = step;
  const float last = float(s->windowLength - 1);
  m->distance = std::clamp(m->distance + step, 0.0f, last > 0.0f ? last : 0.0f);
  ssMapStateSetDistance(m->distance);
}

// Ry(rate)·(0, 0, -speed).
QX_VECTOR forwardVector(float rate, float speed) {
  QX_MATRIX ry;
  qxMatrixRotationY(&ry, qxTruncInt(rate));
  QX_VECTOR v{0.0f, 0.0f, -speed};
  qxVecTransformNormal(&v, &ry, &v);
  return v;
}

// Needs the frame's new speed first, as momentum may not sink below it. From 25 at speed 12, a
// decel of 0.5 takes 26 frames to wear off.
void momentumStep(SS_MAP_MOTION* m, float decel) {
  m->momentum -= decel;
  m->momentum = m->boost ? 25.0f : std::max(m->momentum, m->speed);
}

void groundAll(SS_MAP_MOTION* m) {
  m->falling = m->fallFromFloor = m->jumping = 0;
}

void jumpStart(SS_MAP_MOTION* m, float r) {
  m->jumpFrames = 0;
  m->jumping = 1;
  m->jumpHeight = m->launchSpeed * 0.16f;
  ssTubePoint(&m->offset, m->angle, r);
  ssTubePoint(&m->shadow, m->angle, r + 5.0f);
  m->shadow.y += m->jumpHeight + 5.0f;
}

void leaveFloor(SS_MAP_MOTION* m, const SS_MAP_STATE* s, float r) {
  ssTubePoint(&m->offset, m->angle, r);
  const float l = m->angle - 32767.0f, big = std::fabs(l);
  float push;
  // Within 10922 of the bottom only a quarter of the angle's offset counts, so the push goes
  // mostly straight up; the share then grows to the full offset at 16383. An offset of 8000 pushes
  // from 2000.
  if (big <= 10922.0f)
    push = 32767.0f + 0.25f * l;
  else if (big < 16383.0f)
    push = 32767.0f + l * ((big - 10922.0f) / 5461.0f * 0.75f + 0.25f);
  else
    push = ssWrapAngle(m->angle);
  ssTubePoint(&m->fallVelocity, push, -1.05f);
  // In a fall the rate moves the player along x, not around the wall: it is kept at the bottom,
  // vanishes at the sides and changes sign at the top.
  m->lateralRate = -qxCosAngle(qxTruncInt(m->angle)) * m->lateralRate;
  m->steeringLock = 0;
  if (!s->closedTube) {
    const float e = std::min(std::fabs(ssWrapAngleSigned(m->angle - s->edgeB)),
                             std::fabs(ssWrapAngleSigned(m->angle - s->edgeA)));
    // Leaving close to an edge takes away sideways motion: 910 from it clears the rate and locks
    // steering for 8 frames, 2730 from it halves the rate.
    if (e < 1820.0f) {
      m->lateralRate = 0.0f;
      m->steeringLock = qxTruncInt((1.0f - e / 1820.0f) * 16.0f);
    } else if (e < 3640.0f) {
      m->lateralRate *= (e - 1820.0f) / 1820.0f;
    }
  }
  m->falling = 1;
  m->fallFromFloor = 1;
  m->jumping = 0;
}

void floorUpdate(SS_MAP_MOTION* m) {
  SS_MAP_STATE* s = placeCourse(m);
  if (!s) return;
  // Taken before advance moves the course, to compare with the state at the new distance below.
  const float rollAtStart = s->relativeRoll;
  const int32_t closedAtStart = s->closedTube;
  const float angleAtStart = m->angle;
  const float r = s->tubeRadius;
  const float k = 65535.0f / (kTwoPi * r);

  if (m->autoSteer) {
    m->speed = ssMapSpeedStep(m->autoSteerFast ? 1 : 0, m->speed);
    momentumStep(m, 0.5f);
  } else {
    m->speed = ssMapSpeedStep(m->speedMode, m->speed);
    momentumStep(m, speedRow(m->speedMode).decel);
  }
  if (m->boost) {
    if (m->forceAngle) m->angle = ssWrapAngle(m->forcedAngle);
    m->lateralRate = m->forcedRate;
  } else if (m->speedMode == 4) {
    m->turnAngle = ssApproach(m->turnAngle, 32767.0f, 182.0f);
    m->lateralRate = 0.0f;
    m->angle = ssWrapAngle(m->turnAngle);
  } else {
    m->lateralRate = ssMapSteerStep(m->steering, m->momentum, m->lateralRate);
  }

  const float c = ssMapBendStep(m->speed, m->angle, r);
  const QX_VECTOR v = forwardVector(m->lateralRate, ssMapBendStep(m->momentum, m->angle, r));
  float h = v.x * k;
  m->angle = ssWrapAngle(m->angle + 1.3f * h);
  advance(m, s, m->speedMultiplier * kForward * -v.z);

  if (m->boost) {
    const float d = s->relativeRoll - rollAtStart;
    h -= d;
    m->angle = ssWrapAngle(m->angle - d);
  } else {
    const float f = ssWrapAngleSigned(m->angle - s->bottom);
    float b = f;
    if (b > 16383.0f) b = 32767.0f - b;
    if (b < -16383.0f) b = -32767.0f - b;
    // The slope pull is 0 at the bottom and the top and 364 at the sides. Where it exceeds the
    // angle left to the bottom, the player is set on the bottom instead of swinging past.
    float d = (1.0f - qxCosAngle(qxTruncInt(b))) * 364.0f;
    if (b >= 0.0f)
      d = f <= d ? s->bottom - m->angle : -d;
    else if (!(-f > d))
      d = s->bottom - m->angle;
    m->angle = ssWrapAngle(m->angle + d);
    h += d;
  }

  const float w = ssWrapAngleSigned(s->driftAngle - m->angle);
  const float pull = std::min(1.0f, 4.0f * std::fabs(ssMapLateralDrift()));
  // The drift shrinks with the gap to driftAngle and is capped at that gap. At c = 9.5 the factor
  // e is 0.6.
  const float e = c <= 7.0f ? 0.2f : c >= 12.0f ? 1.0f : (c - 7.0f) / 5.0f * 0.8f + 0.2f;
  float drift = 7.0f * k * e * pull * (w / 32767.0f);
  if (std::fabs(drift) > std::fabs(w)) drift = w;
  m->driftStep = drift;
  if (!m->boost) {
    m->angle = ssWrapAngle(m->angle + drift);
    h += drift;
  }

  bool fromClosed = false;
  if (!s->closedTube) {
    m->launchSpeed = 0.0f;
    const int32_t side = ssArcSide(s->edgeB, s->edgeA, m->angle);
    if (side != 0) {
      // A tube that opened during this step lets the player fall from the present angle; a floor
      // already open holds the angle at the edge, where a jump may start.
      if (closedAtStart) {
        fromClosed = true;
      } else {
        const float edge = side == -1 ? s->edgeB : s->edgeA;
        m->angle = edge;
        m->jumpSide = side == -1 ? 1 : 0;
        m->launchSpeed = ssMapEdgeLaunchSpeed(std::fabs(h));
        m->launchAngle = ssWrapAngleSigned(edge + 32767.0f);
      }
    }
  }

  if (m->autoSteer) {
    m->launchSpeed = 0.0f;
    // Angles are compared as plain numbers, so from 100 to 60000 the player goes by way of the
    // bottom, not the short way over the top. Movement already made toward the target counts;
    // movement away from it is dropped.
    const float x = ssWrapAngle(angleAtStart), y = ssWrapAngle(m->angle), t = ssWrapAngle(m->autoTarget);
    const float rate = m->autoRate * 18.0f;
    if (std::fabs(x - t) < rate) {
      m->angle = t;
      m->lateralRate = 0.0f;
    } else if (x < t) {
      m->angle = std::max(y, x) + rate;
      if (m->angle >= t) m->angle = t, m->lateralRate = 0.0f;
    } else {
      m->angle = std::min(y, x) - rate;
      if (m->angle <= t) m->angle = t, m->lateralRate = 0.0f;
    }
  }

  const int curve = ssMapSeams.sequenceCurveAlive ? ssMapSeams.sequenceCurveAlive() : 0;
  if (!curve && !s->noLaunch && m->launchSpeed >= 9.0f) {
    jumpStart(m, r);
    return;
  }
  if ((m->boost || !m->leaveRequest) && !fromClosed) {
    const float q = std::fabs(ssWrapAngleSigned(m->angle));
    // Near the top a slow player drops with no starting velocity. At the very top a rate below
    // 1638 is too slow, at 5461 from it one below 728.
    if (q < 10922.0f && std::fabs(m->lateralRate) + 182.0f < 1820.0f * (1.0f - q / 10922.0f)) {
      ssTubePoint(&m->offset, m->angle, r);
      m->fallVelocity = {0.0f, 0.0f, 0.0f};
      m->lateralRate = 0.0f;
      m->falling = 1;
      m->fallFromFloor = 0;
      m->lightFall = 0;
      m->jumping = 0;
      m->steeringLock = 0;
    }
    return;
  }
  leaveFloor(m, s, r);
}

void fallUpdate(SS_MAP_MOTION* m) {
  const int switching = ssMapSeams.pathSwitchCurveAlive ? ssMapSeams.pathSwitchCurveAlive() : 0;
  if (m->boost || switching) {
    groundAll(m);
    floorUpdate(m);
    return;
  }
  SS_MAP_STATE* s = placeCourse(m);
  if (!s) return;
  const float r = s->tubeRadius;
  m->speed = ssMapSpeedStep(m->speedMode, m->speed);
  momentumStep(m, speedRow(m->speedMode).decel);
  if (m->steeringLock > 0)
    --m->steeringLock;
  else
    m->lateralRate = ssMapSteerStep(m->steering, m->momentum, m->lateralRate);
  const QX_VECTOR v = forwardVector(m->lateralRate * 0.5f, ssMapBendStep(m->momentum, m->angle, r));
  advance(m, s, m->speedMultiplier * kForward * -v.z);

  QX_VECTOR g;
  ssTubePoint(&g, s->bottom, m->lightFall ? 0.03f : 0.06f);
  qxVecAdd(&m->fallVelocity, &m->fallVelocity, &g);
  QX_VECTOR vn, gn;
  qxVecNormalize(&vn, &m->fallVelocity);
  qxVecNormalize(&gn, &g);
  const bool rising = qxVecDot(&vn, &gn) < 0.0f;
  qxVecAdd(&m->offset, &m->offset, &m->fallVelocity);
  // Steering shifts the offset but not fallVelocity, so it does not build up from frame to frame.
  m->offset.x += v.x;
  if (m->offset.x != 0.0f) {
    QX_VECTOR n;
    qxVecNormalize(&n, &m->offset);
    // The offset points along (-sin a, cos a), so the arc cosine gives the size of the angle and a
    // positive x its minus sign.
    QX_ANGLE a = qxRadToAngle(qxAcos(n.y));
    if (m->offset.x > 0.0f) a = -a;
    m->angle = ssWrapAngle(float(a));
  } else {
    m->angle = m->offset.y > 0.0f ? 0.0f : 32767.0f;
  }
  if (qxVecLengthSq(&m->offset) >= r * r) {
    if (rising || (!s->closedTube && ssArcSide(s->edgeA, s->edgeB, m->angle) != 0)) {
      ssTubePoint(&m->offset, m->angle, r);
    } else {
      groundAll(m);
      m->lateralRate *= 0.5f;
    }
  }
}

void jumpUpdate(SS_MAP_MOTION* m) {
  SS_MAP_STATE* s = placeCourse(m);
  if (!s) return;
  if (s->closedTube) {
    groundAll(m);
    floorUpdate(m);
    return;
  }
  const float r = s->tubeRadius;
  m->lateralRate = 0.0f;
  m->angle = m->jumpSide == 1 ? s->edgeB : s->edgeA;
  advance(m, s, m->speedMultiplier * kForward * ssMapBendStep(m->momentum, m->angle, r));
  // A launch at 9 loses 0.5 an update and is back at the edge's height after about 36.
  m->launchSpeed -= 0.5f;
  m->jumpHeight += m->launchSpeed * 0.16f;
  ssTubePoint(&m->offset, m->angle, r);
  m->offset.y += m->jumpHeight;
  ssTubePoint(&m->shadow, m->angle, r + 5.0f);
  m->shadow.y += m->jumpHeight + 5.0f;
  m->launchAngle =
      m->jumpFrames < 16 ? ssWrapAngleSigned(m->angle + 32767.0f) * float(16 - m->jumpFrames) * 0.0625f : 0.0f;
  if (m->launchSpeed <= 0.0f && m->jumpHeight <= 0.0f) {
    groundAll(m);
    m->lateralRate = m->jumpSide == 1 ? 910.0f : -910.0f;
  } else {
    ++m->jumpFrames;
  }
}

}  // namespace

void ssMapMotionInit(SS_MAP_MOTION* m) {
  *m = SS_MAP_MOTION{};
  m->speedMultiplier = 1.0f;
  m->speed = 7.0f;
  m->momentum = 7.0f;
  m->angle = 32767.0f;
  m->fallVelocity = {0.0f, -1.0f, 0.0f};
  m->landedFrames = kSsMotionAirborne;
}

void ssMapMotionStep(SS_MAP_MOTION* m) {
  m->driftStep = 0.0f;
  if (m->jumping) {
    // Set before the update, so the step in which a jump lands counts as 1 and the fade starts at
    // 15/16. A landing from a fall keeps the airborne value.
    m->landedFrames = 0;
    jumpUpdate(m);
  } else if (m->falling) {
    fallUpdate(m);
  } else {
    floorUpdate(m);
  }
  if (m->jumping || m->falling)
    m->landedFrames = kSsMotionAirborne;
  else if (m->landedFrames != kSsMotionAirborne)
    ++m->landedFrames;
  m->boost = 0;
  m->forceAngle = 0;
  m->speedMultiplier = 1.0f;
}

float ssMapMotionSpeedFactor(const SS_MAP_MOTION* m) {
  const float v = std::max(m->speed, m->momentum);
  if (v > 25.0f) return 1.0f;
  if (v < 7.0f) return 0.0f;
  return (v - 7.0f) / 18.0f;
}

float ssMapMotionLandFade(const SS_MAP_MOTION* m) {
  if (m->jumping || m->falling || m->landedFrames >= 16) return 0.0f;
  return float(16 - m->landedFrames) * 0.0625f;
}

float ssMapSpeedStep(int32_t mode, float speed) {
  const SpeedRow& row = speedRow(mode);
  if (speed < row.target)
    speed = std::min(speed + row.accel * (speed < 7.0f ? 0.3f : 1.0f), row.target);
  else
    speed = std::max(speed - row.decel, row.target);
  return std::clamp(speed, 1.0f, 25.0f);
}

float ssMapSteerStep(float input, float momentum, float rate) {
  const float target = input * 1820.0f;
  // The step shrinks with the gap and with momentum: from rate 0 toward full input at momentum 8
  // it is 364 × 0.5 × 0.5 = 91.
  const float step =
      364.0f * std::max(0.0f, (16.0f - momentum) / 16.0f) * std::min(1.0f, std::fabs(rate - target) / 3640.0f);
  return rate < target ? std::min(rate + step, target) : std::max(rate - step, target);
}

float ssMapBendStep(float speed, float angle, float radius) {
  const SS_MAP_STATE* s = ssMapStateInst;
  const SS_MAP_SECTION* sec = s ? s->section : nullptr;
  if (!sec || sec->bend == 0) return speed;
  const float u = 65535.0f / ssWrapAngle(float(sec->bend)) * float(sec->length);
  const float arc = u / kPi * 0.5f;
  const float y = -qxCosAngle(qxTruncInt(ssWrapAngleSigned(float(sec->bendDir) - angle)));
  // arc is the bend's radius on the centre line, so q is 1 + y · radius / arc. With arc four times
  // radius, a speed of 12 becomes 16 on the inside and 9.6 on the outside.
  const float q = ((arc + radius) * kTwoPi / u - 1.0f) * y + 1.0f;
  return speed / q;
}

float ssMapLaunchSpeed(float travel) {
  return travel > 200.0f ? 12.0f : 9.0f + 3.0f * (travel - 100.0f) / 100.0f;
}

// A travel of 100 gives exactly 9, the least launch speed floorUpdate accepts for a jump; 150
// gives 10.5.
float ssMapEdgeLaunchSpeed(float travel) {
  return travel < 100.0f ? 0.0f : ssMapLaunchSpeed(travel);
}
