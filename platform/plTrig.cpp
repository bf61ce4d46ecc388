#include "platform/plTrig.h"

#include <cmath>
#include <cstdint>
#include <cstring>

// Only +, -, *, / and std::sqrt (exactly rounded) below; std::isnan and
// std::isinf are plain bit tests. Everything is double internally and rounded
// to float once at the end.

namespace {

constexpr double kPi = 3.14159265358979311600e+00;
constexpr double kPiO2 = 1.57079632679489655800e+00;
constexpr double kPiO4 = 7.85398163397448278999e-01;
constexpr double kTwoOverPi = 6.36619772367581382433e-01;
// π/2 split in two: the high part has 33 significant bits, so k·kPiO2Hi is
// exact for |k| < 2^20, and kPiO2Lo carries the rest.
constexpr double kPiO2Hi = 1.57079632673412561417e+00;
constexpr double kPiO2Lo = 6.07710050650619224932e-11;

// Taylor series on |r| <= π/4 (about 0.79): the first omitted terms are
// below 1e-16 relative, far under a float ulp.
double sinPoly(double r) {
  double r2 = r * r;
  double p = -1.0 / 1307674368000.0;            // -1/15!
  p = 1.0 / 6227020800.0 + r2 * p;               // 1/13!
  p = -1.0 / 39916800.0 + r2 * p;                // -1/11!
  p = 1.0 / 362880.0 + r2 * p;                   // 1/9!
  p = -1.0 / 5040.0 + r2 * p;                    // -1/7!
  p = 1.0 / 120.0 + r2 * p;                      // 1/5!
  p = -1.0 / 6.0 + r2 * p;                       // -1/3!
  return r + r * r2 * p;
}

double cosPoly(double r) {
  double r2 = r * r;
  double p = 1.0 / 20922789888000.0;             // 1/16!
  p = -1.0 / 87178291200.0 + r2 * p;             // 1/14!
  p = 1.0 / 479001600.0 + r2 * p;                // 1/12!
  p = -1.0 / 3628800.0 + r2 * p;                 // 1/10!
  p = 1.0 / 40320.0 + r2 * p;                    // 1/8!
  p = -1.0 / 720.0 + r2 * p;                     // 1/6!
  p = 1.0 / 24.0 + r2 * p;                       // 1/4!
  p = -0.5 + r2 * p;                             // 1/2!
  return 1.0 + r2 * p;
}

constexpr double kTwo52 = 4503599627370496.0;

// Toward zero without the C library; values of 2^52 and more are integers.
double truncD(double v) {
  double a = v < 0 ? -v : v;
  if (a >= kTwo52) return v;
  double i = static_cast<double>(static_cast<int64_t>(a));
  return v < 0 ? -i : i;
}

// Nearest integer, ties away from zero.
double roundNearest(double v) { return v < 0 ? -truncD(-v + 0.5) : truncD(v + 0.5); }

// sin and cos of x with quadrant reduction by π/2.
void sinCos(double x, double* s, double* c) {
  double k = roundNearest(x * kTwoOverPi);
  double r = (x - k * kPiO2Hi) - k * kPiO2Lo;
  double sr = sinPoly(r);
  double cr = cosPoly(r);
  // k mod 4 from the integer value k (k/4 is exact: a power-of-two divide).
  double q = k - 4.0 * truncD(k / 4.0);
  int quadrant = static_cast<int>(q < 0 ? q + 4.0 : q) & 3;
  switch (quadrant) {
    case 0: *s = sr; *c = cr; break;
    case 1: *s = cr; *c = -sr; break;
    case 2: *s = -sr; *c = -cr; break;
    default: *s = -cr; *c = sr; break;
  }
}

// atan on [0, +inf) by two argument halvings, atan(x) = 2·atan(x / (1 +
// sqrt(1 + x²))), after folding x > 1 to π/2 - atan(1/x). The remaining
// argument is at most tan(π/16) ≈ 0.199, where 12 Taylor terms suffice.
double atanPositive(double x) {
  bool inverted = x > 1.0;
  if (inverted) x = 1.0 / x;
  double t = x / (1.0 + std::sqrt(1.0 + x * x));
  t = t / (1.0 + std::sqrt(1.0 + t * t));
  double t2 = t * t;
  double p = 0.0;
  for (int n = 23; n >= 3; n -= 2) {
    double term = 1.0 / n;
    p = ((n & 2) ? -term : term) + t2 * p;  // n = 3, 7, 11, ... negative
  }
  double a = 4.0 * (t + t * t2 * p);
  return inverted ? kPiO2 - a : a;
}

bool isNan(double v) { return std::isnan(v); }
bool isInf(double v) { return std::isinf(v); }

}  // namespace

