/*
 * Rotates 2D vectors and moves numbers toward a target or toward zero without overshoot. The
 * acceleration and deceleration helpers scale by gmObjSys.timeStep, while the angle and approach
 * helpers take their step as given. Both approaches compute a raw step and leave its limits to
 * approachStep.
 */
#include "game/objects/gmObjMath.h"

#include <cmath>

#include "game/objects/gmObjSys.h"
#include "graphics/qxMath.h"

namespace {

// The shared end of both approaches: limit, minimum, and never past target.
float approachStep(float value, float target, float step, float maxStep, float minStep) {
  if (maxStep != 0.0f) {
    const float m = std::fabs(maxStep);
    if (step > m) step = m;
    if (step < -m) step = -m;
  }
  if (minStep == 0.0f) minStep = 1.0f;
  // Keeps an ease-out from crawling: at value 96, target 100 and n 3 the step of 0.5 becomes 1,
  // giving 97.
  if (minStep > 0.0f && std::fabs(step) < minStep) step = target > value ? minStep : -minStep;
  const float r = value + step;
  if ((target > value && r > target) || (target < value && r < target)) return target;
  return r;
}

}  // namespace

void gmRotate2D(float* x, float* y, uint16_t angle) {
  const float s = qxSinAngle(angle);
  const float c = qxCosAngle(angle);
  const float ox = x ? *x : 0.0f;
  const float oy = y ? *y : 0.0f;
  if (x) *x = ox * c - oy * s;
  if (y) *y = ox * s + oy * c;
}

void gmRotate2DTo(uint16_t angle, float x, float y, float* outX, float* outY) {
  gmRotate2D(&x, &y, angle);
  if (outX) *outX = x;
  if (outY) *outY = y;
}

uint16_t gmAngleApproach(uint16_t current, uint16_t target, uint16_t step) {
  // The signed 16-bit difference wraps to the shorter way: from 0xFF00 to 0x0100 it is +0x200, so
  // the angle climbs through 0.
  int32_t diff = int16_t(uint16_t(target - current));
  // Half a turn either way: the direct way.
  if (diff == -0x8000 && target > current) diff = 0x8000;
  if (diff >= -int32_t(step) && diff <= int32_t(step)) return target;
  return uint16_t(diff > 0 ? current + step : current - step);
}

float gmAccelLimit(float speed, float accel, float limit) {
  const float r = speed + accel * gmObjSys.timeStep;
  if (limit == 0.0f) return r;
  // Only the side being accelerated toward is limited: speed -8 with accel 1 and limit 6 becomes
  // -7, not -6.
  if (accel >= 0.0f) return r > limit ? limit : r;
  return r < -limit ? -limit : r;
}

float gmDecelZero(float speed, float decel) {
  const float d = decel * gmObjSys.timeStep;
  if (speed > 0.0f) return speed - d < 0.0f ? 0.0f : speed - d;
  if (speed < 0.0f) return speed + d > 0.0f ? 0.0f : speed + d;
  return speed;
}

int32_t gmDecelZeroInt(int32_t value, int32_t step) {
  // The scaled step is cut to a whole number: 3 at a timeStep of 0.5 takes off 1.
  const int32_t d = int32_t(float(step) * gmObjSys.timeStep);
  if (value > 0) return value - d < 0 ? 0 : value - d;
  if (value < 0) return value + d > 0 ? 0 : value + d;
  return value;
}

float gmApproachDiv(int32_t n, float value, float target, float maxStep, float minStep) {
  if (std::fabs(target - value) <= 0x1p-23f) return value;
  return approachStep(value, target, std::ldexp(target - value, -n), maxStep, minStep);
}

float gmApproachFrom(int32_t n, float value, float target, float base, float maxStep, float minStep) {
  if (std::fabs(target - value) <= 0x1p-23f) return value;
  float step = std::ldexp(value - base, -n);
  // A step of 0, also found when value equals base, still gets the minimum step in approachStep,
  // which starts the motion.
  if ((target > base && step < 0.0f) || (target < base && step > 0.0f)) step = 0.0f;
  return approachStep(value, target, step, maxStep, minStep);
}
