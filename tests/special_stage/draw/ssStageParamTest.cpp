// The stage parameter rows and what reads them: the light sets turned into
// light environments, their blend and their draw commands, the speed blur,
// the distance ramps and the tint's colour blend; the speed effect and the
// light recorder.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "framework/kyDraw.h"
#include "framework/kyEffect.h"
#include "framework/kyEffectParticle.h"
#include "graphics/qxLight.h"
#include "special_stage/draw/ssDraw.h"
#include "special_stage/draw/ssDrawExec.h"
#include "special_stage/draw/ssEffect.h"
#include "special_stage/draw/ssGfx.h"
#include "special_stage/draw/ssLightEnv.h"
#include "special_stage/course/ssMapSeams.h"
#include "special_stage/base/ssMode.h"
#include "special_stage/draw/ssSpeedEffect.h"
#include "special_stage/draw/ssStageParam.h"
#include "tests/special_stage/ssDrawCapture.h"
#include "tests/special_stage/ssTestFixture.h"
#include "tests/support/writers/special_stage/ssHudKitWriter.h"

namespace {

TEST(SsStageParam, RowsGiveTheRingGoalsAndTheSharedValues) {
  const int32_t goals[kSsStageCount] = {50, 100, 100, 150, 100, 150, 120};
  for (int32_t i = 0; i < kSsStageCount; ++i) {
    const int32_t* row = ssStageParams[i].v;
    EXPECT_EQ(row[kSsParamRingGoal], goals[i]) << i;
    EXPECT_EQ(row[kSsParamShadowDistance], i == 6 ? 25 : 250) << i;
    EXPECT_EQ(row[kSsParamPfxModeB], i <= 3 ? 1 : 0) << i;
    EXPECT_EQ(row[101], i == 2 ? 50 : 40) << i;
    EXPECT_EQ(row[kSsParamBlurStrength], -3);
    EXPECT_EQ(row[kSsParamTints], i == 2 ? 255 : 20) << i;
  }
  // Stage index 0's third light set: ambient 130, 140, 145; light 2 at 40 degrees.
  const int32_t* set3 = ssStageParams[0].v + kSsParamLightSet3;
  EXPECT_EQ(set3[1], 140);
  EXPECT_EQ(set3[11 + 4], 40);
  ssStageIndex = 9;
  EXPECT_EQ(ssStageParamRow(), ssStageParams[0].v);
  ssStageIndex = 3;
  EXPECT_EQ(ssStageParamRow()[kSsParamRingGoal], 150);
  ssStageIndex = 0;
}

// A light straight down the course (angle X -90), world flag 0 or 1.
void lightOf(ss::CLight* out, int32_t world, QX_ANGLE roll) {
  const int32_t ints[8] = {255, 128, 0, 50, -90, 0, world, 0};
  QX_MATRIX frame;
  qxMatrixIdentity(&frame);
  ssLightSetFromParams(out, ints, &frame, roll);
}

TEST(SsLightEnv, AWorldLightKeepsItsDirectionWhenTheCourseRolls) {
  ss::CLight still, rolled;
  lightOf(&still, 1, 0);
  lightOf(&rolled, 1, 0x4000);
  EXPECT_NEAR(rolled.direction.x, still.direction.x, 1e-6f);
  EXPECT_NEAR(rolled.direction.y, still.direction.y, 1e-6f);
  EXPECT_NEAR(still.direction.y, -1.0f, 1e-4f);
  EXPECT_FLOAT_EQ(still.intensity, 0.5f);
  EXPECT_FLOAT_EQ(still.colour.g, 128.0f / 255.0f);
  // Flag 0 turns with the frame and the roll: a quarter turn about Z.
  lightOf(&still, 0, 0);
  lightOf(&rolled, 0, 0x4000);
  EXPECT_NEAR(still.direction.y, -1.0f, 1e-4f);
  EXPECT_NEAR(rolled.direction.x, 1.0f, 1e-4f);
  EXPECT_NEAR(rolled.direction.y, 0.0f, 1e-4f);
}

TEST(SsLightEnv, BlendingAtOneHalfTakesFlagsAndMatrixFromTheLast) {
  ss::CLightEnv first, last, out;
  first.light[0].on = 1;
  last.light[0].on = 0;
  qxMatrixTranslation(&last.matrix, 1, 2, 3);
  first.ambient = {0, 0, 0, 1};
  last.ambient = {1, 0.5f, 0, 1};
  first.light[1].direction = {1, 0, 0};
  last.light[1].direction = {-1, 0, 0};  // they cancel
  first.light[0].direction = {1, 0, 0};
  last.light[0].direction = {0, 1, 0};
  ssLightEnvBlend(&out, &first, &last, 0.5f);
  EXPECT_EQ(out.light[0].on, 0);
  EXPECT_FLOAT_EQ(out.matrix.m[13], 2.0f);
  EXPECT_FLOAT_EQ(out.ambient.g, 0.25f);
  EXPECT_FLOAT_EQ(out.light[1].direction.x, -1.0f);
  EXPECT_NEAR(out.light[0].direction.x, std::sqrt(0.5f), 1e-6f);
  // Just below one half the first's.
  ssLightEnvBlend(&out, &first, &last, 0.49f);
  EXPECT_EQ(out.light[0].on, 1);
  EXPECT_FLOAT_EQ(out.matrix.m[13], 0.0f);
}

TEST(SsSpeedBlur, OffAtTheThresholdAndFullAtTheRampEnd) {
  static std::vector<SS_ZOOM_BLUR> set;
  set.clear();
  SS_GFX_PASSES passes{};
  passes.zoomBlurSet = [](const SS_ZOOM_BLUR& b) { set.push_back(b); };
  ssGfxPassesSet(passes);
  ssStageIndex = 0;
  for (float x : {0.25f, 0.5f, 0.75f, 1.0f, 2.0f}) ssSpeedBlurSet(x);
  ssGfxPassesSet({});
  ASSERT_EQ(set.size(), 5u);
  EXPECT_EQ(set[0].on, 0);
  EXPECT_EQ(set[0].idle, 1);
  EXPECT_EQ(set[1].on, 1);
  EXPECT_EQ(set[1].idle, 1);
  EXPECT_FLOAT_EQ(set[1].scale, 1.0f);
  EXPECT_EQ(set[2].idle, 0);
  EXPECT_FLOAT_EQ(set[2].scale, 0.985f);
  EXPECT_FLOAT_EQ(set[3].scale, 0.97f);
  EXPECT_FLOAT_EQ(set[4].scale, 0.97f);
  for (const SS_ZOOM_BLUR& b : set) {
    EXPECT_FLOAT_EQ(b.weight, 0.8f);
    EXPECT_FLOAT_EQ(b.centreX, 0.5f);
    EXPECT_FLOAT_EQ(b.offsetX, 0.0f);
  }
}

TEST(SsDistanceRamps, FullAtOnePointNothingBeyondTheRange) {
  ssStageIndex = 0;
  const float a[3] = {1, 2, 3}, far[3] = {1, 2, 3 + 1000.0f}, mid[3] = {1, 2, 3 + 250.0f};
  float r1 = -1, r2 = -1;
  EXPECT_EQ(ssDistanceRamps(a, a, &r1, &r2), 1);
  EXPECT_FLOAT_EQ(r1, 0.0f);  // strength 0 in every row
  EXPECT_FLOAT_EQ(r2, 10.0f);
  EXPECT_EQ(ssDistanceRamps(a, mid, &r1, &r2), 1);
  EXPECT_FLOAT_EQ(r2, 7.5f);
  r1 = r2 = -1;
  EXPECT_EQ(ssDistanceRamps(a, far, &r1, &r2), 0);
  EXPECT_EQ(r2, -1.0f);
}

TEST(SsColourBlend, LumaAndChromaBlendReturnsTheColoursAtTheEnds) {
  const float red[4] = {1, 0, 0, 1}, sky[4] = {0.2f, 0.6f, 0.9f, 0.0f};
  float out[4];
  ssColourBlendYCbCr(red, sky, 1.0f, out);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(out[i], red[i], 2e-3f) << i;
  ssColourBlendYCbCr(red, sky, 0.0f, out);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(out[i], sky[i], 2e-3f) << i;
  ssColourBlendYCbCr(red, sky, 0.5f, out);
  EXPECT_FLOAT_EQ(out[3], 0.5f);
  for (int i = 0; i < 3; ++i) {
    EXPECT_GE(out[i], 0.0f);
    EXPECT_LE(out[i], 1.0f);
  }
  // Pure blue against pure red overshoots and is clamped.
  const float blue[4] = {0, 0, 1, 2};
  ssColourBlendYCbCr(blue, red, 0.5f, out);
  EXPECT_EQ(out[3], 1.0f);
  for (int i = 0; i < 3; ++i) EXPECT_GE(out[i], 0.0f);
}

// --- through the build list ---

class SsDrawing : public sstest::SsFrame {
 protected:
  void SetUp() override {
    SsFrame::SetUp();
    kyEffectParticleKindsInstall();
  }
  void TearDown() override {
    SsFrame::TearDown();
    kyEffectReset();
  }
  bool buildWithEffects(const std::set<int32_t>& missing = {}) {
    SsKitOptions options;
    options.members[kSsFileEffect] = ssEffectFileMembers(missing);
    ssKitWrite(cwd.path(), 0, 1, options);
    return build();
  }
};

TEST_F(SsDrawing, TheBuildInstallsTheHooksAndTheSpeedEffectAndTheTakeDownRemovesThem) {
  ASSERT_TRUE(buildWithEffects());
  EXPECT_EQ(kyDrawHandler(), ssDrawDispatch);
  EXPECT_EQ(kyDrawSortedHandler(), ssDrawDispatchSorted);
  ASSERT_NE(ssSpeedEffectInst, nullptr);
  ASSERT_NE(ssMapSeams.stageParams, nullptr);
  EXPECT_EQ(ssMapSeams.stageParams()[kSsParamRingGoal], 50);
  ss::CLightEnv env;
  env.light[1].intensity = 0.25f;
  ss::CLightEnv* copy = ssMapSeams.lightEnvCopy(&env);
  EXPECT_EQ(*ssMapSeams.lightIntensity(copy, 1), 0.25f);
  ssMapSeams.lightEnvFree(copy);
  ssReadyRelease();
  ASSERT_TRUE(frameUntil([] { return ssReadyReleaseInst == nullptr; }));
  EXPECT_EQ(kyDrawHandler(), nullptr);
  EXPECT_EQ(kyDrawSortedHandler(), nullptr);
  EXPECT_EQ(ssSpeedEffectInst, nullptr);
}

TEST_F(SsDrawing, TheSpeedEffectGrowsAtOneHalfFromItsTwoEntries) {
  ASSERT_TRUE(buildWithEffects());
  SS_SPEED_EFFECT* e = ssSpeedEffectInst;
  ssSpeedEffectUpdate(e, 0.2f, 0, 0);
  EXPECT_EQ(e->instance, nullptr);
  ssSpeedEffectUpdate(e, 0.3f, 0, 0);
  ASSERT_NE(e->instance, nullptr);
  EXPECT_EQ(e->large, 0);
  ssSpeedEffectUpdate(e, 0.3f, 0, 0);
  kyEffectCollect();
  EXPECT_EQ(kyEffectPoolStats().instances, 1);
  // Crossing one half: the small one is released and a large one made.
  ssSpeedEffectUpdate(e, 0.5f, 0, 0);
  ASSERT_NE(e->instance, nullptr);
  EXPECT_EQ(e->large, 1);
  kyEffectCollect();
  EXPECT_EQ(kyEffectPoolStats().instances, 1);
  ssSpeedEffectUpdate(e, 0.1f, 0, 0);
  EXPECT_EQ(e->instance, nullptr);
  kyEffectCollect();
  EXPECT_EQ(kyEffectPoolStats().instances, 0);
}

TEST_F(SsDrawing, EachSizeComesFromItsOwnEntry) {
  ASSERT_TRUE(buildWithEffects({kSsSpeedEffectLarge}));
  SS_SPEED_EFFECT* e = ssSpeedEffectInst;
  ssSpeedEffectUpdate(e, 0.3f, 0, 0);
  EXPECT_NE(e->instance, nullptr);
  ssSpeedEffectUpdate(e, 0.9f, 0, 0);
  EXPECT_EQ(e->instance, nullptr);
  EXPECT_EQ(e->large, 1);
}

TEST_F(SsDrawing, TheSwayReturnsByAtMostOneUnitAFrameAndTheDrawUsesTheKeyCounter) {
  ASSERT_TRUE(buildWithEffects());
  SS_SPEED_EFFECT* e = ssSpeedEffectInst;
  // A bend of 1820 units (10 degrees) upward: target (0, 3, 0).
  for (int i = 0; i < 10; ++i) ssSpeedEffectUpdate(e, 0.3f, 0, 1820);
  EXPECT_NEAR(e->offset[1], 1820.0f / 182.0f * 0.3f, 1e-4f);
  const float start = e->offset[1];
  ssSpeedEffectUpdate(e, 0.3f, 0, 0);
  EXPECT_NEAR(e->offset[1], start - 1.0f, 1e-5f);
  ssSpeedEffectUpdate(e, 0.3f, 0, 0);
  ssSpeedEffectUpdate(e, 0.3f, 0, 0);
  EXPECT_FLOAT_EQ(e->offset[1], 0.0f);

  ssEffectKeyReset();
  (void)ssEffectKeyNext();
  ssSpeedEffectDraw(e);
  const auto cameras = sstest::recordsOf<SS_DRAW_CAMERA>(sstest::recordedOn(kSsEffectKeyFirst + 1), kSsDrawCamera);
  ASSERT_EQ(cameras.size(), 1u);
  EXPECT_EQ(cameras[0]->fov, 5461);
  EXPECT_FLOAT_EQ(cameras[0]->farZ, 10000.0f);
}

TEST(SsDrawRecord, LightIndexesOutsideTheKindsRecordNothing) {
  struct Case {
    int32_t index;
    int32_t kind;  // 0: nothing recorded
  };
  ASSERT_EQ(kyMatrixStacksInit(), 1);
  ASSERT_EQ(kyDrawMemInit(0x10000, 0x10000, 0x10000), 1);
  kyDrawRingReset();
  QX_LIGHT l{};
  for (const Case& c : {Case{0, 1}, Case{1, 2}, Case{2, 0}, Case{7, 8}, Case{31, 32}, Case{5, 0}}) {
    ssDrawPushLight(c.index, 9, 1, &l);
    const auto lights = sstest::recordsOf<SS_DRAW_LIGHT>(sstest::recordedOn(9), kSsDrawLightLoad);
    ASSERT_EQ(lights.size(), c.kind ? 1u : 0u) << c.index;
    if (c.kind) {
      EXPECT_EQ(lights[0]->kind, c.kind);
      EXPECT_EQ(lights[0]->slot, 1);
    }
  }
  kyDrawMemTerm();
  kyMatrixStacksTerm();
}

TEST(SsDrawRecord, AnEnvironmentRecordsItsLightsBetweenResetAndPublish) {
  ASSERT_EQ(kyMatrixStacksInit(), 1);
  ASSERT_EQ(kyDrawMemInit(0x10000, 0x10000, 0x10000), 1);
  kyDrawRingReset();
  ss::CLightEnv env;
  env.light[1].on = 0;
  ssLightEnvPush(4, &env);
  std::vector<int32_t> kinds;
  for (const auto& r : sstest::recordedOn(4)) kinds.push_back(r.handler);
  EXPECT_EQ(kinds, (std::vector<int32_t>{kSsDrawLightsReset, kSsDrawLightView, kSsDrawAmbient, kSsDrawLightLoad,
                                         kSsDrawLightSwitch, kSsDrawLightSwitch, kSsDrawLightsPublish}));
  kyDrawMemTerm();
  kyMatrixStacksTerm();
}

}  // namespace