void plSinCosf(float x, float* sinOut, float* cosOut) {
  double s, c;
  if (isNan(x) || isInf(x)) {
    float nan = x - x;
    *sinOut = nan;
    *cosOut = nan;
    return;
  }
  sinCos(x, &s, &c);
  // sin(-0) keeps its sign.
  *sinOut = x == 0.0f ? x : static_cast<float>(s);
  *cosOut = static_cast<float>(c);
}

float plSinf(float x) {
  float s, c;
  plSinCosf(x, &s, &c);
  return s;
}

float plCosf(float x) {
  float s, c;
  plSinCosf(x, &s, &c);
  return c;
}

float plTanf(float x) {
  if (isNan(x) || isInf(x)) return x - x;
  if (x == 0.0f) return x;  // keeps -0
  double s, c;
  sinCos(x, &s, &c);
  return static_cast<float>(s / c);
}

float plAtanf(float x) {
  if (isNan(x)) return x;
  if (x == 0.0f) return x;  // keeps -0
  if (isInf(x)) return static_cast<float>(x > 0 ? kPiO2 : -kPiO2);
  double a = atanPositive(x < 0 ? -static_cast<double>(x) : static_cast<double>(x));
  return static_cast<float>(x < 0 ? -a : a);
}

float plAtan2f(float y, float x) {
  if (isNan(x) || isNan(y)) return x + y;
  bool yNeg = std::signbit(y);
  bool xNeg = std::signbit(x);
  double a;
  if (y == 0.0f) {
    a = xNeg ? kPi : 0.0;
  } else if (x == 0.0f) {
    a = kPiO2;
  } else if (isInf(y)) {
    a = isInf(x) ? (xNeg ? 3.0 * kPiO4 : kPiO4) : kPiO2;
  } else if (isInf(x)) {
    a = xNeg ? kPi : 0.0;
  } else {
    double ay = yNeg ? -static_cast<double>(y) : static_cast<double>(y);
    double ax = xNeg ? -static_cast<double>(x) : static_cast<double>(x);
    a = atanPositive(ay / ax);  // float quotient in double: exact range, no overflow
    if (xNeg) a = kPi - a;
  }
  float r = static_cast<float>(a);
  return yNeg ? -r : r;
}

float plAsinf(float x) {
  if (isNan(x)) return x;
  if (x == 0.0f) return x;  // keeps -0
  double v = x > 1.0f ? 1.0 : (x < -1.0f ? -1.0 : static_cast<double>(x));
  double c = std::sqrt((1.0 - v) * (1.0 + v));
  if (c == 0.0) return static_cast<float>(v > 0 ? kPiO2 : -kPiO2);
  double a = atanPositive((v < 0 ? -v : v) / c);
  return static_cast<float>(v < 0 ? -a : a);
}

float plAcosf(float x) {
  if (isNan(x)) return x;
  double v = x > 1.0f ? 1.0 : (x < -1.0f ? -1.0 : static_cast<double>(x));
  if (v == 0.0) return static_cast<float>(kPiO2);
  double s = std::sqrt((1.0 - v) * (1.0 + v));
  double a = atanPositive(s / (v < 0 ? -v : v));
  return static_cast<float>(v < 0 ? kPi - a : a);
}
