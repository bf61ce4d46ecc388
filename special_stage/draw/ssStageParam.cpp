/*
 * Builds the constant parameter rows of the stages and holds the routines that turn their integers
 * into working values. A row is filled by makeRow and reached through ssStageParamRow, which the
 * speed blur and the distance ramps use to find the current stage's numbers. The colour blend
 * takes all its input from its arguments and reads no row.
 */
#include "special_stage/draw/ssStageParam.h"

#include <cmath>

#include "special_stage/draw/ssGfx.h"
#include "special_stage/base/ssMode.h"

namespace {

struct StageLight {
  int32_t r, g, b, angleX, angleY;
};
struct StageLightSet {
  int32_t ambient[3];
  StageLight light[2];
};

// Stand-in: every stage takes stage 0's light sets and shading, and all but
// stage 2 stage 0's tints.
// Stage index 0's six light sets (intensity 100, world flag 0).
constexpr StageLightSet kLightSets[6] = {
    {{70, 70, 70}, {{235, 245, 255, -110, 0}, {235, 245, 255, -35, 0}}},
    {{70, 70, 70}, {{210, 170, 100, 10, 60}, {210, 170, 100, 10, -60}}},
    {{130, 140, 145}, {{255, 255, 255, -135, 0}, {120, 140, 150, 40, 0}}},
    {{180, 180, 180}, {{170, 170, 170, -135, 0}, {120, 120, 120, 20, 0}}},
    {{130, 130, 130}, {{255, 255, 255, -50, -60}, {170, 170, 170, 30, 20}}},
    {{100, 100, 100}, {{200, 190, 170, 10, 60}, {200, 190, 170, 10, -60}}},
};
// The sets are not contiguous in a row: slot 62 lies between sets 2 and 3, and slots 101 to 103
// between sets 4 and 5.
constexpr int32_t kLightSetAt[6] = {kSsParamLightSet1, kSsParamLightSet2, kSsParamLightSet3,
                                    kSsParamLightSet4, kSsParamLightSet5, kSsParamLightSet6};

using Row = SS_STAGE_PARAM;

// The stage indexes the local arrays directly, so it must lie in 0 to 6. The assignments together
// cover all 173 slots; a slot added without one would read 0.
constexpr Row makeRow(int32_t stage) {
  constexpr int32_t kRingGoal[kSsStageCount] = {50, 100, 100, 150, 100, 150, 120};
  constexpr int32_t kPfx17[kSsStageCount] = {85, 85, 87, 90, 90, 88, 90};
  constexpr int32_t kPfx18[kSsStageCount] = {25, 30, 30, 30, 25, 30, 30};
  Row r{};
  int32_t* v = r.v;
  v[kSsParamRingGoal] = kRingGoal[stage];
  v[kSsParamFogStart] = 20;
  v[kSsParamFogEnd] = 30;
  for (int32_t i = 0; i < 3; ++i) v[kSsParamShadowColour + i] = 102;
  v[6] = -256, v[7] = 256, v[8] = -256, v[9] = 256;
  v[kSsParamShadowNear] = 1;
  v[kSsParamShadowFar] = 300;
  v[kSsParamShadowDistance] = stage == 6 ? 25 : 250;
  v[kSsParamPfxModeA] = 0;
  v[14] = 25, v[15] = 90;
  v[kSsParamPfxModeB] = stage <= 3 ? 1 : 0;
  v[17] = kPfx17[stage];
  v[18] = kPfx18[stage];
  // Slots 19 to 23 are the speed blur in hundredths: threshold 0.25, ramp from 0.5 to 1.0, weight
  // 0.8 and strength -0.03, which brings the scale down to 0.97.
  v[19] = 25, v[20] = 50, v[21] = 100, v[22] = 80, v[23] = -3;
  for (int32_t s = 0; s < 6; ++s) {
    int32_t* set = v + kLightSetAt[s];
    for (int32_t c = 0; c < 3; ++c) set[c] = kLightSets[s].ambient[c];
    for (int32_t l = 0; l < 2; ++l) {
      // A set is 3 ambient ints and two lights of 8, so the second light starts at 11 and ends at
      // 18, the last of the set's 19 ints.
      int32_t* light = set + 3 + 8 * l;
      const StageLight& src = kLightSets[s].light[l];
      light[0] = src.r, light[1] = src.g, light[2] = src.b;
      light[3] = 100;
      light[4] = src.angleX, light[5] = src.angleY;
      light[6] = 0, light[7] = 0;
    }
  }
  v[kSsParamShadingFloor] = 50;
  v[101] = v[102] = stage == 2 ? 50 : 40;
  v[kSsParamSectionsAround] = 3;
  constexpr int32_t kShading[9] = {100, 70, 170, 70, 60, 50, 70, 65, 50};
  for (int32_t i = 0; i < 9; ++i) v[kSsParamShadingColours + i] = kShading[i];
  constexpr int32_t kSampling[6] = {1, 2, 2, 2, 1, -5};
  for (int32_t i = 0; i < 6; ++i) v[151 + i] = kSampling[i];
  // Range first, then strength, start and end of each ramp. The first strength is 0, so out1 is 0
  // in range; the second gives 10 x (1 - d / 1000), or 7.5 at distance 250.
  constexpr int32_t kRamps[7] = {100, 0, 0, 100, 100, 0, 100};
  for (int32_t i = 0; i < 7; ++i) v[kSsParamRampRange + i] = kRamps[i];
  constexpr int32_t kTint0[9] = {20, 210, 250, 170, 210, 255, 50, 190, 255};
  constexpr int32_t kTint2[9] = {255, 0, 0, 255, 255, 230, 255, 50, 100};
  for (int32_t i = 0; i < 9; ++i) v[kSsParamTints + i] = stage == 2 ? kTint2[i] : kTint0[i];
  return r;
}

// The two early returns leave only distances strictly between start and end, so the division is
// never by zero, even when both are equal.
float ramp(float d, float start, float end) {
  if (d <= start) return 1.0f;
  if (d >= end) return 0.0f;
  return 1.0f - (d - start) / (end - start);
}

float clamp01(float v) {
  return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

}  // namespace

const SS_STAGE_PARAM ssStageParams[kSsStageCount] = {makeRow(0), makeRow(1), makeRow(2), makeRow(3),
                                                    makeRow(4), makeRow(5), makeRow(6)};

const int32_t* ssStageParamRow() {
  const int32_t i = ssStageIndex >= 0 && ssStageIndex < kSsStageCount ? ssStageIndex : 0;
  return ssStageParams[i].v;
}

void ssSpeedBlurCompute(const int32_t* row, float x, SS_ZOOM_BLUR* out) {
  const float threshold = float(row[kSsParamBlurThreshold]) / 100.0f;
  const float start = float(row[kSsParamBlurRampStart]) / 100.0f;
  const float end = float(row[kSsParamBlurRampEnd]) / 100.0f;
  const float strength = float(row[kSsParamBlurStrength]) / 100.0f;
  *out = SS_ZOOM_BLUR{};
  out->weight = float(row[kSsParamBlurWeight]) / 100.0f;
  out->centreX = out->centreY = 0.5f;
  out->scale = 1.0f;
  if (x <= threshold) {
    out->on = 0;
    out->idle = 1;
  } else if (x <= start) {
    out->on = 1;
    out->idle = 1;
  } else if (x < end) {
    out->on = 1;
    out->idle = 0;
    // Here x lies strictly between start and end, so the divisor is positive. With strength -0.03
    // and a ramp from 0.5 to 1.0, x = 0.75 gives a scale of 0.985.
    out->scale = 1.0f + strength * (x - start) / (end - start);
  } else {
    out->on = 1;
    out->idle = 0;
    out->scale = 1.0f + strength;
  }
}

void ssSpeedBlurSet(float x) {
  SS_ZOOM_BLUR blur;
  ssSpeedBlurCompute(ssStageParamRow(), x, &blur);
  // Without a registered setter the computed blur is dropped.
  if (const auto set = ssGfxPasses().zoomBlurSet) set(blur);
}

int ssDistanceRamps(const float* a, const float* b, float* out1, float* out2) {
  const int32_t* row = ssStageParamRow();
  const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
  const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
  // Written as a negated test so that a NaN distance also answers 0 and leaves both outputs
  // untouched.
  if (!(d < float(row[kSsParamRampRange]) * 10.0f)) return 0;
  const int32_t* r1 = row + kSsParamRamp1;
  const int32_t* r2 = row + kSsParamRamp2;
  *out1 = float(r1[0]) / 10.0f * ramp(d, float(r1[1]) * 10.0f, float(r1[2]) * 10.0f);
  *out2 = float(r2[0]) / 10.0f * ramp(d, float(r2[1]) * 10.0f, float(r2[2]) * 10.0f);
  return 1;
}

void ssColourBlendYCbCr(const float* c1, const float* c2, float t, float* out) {
  float ycc[2][3];
  const float* c[2] = {c1, c2};
  // Both colours are converted with the Rec. 709 weights before out is first written, and alpha is
  // read in the last statement, so out may be the same array as c1 or c2.
  for (int32_t i = 0; i < 2; ++i) {
    const float r = c[i][0], g = c[i][1], b = c[i][2];
    ycc[i][0] = 0.2126f * r + 0.7152f * g + 0.0722f * b;
    ycc[i][1] = -0.1145f * r - 0.3854f * g + 0.5f * b;
    ycc[i][2] = 0.5f * r - 0.4542f * g - 0.0458f * b;
  }
  float m[3];
  for (int32_t k = 0; k < 3; ++k) m[k] = t * ycc[0][k] + (1.0f - t) * ycc[1][k];
  // Converting back can leave the 0 to 1 range even when both inputs are inside it, hence the
  // clamps.
  out[0] = clamp01(m[0] + 1.5748f * m[2]);
  out[1] = clamp01(m[0] - 0.1873f * m[1] - 0.4681f * m[2]);
  out[2] = clamp01(m[0] + 1.8556f * m[1]);
  out[3] = clamp01(t * c1[3] + (1.0f - t) * c2[3]);
}
