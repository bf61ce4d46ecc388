/*
 * Checks the stage water from its level down to the numbers its drawing uses. The fixture starts
 * the water on a water stage; a test then sets a goal level, runs a frame so that the surface
 * carries the goal into gmWaterLevel, and reads back that global or what is worked out from it.
 * Level and camera use opposite signs for y: game y grows downward, draw y upward, so level 100 is
 * draw y -100. The mesh and shader tests need no running water: they call the functions directly,
 * the mesh ones on a local GM_WATER_MESH.
 */
#include <gtest/gtest.h>

#include "game/manager/base/gmGameGlobals.h"
#include "game/manager/scenery/gmWater.h"
#include "tests/game/objects/gmObjTestFixture.h"

namespace {

// Starts each test on stage 2 with the water running but no level set. gmStageNo has to be set
// before gmWaterStart, which decides by it whether there is water at all. The frame after
// gmWaterEnd lets the ended tasks go before the object system is torn down. If the assertion in
// SetUp fails, the test body is skipped but TearDown still runs.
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
  // The fixture's stage 2 water has to be ended, and a frame run, before stage 4 starts; otherwise
  // the checks below would see the old surface task.
  gmWaterEnd();
  frame();
  gmStageNo = 4;
  gmWaterStart();
  EXPECT_EQ(gmWaterLevel, kGmWaterNone);
  EXPECT_EQ(gmWater.surfaceTask, nullptr);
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

// Setting a level only stores a goal. Even with 0 frames the level changes when the next frame
// runs, so tests call frame() before they read it.
TEST_F(WaterTest, ZeroFramesReachesTheGoalOnTheNextFrame) {
  gmWaterSetLevel(0, 300.0f);
  frame();
  EXPECT_EQ(gmWaterLevel, 300);
}

// From 100 to 200 in 10 frames is about 10 a frame. The level is read as a whole number, so
// arrival may fall a frame either side of the tenth; the loop runs to 12 to see past it.
TEST_F(WaterTest, AMoveOverNFramesCoversTheRestEachFrame) {
  gmWaterSetLevel(0, 100.0f);
  frame();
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
  // The frame count has run down to 0, so the added offset applies in one frame: 200 - 50 = 150.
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
  // No level is set again here: the goal of 100 outlives the disabled time and comes back by
  // itself.
  gmWaterSetEnabled(1);
  frame();
  EXPECT_EQ(gmWaterLevel, 100);
  // The goal given just before the pause is kept, not lost: the level stays at 100 while paused
  // and goes to 180 on the first frame after.
  gmWaterSetLevel(0, 180.0f);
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
  // The three numbers stand for source alpha, destination alpha and add, the blend the device test
  // reads back when this quad is drawn.
  EXPECT_EQ(q.srcFactor, 770u);
  EXPECT_EQ(q.dstFactor, 772u);
  EXPECT_EQ(q.equation, 32774u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(q.color[i], 0xFFFFFF00u);
    EXPECT_FLOAT_EQ(q.v[i][2], 7.0f);
  }
  // Vertices 0 and 3 are opposite corners: the first takes the first x, the last takes the second
  // x and y.
  EXPECT_FLOAT_EQ(q.v[0][0], 10.0f);
  EXPECT_FLOAT_EQ(q.v[3][0], 30.0f);
  EXPECT_FLOAT_EQ(q.v[3][1], -5.0f);
}

// The view only moves y by 40, so neither the x passed in nor the depth affects the result: level
// 120 is draw y -120, which is -80 in view space. With both offsets 0 the two ends of the band
// coincide.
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

#include "game/manager/scenery/gmWaterMesh.h"

namespace {

TEST(WaterMesh, OutOfViewCoveredAndTheScrolls) {
  GM_WATER_MESH m;
  gmWaterMeshInit(&m);
  EXPECT_EQ(m.color, 0xFFA5FFBFu);
  // h = 215: out of view below -107 - 32 = -139.
  EXPECT_EQ(gmWaterMeshStep(&m, 1.0f, 0.0f, 0.0f, 215, 140), 0);  // f = -140
  EXPECT_EQ(m.visible, 0);
  EXPECT_EQ(gmWaterMeshStep(&m, 1.0f, 0.0f, 0.0f, 215, 139), 1);  // f = -139
  EXPECT_EQ(m.covered, 0);
  // Far above the camera: f held at 0.8 h and the view covered.
  EXPECT_EQ(gmWaterMeshStep(&m, 1.0f, 0.0f, -400.0f, 215, 100), 1);
  EXPECT_FLOAT_EQ(m.f, 0.8f * 215.0f);
  EXPECT_EQ(m.covered, 1);
  EXPECT_FLOAT_EQ(m.scroll[0], 0.002f);  // two frames in view
  EXPECT_NEAR(m.scroll[1], 1.0f - 0.002f, 1e-6f);  // frac of a negative value
  EXPECT_FLOAT_EQ(m.frame[0], 2.0f);
  // A paused frame (step 0) moves nothing.
  const float u = m.scroll[0];
  gmWaterMeshStep(&m, 0.0f, 0.0f, -400.0f, 215, 100);
  EXPECT_FLOAT_EQ(m.scroll[0], u);
  EXPECT_FLOAT_EQ(gmWaterFrac(-0.25f), 0.75f);
  EXPECT_FLOAT_EQ(gmWaterFrac(-1.75f), 0.25f);
  EXPECT_FLOAT_EQ(gmWaterFrac(2.5f), 0.5f);
}

TEST(WaterMesh, TilesSnapshotAndSurfaceCorners) {
  float x[2];
  gmWaterTiles(700.0f, 0.5f, x);  // t = 140: floor(5 - 0.5) = 4
  EXPECT_FLOAT_EQ(x[0], 560.0f);
  EXPECT_FLOAT_EQ(x[1], 700.0f);
  // The division must round down, not toward zero: floor(-10 / 280 - 0.5) = -1 gives -280, where
  // truncation would give 0. The second tile lies one tile width to the right.
  gmWaterTiles(-10.0f, 1.0f, x);
  EXPECT_FLOAT_EQ(x[0], -280.0f);
  EXPECT_FLOAT_EQ(x[1], 0.0f);

  GM_WATER_MESH m;
  gmWaterMeshInit(&m);
  m.frame[1] = 7.0f;
  m.f = 12.0f;
  m.roll = 0x100;
  GM_WATER_SNAPSHOT s;
  gmWaterSnapshot(&m, &s);
  EXPECT_FLOAT_EQ(s.frame[1], 7.0f);
  EXPECT_FLOAT_EQ(s.f, 12.0f);
  EXPECT_EQ(s.roll, 0x100u);
  EXPECT_EQ(s.color, m.color);

  float c[4][2];
  // The corners are in strip order: top left, top right, then bottom left. The 0.5 lifts the top
  // edge 180 above the screen's centre line, and the sides are 1472 long.
  gmWaterSurfaceCorners(c, 1280.0f, 720.0f, 0.5f, 0);
  EXPECT_FLOAT_EQ(c[0][0], 640.0f - 736.0f);
  EXPECT_FLOAT_EQ(c[1][0], 640.0f + 736.0f);
  EXPECT_FLOAT_EQ(c[0][1], 360.0f - 180.0f);
  EXPECT_FLOAT_EQ(c[2][1], 360.0f - 180.0f + 1472.0f);
  // A quarter roll turns the top edge upright about the centre.
  gmWaterSurfaceCorners(c, 1280.0f, 720.0f, 0.0f, 0x4000);
  EXPECT_NEAR(c[0][0], 640.0f, 1e-2f);
  EXPECT_NEAR(c[0][1], 360.0f + 736.0f, 1e-2f);
}

}  // namespace

#include "game/manager/scenery/gmMapFar.h"

namespace {

TEST_F(WaterTest, WaterModelsSitAtTheScreenCentreAndTheVolumeCutsTheFarScenery) {
  gmWaterSetLevel(0, 100.0f);
  frame();
  QX_MATRIX proj, view;
  qxMatrixPerspective(&proj, QX_ANGLE(0x2000), 16.0f / 9.0f, 1.0f, 5000.0f);
  qxMatrixTranslation(&view, -300.0f, 50.0f, -500.0f);  // camera at (300, -50, 500) in draw coordinates
  // Placing the volume writes the scissor into gmMapFarStage as a side effect, so the record is
  // reset before each case that reads it.
  gmMapFarInit(&gmMapFarStage);
  GM_WATER_PLACE p;
  // Width is 1280 x 0.5 = 640, and x is the camera's 300 less half of that, -20. The texture
  // offset follows x, at ten repeats per width: -0.3125.
  gmWaterModelPlace(&p, &proj, &view, 0.5f, 0.0f, 0, 1280, 720);
  EXPECT_FLOAT_EQ(p.width, 640.0f);
  EXPECT_NEAR(p.x, 300.0f - 320.0f, 1e-2f);
  EXPECT_FLOAT_EQ(p.y, 100.0f);
  EXPECT_NEAR(p.texOffset, -20.0f / 640.0f * 10.0f, 1e-4f);
  // The volume: the line (game y 100, draw y -100) lies below the camera's
  // centre (draw y -50), inside the screen: the far scenery is cut there.
  gmWaterModelPlace(&p, &proj, &view, 0.5f, 0.0f, 1, 1280, 720);
  EXPECT_EQ(p.hidden, 0);
  EXPECT_FLOAT_EQ(p.top, 100.0f);
  EXPECT_GT(p.bottom, p.top);  // down to the screen's bottom edge
  EXPECT_GT(p.screenY, 0.5f);
  EXPECT_LT(p.screenY, 1.0f);
  EXPECT_EQ(gmMapFarStage.scissorOn, 1);
  EXPECT_EQ(gmMapFarStage.scissorBottom, int32_t(p.screenY * 720.0f));
  EXPECT_EQ(gmMapFarStage.scissorRight, 1280);
  // A line far above the view: hidden, nothing asked.
  gmMapFarInit(&gmMapFarStage);
  gmWaterSetLevel(0, 0.0f);
  frame();
  qxMatrixTranslation(&view, -300.0f, 2000.0f, -500.0f);  // camera far below the line
  gmWaterModelPlace(&p, &proj, &view, 0.5f, 0.0f, 1, 1280, 720);
  EXPECT_EQ(p.hidden, 1);
  EXPECT_EQ(gmMapFarStage.scissorOn, 0);
}

}  // namespace

#include <memory>

#include "game/manager/base/gmDepth.h"
#include "game/objects/gmResTable.h"
#include "game/objects/gmStageLoad.h"
#include "tests/support/writers/common/regionBytes.h"
#include "tests/support/writers/stages/stageFixture.h"

namespace {

// The stage environment's water block, copied as the water starts: the
// band's offsets as signed 16-bit values (the high half of their words not
// read), c3 from the floats at 508..516 and c2 from 520..528; the band's ends
// in view space at the depth of depth-layer index 10.
TEST_F(WaterTest, VolumeConstantsFromTheStageEnvironmentsWaterBlock) {
  StageEnvDesc d;
  stageEnvSetWord(d, 2, 500, 0x1234FFF6u);  // -10
  stageEnvSetWord(d, 2, 504, 0xABCD0028u);  // 40
  const float c3[3] = {0.25f, 0.5f, 0.75f}, c2[3] = {1.5f, 2.5f, 3.5f};
  for (uint32_t k = 0; k < 3; ++k) {
    stageEnvSetFloat(d, 2, 508 + 4 * k, c3[k]);
    stageEnvSetFloat(d, 2, 520 + 4 * k, c2[k]);
  }
  RegionBytes env(stageEnvWrite(d));
  gmStageArchives().stageEnv = {env.data(), env.size()};
  const int32_t savedStage = gmResStage;
  gmResStage = 2;
  // The block is copied when the water starts, so the water from SetUp has to be ended and started
  // again after the archive and gmResStage are in place.
  gmWaterEnd();
  frame();
  gmWaterStart();
  ASSERT_NE(gmWater.surface, nullptr);
  gmWaterSetLevel(0, 120.0f);
  frame();

  // A view turned about x, so the depth counts in view-space y.
  QX_MATRIX turn, move, view;
  qxMatrixRotationX(&turn, QX_ANGLE(0x0800));
  qxMatrixTranslation(&move, -30.0f, 40.0f, -500.0f);
  qxMatrixMultiply(&view, &move, &turn);
  GM_WATER_CONSTS k;
  gmWaterSetShaderConsts(&k, &view, 30.0f);
  const float depth = gmDepthLayer(10);
  // The ends are level plus offset, negated for draw y: 120 - 10 gives -110 in component 2, and
  // 120 + 40 gives -160 in component 3.
  for (const auto& c : {std::pair{2, -(120.0f - 10.0f)}, std::pair{3, -(120.0f + 40.0f)}}) {
    const QX_VECTOR p{30.0f, c.second, depth};
    QX_VECTOR v;
    qxVecTransform(&v, &view, &p);
    EXPECT_FLOAT_EQ(k.c[1][c.first], v.y) << c.first;
  }
  EXPECT_NE(k.c[1][2], k.c[1][3]);
  for (int i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(k.c[3][i], c3[i]) << i;
    EXPECT_FLOAT_EQ(k.c[2][i], c2[i]) << i;
  }
  EXPECT_FLOAT_EQ(k.c[2][3], 0.0f);
  EXPECT_FLOAT_EQ(k.c[3][3], 0.0f);
  gmResStage = savedStage;
  // The archive entry points into the local env, so it is cleared before env goes out of scope.
  gmStageArchives().stageEnv = {};
}

}  // namespace
