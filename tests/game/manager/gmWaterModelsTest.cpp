// The water's models on the headless device: the four water model tasks of
// the stages below 28 (copies of the two registered sets, placed at the
// screen centre, released with their sets) and the campaign's tiled water
// (the archive taken, the meshes, textures and shader pair built and let go,
// the frame's view test).
#include <gtest/gtest.h>

#include "framework/kyRenderState.h"
#include "game/manager/gmDepth.h"
#include "game/manager/gmSysStandIn.h"
#include "game/manager/gmWater.h"
#include "game/manager/gmWaterMesh.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmModelSet.h"
#include "tests/game/objects/gmStageTestFixture.h"
#include "tests/support/kybWriter.h"
#include "tests/support/waterArchiveWriter.h"

namespace gmtest {
namespace {

class WaterModelsTest : public StageDeviceTest {
 protected:
  void TearDown() override {
    gmWaterEnd();
    gmCameraTaskEnd();
    fullFrame();
    gmStageArchives().waterModel = {};
    gmWaterMeshRec = GM_WATER_MESH_REC{};
    gmStageNo = 0;
    StageDeviceTest::TearDown();
  }
  // The two sets of the stages below 28 in their resource slots.
  void placeSets() {
    place(kGmWaterSurfaceSlot, stageModelArchive({0, 0, 0}));
    place(kGmWaterSurfaceSlot + 1, kybWrite({}));
    place(kGmWaterBodySlot, stageModelArchive({0}));
    place(kGmWaterBodySlot + 1, kybWrite({}));
  }
  void camera(int32_t index, float x, float y) {
    const GM_VEC3 start{x, y, 500};
    ASSERT_EQ(gmCameraCreate(4, &start, index, 0x4000), index);
  }
  // The campaign's water archive as the loader keeps it.
  void archive(const std::vector<uint8_t>& bytes) {
    blocks.push_back(std::make_unique<RegionBytes>(bytes));
    gmStageArchives().waterModel = {blocks.back()->data(), uint32_t(bytes.size())};
  }
};

TEST_F(WaterModelsTest, BelowStage28FourCopiesArePlacedAtTheScreenCentreAndLetGoWithTheirSets) {
  gmStageNo = 2;
  placeSets();
  gmWaterCreate();
  ASSERT_TRUE(until([] { return gmModelSetBuild() == 1; }));
  EXPECT_EQ(gmWaterModelPoll(), 1);  // the sets build through the registry
  ASSERT_NO_FATAL_FAILURE(camera(0, 300, -50));
  gmWaterStart();
  for (int i = 0; i < kGmWaterModels; ++i) ASSERT_NE(gmWaterModel(i), nullptr) << i;
  // Without water the models stay where they were made.
  fullFrame();
  EXPECT_EQ(gmWaterModel(0)->x, 0.0f);
  gmWaterSetLevel(0, 100.0f);
  fullFrame();
  fullFrame();
  const uint32_t keys[kGmWaterModels] = {0, 9, 4, 32};
  for (int i = 0; i < kGmWaterModels; ++i) {
    GM_WATER_MODEL_WORK* w = gmWaterModel(i);
    EXPECT_NE(w->model.flags & kGmModelBuilt, 0u) << i;
    EXPECT_EQ(w->model.drawKey, keys[i]) << i;
    EXPECT_FLOAT_EQ(w->y, 100.0f) << i;
    EXPECT_FLOAT_EQ(w->depth, gmDepthLayer(kGmWaterModelDepthLayer)) << i;
  }
  const KY_RENDER_STATE& rs = gmWaterModel(1)->model.renderState;
  EXPECT_NE(rs.overrides & KY_OVR_ALPHA, 0u);
  EXPECT_EQ(rs.alphaMode, KY_MODE_MULTIPLY);
  EXPECT_FLOAT_EQ(rs.alpha, 0.5f);
  EXPECT_EQ(gmWaterModel(0)->model.renderState.overrides & KY_OVR_ALPHA, 0u);
  // The placement is the projection's, with camera 0 and the screen size.
  const GM_CAMERA* cam = gmCameraGet(0);
  GM_WATER_PLACE want;
  gmWaterModelPlace(&want, reinterpret_cast<const QX_MATRIX*>(&cam->projection),
                    reinterpret_cast<const QX_MATRIX*>(&cam->view), 1.0f, gmDepthLayer(kGmWaterModelDepthLayer), 0,
                    gmObjSys.screenW, gmObjSys.screenH);
  EXPECT_FLOAT_EQ(gmWaterModel(0)->x, want.x);
  EXPECT_FLOAT_EQ(gmWaterModel(0)->model.renderState.texOffset[0].u, want.texOffset);

  gmWaterEnd();
  fullFrame();
  for (int i = 0; i < kGmWaterModels; ++i) EXPECT_EQ(gmWaterModel(i), nullptr) << i;
  gmWaterQueueRelease();
  EXPECT_EQ(gmModelSetKept(kGmWaterSurfaceSlot), nullptr);
  EXPECT_EQ(gmModelSetKept(kGmWaterBodySlot), nullptr);
  EXPECT_TRUE(until([] { return gmModelSetRelease() == 1; }));
}

TEST_F(WaterModelsTest, OnlyWaterStagesBelow28MakeTheModelTasks) {
  for (int32_t stage : {4, 30}) {
    gmStageNo = int16_t(stage);
    gmWaterStart();
    for (int i = 0; i < kGmWaterModels; ++i) EXPECT_EQ(gmWaterModel(i), nullptr) << stage;
    gmWaterEnd();
    fullFrame();
  }
}

TEST_F(WaterModelsTest, TheCampaignWaterBuildsDrawsInViewAndLetsEverythingGo) {
  gmStageNo = 30;
  archive(waterArchiveWrite());
  gmWaterAttachArchive();
  ASSERT_NE(gmWaterMeshRec.archive, nullptr);
  gmWaterCreate();
  ASSERT_TRUE(until([] { return gmWaterModelPoll() == 1; }));
  for (const GM_MODEL& m : gmWaterMeshRec.mesh) EXPECT_NE(m.flags & kGmModelBuilt, 0u);
  EXPECT_NE(gmWaterMeshRec.texture[0], nullptr);
  EXPECT_NE(gmWaterMeshRec.texture[1], nullptr);
  EXPECT_NE(gmWaterMeshRec.vs, nullptr);
  EXPECT_NE(gmWaterMeshRec.ps, nullptr);

  ASSERT_NO_FATAL_FAILURE(camera(6, 0, -200));
  gmWaterStart();
  fullFrame();
  // The line 20 below the camera (f: the line's height above the camera,
  // draw y up): in view, the scrolls move.
  const float camY = gmCameraGet(6)->eye.y;
  ASSERT_LT(camY, -20.0f);
  gmWaterSetLevel(0, -camY + 20.0f);
  fullFrame();
  fullFrame();
  ASSERT_EQ(gmCameraGet(6)->eye.y, camY);
  EXPECT_EQ(gmWaterMeshRec.step.visible, 1);
  EXPECT_EQ(gmWaterMeshRec.step.covered, 0);
  EXPECT_FLOAT_EQ(gmWaterMeshRec.step.f, -float(gmWaterLevel) - camY);
  EXPECT_NEAR(gmWaterMeshRec.step.f, -20.0f, 1.0f);
  EXPECT_GT(gmWaterMeshRec.step.scroll[0], 0.0f);
  // Far below the view: nothing drawn and no screen copy.
  gmWaterSetLevel(0, -camY + 4000.0f);
  fullFrame();
  EXPECT_EQ(gmWaterMeshRec.step.visible, 0);
  EXPECT_EQ(gmWater.screenCopy, nullptr);

  gmWaterEnd();
  fullFrame();
  gmWaterMeshRelease();
  ASSERT_TRUE(until([] { return gmWaterBuildPoll() == 1; }));
  for (const GM_MODEL& m : gmWaterMeshRec.mesh) EXPECT_EQ(m.modelObj, nullptr);
  gmWaterReleaseArchive();
  EXPECT_EQ(gmWaterMeshRec.archive, nullptr);
  expectNothingLeft();
}

TEST_F(WaterModelsTest, ADamagedOrShortWaterArchiveBuildsNothingAndDrawsNothing) {
  gmStageNo = 34;
  std::vector<uint8_t> bytes = waterArchiveWrite();
  bytes.resize(40);  // the entry table runs past the end
  archive(bytes);
  gmWaterAttachArchive();
  EXPECT_EQ(gmWaterMeshRec.archive, nullptr);
  gmWaterCreate();
  EXPECT_EQ(gmWaterModelPoll(), 1);
  // An archive without the meshes and textures: built with none of them.
  archive(waterArchiveWrite({.meshes = 0, .textures = false}));
  gmWaterAttachArchive();
  ASSERT_NE(gmWaterMeshRec.archive, nullptr);
  gmWaterCreate();
  ASSERT_TRUE(until([] { return gmWaterModelPoll() == 1; }));
  EXPECT_EQ(gmWaterMeshRec.texture[0], nullptr);
  ASSERT_NO_FATAL_FAILURE(camera(6, 0, -200));
  gmWaterStart();
  fullFrame();
  gmWaterSetLevel(0, -gmCameraGet(6)->eye.y + 20.0f);
  fullFrame();
  fullFrame();
  EXPECT_EQ(gmWaterMeshRec.step.visible, 1);  // stepped, with nothing to draw
  gmWaterMeshRelease();
  EXPECT_TRUE(until([] { return gmWaterBuildPoll() == 1; }));
}

}  // namespace
}  // namespace gmtest
