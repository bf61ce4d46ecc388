// Small numeric helpers object code uses everywhere to move speeds, values
// and angles toward targets. Per-frame amounts are multiplied by
// gmObjSys.timeStep.
#pragma once
#include <cstdint>

// Rotates (x, y) by angle in place; a null pointer counts as 0 and is not written.
void gmRotate2D(float* x, float* y, uint16_t angle);
void gmRotate2DTo(uint16_t angle, float x, float y, float* outX, float* outY);
// Turns current toward target by at most step along the shorter way round.
uint16_t gmAngleApproach(uint16_t current, uint16_t target, uint16_t step);
// speed + accel x timeStep, capped at limit (held at -limit for a negative
// accel); a limit of 0 does not limit.
float gmAccelLimit(float speed, float accel, float limit);
// Moves speed toward 0 by decel x timeStep, never past it.
float gmDecelZero(float speed, float decel);
int32_t gmDecelZeroInt(int32_t value, int32_t step);
// Ease-out toward target: step (target - value) / 2^n, limited to maxStep
// when that is not 0, at least minStep (0 counts as 1.0, negative: no
// minimum), never past the target.
float gmApproachDiv(int32_t n, float value, float target, float maxStep, float minStep);
// Ease-in: the step is (value - base) / 2^n, 0 when it points away from the
// target's side of base.
float gmApproachFrom(int32_t n, float value, float target, float base, float maxStep, float minStep);
