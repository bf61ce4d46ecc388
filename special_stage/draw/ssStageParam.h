// The look of the seven special stages: one constant row of 173 design
// values per stage (ring goal, fog, shadow, post effect and speed blur, six
// light sets, player shading, course sampling, distance ramps and tints),
// stored as integers and converted where they are read; and the routines
// that read it: the speed blur, the distance ramps and the tint's colour
// blend.
#pragma once
#include <cstdint>

#include "special_stage/base/ssMode.h"

// Ints of a row (the units of each are given where they are read).
enum : int32_t {
  kSsParamRowInts = 173,
  kSsParamRingGoal = 0,
  kSsParamFogStart = 1,  // x 100
  kSsParamFogEnd = 2,
  kSsParamShadowColour = 3,   // 3 to 5, / 255
  kSsParamShadowBounds = 6,   // 6 to 9: left, right, bottom, top
  kSsParamShadowNear = 10,    // x 10
  kSsParamShadowFar = 11,     // x 10
  kSsParamShadowDistance = 12,
  kSsParamPfxModeA = 13,
  kSsParamPfxValues12 = 14,  // 14, 15: / 100
  kSsParamPfxModeB = 16,
  kSsParamPfxValues34 = 17,  // 17, 18: / 100
  kSsParamBlurThreshold = 19,  // / 100
  kSsParamBlurRampStart = 20,
  kSsParamBlurRampEnd = 21,
  kSsParamBlurWeight = 22,
  kSsParamBlurStrength = 23,
  kSsParamLightSet1 = 24,
  kSsParamLightSet2 = 43,
  kSsParamShadingFloor = 62,  // / 100
  kSsParamLightSet3 = 63,
  kSsParamLightSet4 = 82,
  kSsParamCourseLight1 = 101,  // hundredths
  kSsParamCourseLight2 = 102,
  kSsParamSectionsAround = 103,
  kSsParamLightSet5 = 104,
  kSsParamLightSet6 = 123,
  kSsParamShadingColours = 142,  // 142 to 150, / 255
  kSsParamSamplerOn = 151,
  kSsParamSampler1 = 152,  // 152 to 154: filter values 0 to 3
  kSsParamSamplerFlag = 155,
  kSsParamSamplerBias = 156,  // tenths
  kSsParamRampRange = 157,       // x 10
  kSsParamRamp1 = 158,           // strength / 10, start and end x 10
  kSsParamRamp2 = 161,
  kSsParamTints = 164,  // 164 to 172, / 255
  kSsParamLightSetInts = 19,
};
static_assert(kSsParamRowInts == 173);

// One stage's row.
struct SS_STAGE_PARAM {
  int32_t v[kSsParamRowInts];
};
// Stage index order. Stage index 0 and every value shared by all stages are
// the design's; the light sets and player shading of indexes 1 to 6 and the
// tints of 1 and 3 to 6 repeat index 0's.
extern const SS_STAGE_PARAM ssStageParams[kSsStageCount];

// The row of ssStageIndex (index 0's for an index outside 0..6).
const int32_t* ssStageParamRow();

// The zoom blur for a speed factor x, handed to the post-effect pass:
// off up to the threshold, on without zoom up to the ramp start, then the
// scale ramps to 1 + strength at the ramp end.
struct SS_ZOOM_BLUR;
void ssSpeedBlurCompute(const int32_t* row, float x, SS_ZOOM_BLUR* out);
void ssSpeedBlurSet(float x);

// Two fall-offs of the distance between two points: when it is below the
// row's range, out1 and out2 get the two strengths times their ramps (1
// before the start, falling to 0 at the end) and the answer is 1; else they
// are left and the answer is 0.
int ssDistanceRamps(const float* a, const float* b, float* out1, float* out2);

// Blends c1 and c2 (RGBA) in luma and chroma: t x c1 + (1 - t) x c2, each
// channel clamped to [0, 1].
void ssColourBlendYCbCr(const float* c1, const float* c2, float t, float* out);
