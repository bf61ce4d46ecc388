/*
 * Works out the post effects' pixel results on the CPU, one pixel per call, in plain float
 * arithmetic. The functions share no state; those that need neighbouring pixels read them through
 * a caller's sampler, so addressing and filtering are the sampler's choice. Log luminance passes
 * between steps as a natural log, which the tone map and shaft weight undo with exp.
 */
#include "tests/support/harness/pfxReference.h"

#include <algorithm>
#include <cmath>

namespace pfxref {

namespace {

Rgba mixAdd(const Rgba& a, const Rgba& b, float wb) {
  Rgba r{};
  for (int i = 0; i < 4; ++i) r[size_t(i)] = a[size_t(i)] + b[size_t(i)] * wb;
  return r;
}

float saturate(float x) {
  return std::clamp(x, 0.0f, 1.0f);
}

}  // namespace

// A luminance equal to the threshold gives zero, alpha included.
Rgba bright(const Rgba& c, float threshold) {
  const float l = 0.27f * c[0] + 0.67f * c[1] + 0.06f * c[2];
  return l > threshold ? c : Rgba{0, 0, 0, 0};
}

// The weights sum to 1, so a flat colour passes unchanged.
Rgba blur5(const Rgba& centre, const Rgba& nearA, const Rgba& nearB, const Rgba& farA, const Rgba& farB) {
  Rgba r = mixAdd(Rgba{}, centre, 2.0f / 7.0f);
  r = mixAdd(r, nearA, 3.0f / 14.0f);
  r = mixAdd(r, nearB, 3.0f / 14.0f);
  r = mixAdd(r, farA, 1.0f / 7.0f);
  return mixAdd(r, farB, 1.0f / 7.0f);
}

Rgba shaft(const Sampler& s, float u, float v, float cx, float cy, float length) {
  const float du = (cx - u) * length / 256.0f, dv = (cy - v) * length / 256.0f;
  Rgba sum{};
  // Sample 0 is the pixel itself; with length 8 the step is 1/32 of the way, so sample 31 stops at
  // 31/32.
  for (int k = 0; k < 32; ++k) sum = mixAdd(sum, s(u + float(k) * du, v + float(k) * dv), 1.0f / 32.0f);
  return sum;
}

float logLuminance(const Rgba& c) {
  // The 0.001 keeps black finite, at about -6.9.
  return std::log(0.299f * c[0] + 0.587f * c[1] + 0.114f * c[2] + 0.001f);
}

float average16(const Sampler& s, float u, float v, float d) {
  static const float kOff[4] = {-1.5f, -0.5f, 0.5f, 1.5f};
  float sum = 0.0f;
  for (float oy : kOff)
    for (float ox : kOff) sum += s(u + ox / d, v + oy / d)[0];
  return sum / 16.0f;
}

float adapt(float previous, float current, float t) {
  return previous + (current - previous) * (1.0f - std::exp2(-0.87439f * t));
}

Rgba toneMap(const Rgba& c, float key, float white, float logLum) {
  Rgba r = c;
  const float scale = key / (std::exp(logLum) + 0.001f);
  for (int i = 0; i < 3; ++i) {
    // An s equal to white maps to exactly 1; alpha keeps its input value.
    const float s = c[size_t(i)] * scale;
    r[size_t(i)] = s * (1.0f + s / (white * white)) / (1.0f + s);
  }
  return r;
}

Rgba sepia(const Rgba& c, float cr, float cb) {
  const float y = 0.299f * c[0] + 0.587f * c[1] + 0.114f * c[2];
  return Rgba{saturate(y + 1.402f * cr), saturate(y - 0.714f * cr - 0.344f * cb), saturate(y + 1.772f * cb), c[3]};
}

float shaftWeight(float strength, float logLum) {
  return 1.0f - strength * saturate(std::exp(logLum));
}

Rgba fakeBlur(const Rgba& picture, const Sampler& map, const Sampler& previous, float u, float v, const FakeBlur& f) {
  const Rgba m = map(u + f.scrollU, v + f.scrollV);
  const float tu = f.cx + (u - f.cx) * f.zoom + m[0] * f.sx;
  const float tv = f.cy + (v - f.cy) * f.zoom + m[1] * f.sy;
  const Rgba p = previous(tu, tv);
  // A zero weight leaves the picture unchanged.
  const float w = m[3] * f.blend;
  Rgba r{};
  for (int i = 0; i < 4; ++i) r[size_t(i)] = picture[size_t(i)] + (p[size_t(i)] - picture[size_t(i)]) * w;
  return r;
}

}  // namespace pfxref
