// Trigonometry in binary32 that gives the same bits on every machine.
//
// The game runs in lockstep on two machines whose C libraries may differ, so
// nothing on a game-logic path may call the C library's sin, cos, acos, ...
// These functions use only +, -, ×, ÷ and sqrt (all exactly rounded by IEEE
// 754) in double precision and round the result to float once, so a given
// input gives the same bits everywhere. They are accurate to within one float
// ulp in their main ranges; they are not promised to be correctly rounded.
//
// Game code reaches them through graphics/qxTrig.h.
#pragma once

// Radians in. NaN and infinities give NaN. Arguments far beyond ±10^6 lose
// precision in the range reduction (still deterministic).
float plSinf(float x);
float plCosf(float x);
void plSinCosf(float x, float* sinOut, float* cosOut);

// Arguments outside [-1, 1] are clamped to it (acos(2) = 0, asin(-3) = -π/2)
// instead of giving NaN, so a value a rounding step above 1 stays usable.
// NaN gives NaN.
float plAcosf(float x);
float plAsinf(float x);

// Full-circle arctangent of y/x in (-π, π], with the usual signed-zero and
// infinity cases: atan2(±0, +0) = ±0, atan2(±0, -0) = ±π, atan2(y, ±0) = ±π/2.
float plAtan2f(float y, float x);
float plAtanf(float x);

// Radians in; sine over cosine of the same reduced argument, rounded once.
// NaN and infinities give NaN.
float plTanf(float x);
