// The trigonometric functions game logic may call (radians, float). They give
// the same bits on every machine, which the C library's do not promise, so
// lockstep online play stays in step. Never use std::sin, std::atan2, ... on
// a game-logic path; angles in QX_ANGLE units use the table functions of
// graphics/qxMath.h instead.
#pragma once
#include "platform/plTrig.h"

inline float qxSin(float radians) { return plSinf(radians); }
inline float qxCos(float radians) { return plCosf(radians); }
inline void qxSinCos(float radians, float* sinOut, float* cosOut) {
  plSinCosf(radians, sinOut, cosOut);
}
inline float qxTan(float radians) { return plTanf(radians); }
// Outside [-1, 1] the argument is clamped: qxAcos(1.0000001f) is 0.
inline float qxAcos(float x) { return plAcosf(x); }
inline float qxAsin(float x) { return plAsinf(x); }
inline float qxAtan(float x) { return plAtanf(x); }
// In (-π, π]; qxAtan2(±0, +0) = ±0, qxAtan2(±0, -0) = ±π.
inline float qxAtan2(float y, float x) { return plAtan2f(y, x); }
