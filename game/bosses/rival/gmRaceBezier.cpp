/*
 * Weights each control point with its Bernstein polynomial at t and adds up the products.
 */
#include "game/bosses/rival/gmRaceBezier.h"

#include <cmath>

float gmFactorial(int32_t n) {
  float f = 1.0f;
  for (int32_t i = 2; i <= n; ++i) f *= float(i);
  return f;
}

float gmBernstein(int32_t i, int32_t m, float t) {
  // The binomial factor: m = 3 and i = 1 give 6 / (1 * 2) = 3.
  const float c = gmFactorial(m) / (gmFactorial(i) * gmFactorial(m - i));
  return c * std::pow(t, float(i)) * std::pow(1.0f - t, float(m - i));
}

void gmBezierPoint(float out[2], int32_t m, float t, const float* points) {
  out[0] = out[1] = 0.0f;
  for (int32_t i = 0; i <= m; ++i) {
    const float b = gmBernstein(i, m, t);
    out[0] += b * points[2 * i];
    out[1] += b * points[2 * i + 1];
  }
}
