// The energy ball's curves: a Bezier point of degree m from m + 1 control
// points, in single precision.
#pragma once
#include <cstdint>

float gmFactorial(int32_t n);
float gmBernstein(int32_t i, int32_t m, float t);
// points: m + 1 pairs (x, y); out: (x, y).
void gmBezierPoint(float out[2], int32_t m, float t, const float* points);
