/*
 * Drives the water line through its start, level, enable and pause calls and checks the level read
 * back after each frame. A request only stores what is wanted; the frame run after it moves
 * gmWaterLevel, so each level check follows a frame. The fixture starts water on stage 2, and a
 * case needing another stage has to end that water and run a frame before starting again. The last
 * cases check the quad, the shader constants and the shader code, which are built directly by a
 * call.
 */
#include <gtest/gtest.h>

#include "game/manager/gmSysStandIn.h"
#include "game/manager/gmWater.h"
#include "tests/game/objects/gmObjTestFixture.h"

namespace {

class WaterTest : public gmtest::ObjSysTest {
 protected:
  void SetUp() override {
    ObjSysTest::SetUp();
    gmStageNo = 2;
    gmWaterStart();
    ASSERT_NE(gmWater.surface, nullptr);
  }
  void TearDown() override {
    gmWaterEnd();
    frame();
    gmStageNo = 0;
    ObjSysTest::TearDown();
  }
};

TEST_F(WaterTest, OnlyWaterStagesHaveWater) {
  const struct {
    int stage;
    bool water;
  } cases[] = {{0, true}, {1, true}, {2, true}, {6, true}, {30, true}, {34, true},
               {3, false}, {4, false}, {28, false}, {18, false}, {40, false}};
  for (const auto& c : cases) EXPECT_EQ(gmWaterIsStage(c.stage), c.water ? 1 : 0) << c.stage;
  gmWaterEnd();
  frame();
  gmStageNo = 4;
  gmWaterStart();
  EXPECT_EQ(gmWaterLevel, kGmWaterNone);
  EXPECT_EQ(gmWater.surfaceTask, nullptr);
  // With no surface task running, the request has no effect: the level is still none after the
  // frame.
  gmWaterSetLevel(0, 100.0f);  // nothing to move
  frame();
  EXPECT_EQ(gmWaterLevel, kGmWaterNone);
  EXPECT_EQ(gmWaterLayerFlag(), 0);
}

TEST_F(WaterTest, StartsWithoutWaterAndBelow28WithTheDrawTask) {
  EXPECT_EQ(gmWaterLevel, kGmWaterNone);
  EXPECT_NE(gmWater.drawTask, nullptr);
  EXPECT_EQ(gmWaterLayerFlag(), 1);
  EXPECT_FLOAT_EQ(gmWater.surface->goal, 65535.0f);
}

TEST_F(WaterTest, ZeroFramesReachesTheGoalOnTheNextFrame) {
  gmWaterSetLevel(0, 300.0f);
  frame();
  EXPECT_EQ(gmWaterLevel, 300);
}

TEST_F(WaterTest, AMoveOverNFramesCoversTheRestEachFrame) {
  gmWaterSetLevel(0, 100.0f);
  frame();
  // An even move from 100 to 200 would be 10 a frame. The checks ask only that the level never
  // steps back and first reads 200 on frame 9, 10 or 11.
  gmWaterSetLevel(10, 200.0f);
  int last = gmWaterLevel, reachedAt = -1;
  for (int i = 1; i <= 12; ++i) {
    frame();
    EXPECT_GE(int(gmWaterLevel), last);
    last = gmWaterLevel;
    if (reachedAt < 0 && gmWaterLevel == 200) reachedAt = i;
  }
  EXPECT_GE(reachedAt, 9);
  EXPECT_LE(reachedAt, 11);
  EXPECT_EQ(gmWater.surface->frames, 0);
  gmWaterAddLevel(-50.0f);
  frame();
  EXPECT_EQ(gmWaterLevel, 150);
}

TEST_F(WaterTest, DisablingGivesNoWaterOnTheNextRunAndPausingHoldsTheLevel) {
  gmWaterSetLevel(0, 100.0f);
  frame();
  gmWaterSetEnabled(0);
  frame();
  EXPECT_EQ(gmWaterLevel, kGmWaterNone);
  // Disabling hides the level without losing it: 100 comes back with no new gmWaterSetLevel.
  gmWaterSetEnabled(1);
  frame();
  EXPECT_EQ(gmWaterLevel, 100);
  gmWaterSetLevel(0, 180.0f);
  // The request for 180 is made before the pause and survives it, taking effect on the first
  // unpaused frame.
  gmObjSys.sysFlags |= kGmSysPaused;
  frame();
  EXPECT_EQ(gmWaterLevel, 100);
  gmObjSys.sysFlags &= ~kGmSysPaused;
  frame();
  EXPECT_EQ(gmWaterLevel, 180);
}

TEST_F(WaterTest, TheGimmickQuadBlendsBySourceAndDestinationAlpha) {
  GM_WATER_QUAD q;
  gmWaterQuadBuild(&q, 10.0f, -20.0f, 30.0f, -5.0f, 7.0f);
  EXPECT_EQ(q.srcFactor, 770u);
  EXPECT_EQ(q.dstFactor, 772u);
  EXPECT_EQ(q.equation, 32774u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(q.color[i], 0xFFFFFF00u);
    EXPECT_FLOAT_EQ(q.v[i][2], 7.0f);
  }
  // Corner 0 takes the first x and corner 3 the second x and y; all four share the depth 7.
  EXPECT_FLOAT_EQ(q.v[0][0], 10.0f);
  EXPECT_FLOAT_EQ(q.v[3][0], 30.0f);
  EXPECT_FLOAT_EQ(q.v[3][1], -5.0f);
}

TEST_F(WaterTest, VolumeConstantsTakeTheBandInViewSpace) {
  gmWaterSetLevel(0, 120.0f);
  frame();
  QX_MATRIX view;
  qxMatrixTranslation(&view, 0.0f, 40.0f, 0.0f);
  GM_WATER_CONSTS k;
  gmWaterSetShaderConsts(&k, &view, 5.0f);
  EXPECT_FLOAT_EQ(k.c[0][0], 0.02f);
  EXPECT_FLOAT_EQ(k.c[1][0], 1000.0f);
  EXPECT_FLOAT_EQ(k.c[1][1], 1000.0f);
  // Levels grow downwards while view space has y up, so 120 becomes -120, and the view's shift of
  // 40 gives -80.
  EXPECT_FLOAT_EQ(k.c[1][2], -120.0f + 40.0f);  // no stage environment: offsets 0
  EXPECT_FLOAT_EQ(k.c[1][3], -120.0f + 40.0f);
}

TEST(WaterShader, TheSurfacePairAssembles) {
  const GM_WATER_SHADER_CODE code = gmWaterShaderCode();
  EXPECT_NE(code.vertexCode, nullptr);
  EXPECT_GT(code.vertexSize, 0u);
  EXPECT_NE(code.pixelCode, nullptr);
  EXPECT_GT(code.pixelSize, 0u);
}

}  // namespace
