// The water's models on the headless device: the four water model tasks of
// the stages below 28 (copies of the two registered sets, placed at the
// screen centre, released with their sets) and the campaign's tiled water
// (the archive taken, the meshes, textures and shader pair built and let go,
// the frame's view test).
#include <gtest/gtest.h>

#include "framework/kyDraw.h"
#include "framework/kyRenderState.h"
#include "framework/kyScreenCopy.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/manager/scenery/gmWater.h"
#include "game/manager/scenery/gmWaterMesh.h"
#include "game/manager/scenery/gmMapFar.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmDrawExec.h"
#include "game/objects/gmModelSet.h"
#include "graphics/qxDevice.h"
#include "graphics/qxShaderSelect.h"
#include "platform/plDeviceEnums.h"
#include "tests/game/objects/gmStageTestFixture.h"
#include "tests/support/writers/common/kybWriter.h"
#include "tests/support/harness/screenCopyFixture.h"
#include "tests/support/writers/stages/waterArchiveWriter.h"

namespace gmtest {
namespace {

class WaterModelsTest : public StageDeviceTest {
 protected:
  void SetUp() override {
    StageDeviceTest::SetUp();
    renderThreadStop();  // the tests take each frame's list and draw it by hand
  }
  void TearDown() override {
    kyDrawHandlerSet(nullptr);
    gmWaterEnd();
    gmCameraTaskEnd();
    fullFrame();
    uitest::screenCopyFree(fullFrame);
    gmMapFarInit(&gmMapFarStage);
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
  // A camera that stays where it is put; with lens, its projection and a
  // view straight down -z at (x, y) in draw coordinates are made each frame.
  void stillCamera(int32_t index, float x, float y, bool lens = false) {
    ASSERT_NO_FATAL_FAILURE(camera(index, x, y));
    GM_CAMERA* c = gmCameraGet(index);
    c->flags |= kGmCamNoFollow;
    if (!lens) return;
    c->flags |= kGmCamProjections;
    c->fov = 8191;
    c->aspect = 16.0f / 9.0f;
    c->nearZ = 1.0f;
    c->farZ = 60000.0f;
    c->targetPoint = {x, y, 0.0f};
  }
  // The game side of a frame, its list taken for drawing; the model
  // commands of each key are then read by drawKey().
  static void recordFrame() {
    uitest::gameFrame();
    kyDrawListAcquire();
    uitest::renderPassReset();
  }
  // Runs one key of the frame on the device (its record cleared first) and
  // returns that key's model commands.
  std::vector<const GM_MODEL_CMD*> drawKey(uint32_t key) {
    gCmds.clear();
    plDeviceRecordClear(device);
    kyDrawHandlerSet([](const KY_DRAW_CMD* cmd, uint32_t a, uint32_t b) {
      if (cmd->handler != kGmCmdCamera && cmd->handler != kGmCmdCallback)
        gCmds.push_back(static_cast<const GM_MODEL_CMD*>(cmd->data));
      gmDrawDispatch(cmd, a, b);
    });
    kyDrawExecute(key, 0, 0);
    kyDrawHandlerSet(gmDrawDispatch);
    return gCmds;
  }
  static inline std::vector<const GM_MODEL_CMD*> gCmds;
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
  EXPECT_EQ(gmWater.screenCopy, 0);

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

TEST_F(WaterModelsTest, BelowStage28TheModelsDrawAtTheirKeysWithTheirBinds) {
  gmStageNo = 2;
  placeSets();
  gmWaterCreate();
  ASSERT_TRUE(until([] { return gmModelSetBuild() == 1; }));
  ASSERT_NO_FATAL_FAILURE(uitest::screenCopyMake(64, 32, fullFrame));
  ASSERT_NO_FATAL_FAILURE(stillCamera(0, 300, -50, true));
  gmWaterStart();
  gmWaterSetLevel(0, 100.0f);  // draw y -100, below the view's centre
  fullFrame();
  fullFrame();
  gmMapFarInit(&gmMapFarStage);
  recordFrame();
  // The render thread turns the copies when it takes the list, after the
  // game recorded it: the frame copies into, and reads, the copy current
  // when it is drawn.
  kyScreenCopySwap();
  ASSERT_EQ(gmWaterModel(2)->flags & 0x20u, 0u);
  // The volume is in view: the far scenery is told where to stop.
  EXPECT_EQ(gmMapFarStage.scissorOn, 1);
  EXPECT_EQ(gmMapFarStage.scissorRight, int32_t(gmObjSys.screenW));
  EXPECT_GT(gmMapFarStage.scissorBottom, int32_t(gmObjSys.screenH) / 2);
  EXPECT_LT(gmMapFarStage.scissorBottom, int32_t(gmObjSys.screenH));

  // Key 0: the first surface model over the ripple normal map.
  std::vector<const GM_MODEL_CMD*> c = drawKey(0);
  ASSERT_EQ(c.size(), 1u);
  EXPECT_NE(c[0]->ctx.drawCb, nullptr);
  // Key 9: the second surface model, then the screen so far copied.
  EXPECT_EQ(kyDrawHasCommand(9, -KY_EXEC_CALL), 1);
  c = drawKey(9);
  ASSERT_EQ(c.size(), 1u);
  EXPECT_NE(c[0]->ctx.drawCb, nullptr);
  EXPECT_EQ(gmWater.screenCopy, 1);
  const KY_RENDER_TARGET* copy = kyScreenCopyCurrent();
  // Key 4: the volume reads that copy in texture slot 1 with its constants.
  c = drawKey(4);
  ASSERT_EQ(c.size(), 1u);
  ASSERT_NE(c[0]->ctx.drawCb, nullptr);
  EXPECT_EQ(qxGetGlobalTexture(1)->texture, copy->texture[0]);
  const GM_CAMERA* cam = gmCameraGet(0);
  GM_WATER_CONSTS want;
  gmWaterSetShaderConsts(&want, reinterpret_cast<const QX_MATRIX*>(&cam->view), cam->eye.x);
  for (uint32_t r = 0; r < 4; ++r)
    for (uint32_t k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(qxGetUserUniform(r)[k], want.c[r][k]) << r << k;
  EXPECT_FLOAT_EQ(want.c[0][0], 0.02f);
  EXPECT_FLOAT_EQ(want.c[1][0], 1000.0f);
  // Key 32: the water body, plainly.
  c = drawKey(32);
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0]->ctx.drawCb, nullptr);

  // The camera far below the line: the volume is hidden, nothing copies the
  // screen and the far scenery draws whole.
  gmCameraTaskEnd();
  fullFrame();
  ASSERT_NO_FATAL_FAILURE(stillCamera(0, 300, -3000, true));
  fullFrame();
  gmMapFarInit(&gmMapFarStage);
  recordFrame();
  EXPECT_EQ(gmMapFarStage.scissorOn, 0);
  EXPECT_EQ(drawKey(4).size(), 0u);
  EXPECT_EQ(kyDrawHasCommand(9, -KY_EXEC_CALL), 0);
  EXPECT_EQ(gmWater.screenCopy, 0);
  EXPECT_EQ(drawKey(0).size(), 1u);

  gmWaterEnd();
  fullFrame();
  gmWaterQueueRelease();
  EXPECT_TRUE(until([] { return gmModelSetRelease() == 1; }));
}

TEST_F(WaterModelsTest, TheCampaignWaterDrawsTilesTheSurfaceQuadAndTheRestoreByKey) {
  gmStageNo = 30;
  archive(waterArchiveWrite());
  gmWaterAttachArchive();
  gmWaterCreate();
  ASSERT_TRUE(until([] { return gmWaterModelPoll() == 1; }));
  ASSERT_NO_FATAL_FAILURE(uitest::screenCopyMake(64, 32, fullFrame));
  ASSERT_NO_FATAL_FAILURE(camera(6, 0, -200));
  gmWaterStart();
  fullFrame();
  const float camY = gmCameraGet(6)->eye.y;
  gmWaterSetLevel(0, -camY + 20.0f);
  fullFrame();
  recordFrame();
  const GM_WATER_MESH& s = gmWaterMeshRec.step;
  ASSERT_EQ(s.visible, 1);
  ASSERT_EQ(s.covered, 0);
  const float t = 280.0f * s.scale;

  // Key 9: mesh 2 twice side by side at depth index 14, then the screen copy.
  EXPECT_EQ(kyDrawHasCommand(9, -KY_EXEC_CALL), 1);
  std::vector<const GM_MODEL_CMD*> c = drawKey(9);
  ASSERT_EQ(c.size(), 2u);
  EXPECT_NEAR(c[1]->matrix.m[12] - c[0]->matrix.m[12], t, 1e-3f);
  EXPECT_FLOAT_EQ(c[0]->matrix.m[14], gmDepthLayer(14));
  EXPECT_EQ(c[0]->object, gmWaterMeshRec.mesh[1].modelObj);
  // Key 4: the surface quad over the copy, then mesh 1 twice at index 11.
  c = drawKey(4);
  ASSERT_EQ(c.size(), 2u);
  EXPECT_FLOAT_EQ(c[0]->matrix.m[14], gmDepthLayer(11));
  EXPECT_EQ(c[0]->object, gmWaterMeshRec.mesh[0].modelObj);
  const PlDrawRecord* quad = nullptr;
  for (const PlDrawRecord& d : rec().draws)
    if (d.kind == PL_DRAW_PRIMITIVE_UP) quad = &d;
  ASSERT_NE(quad, nullptr);
  EXPECT_EQ(quad->primType, PL_PT_TRIANGLESTRIP);
  EXPECT_EQ(quad->primCount, 2u);
  EXPECT_EQ(quad->state.texture[0], plResourceHandle(kyScreenCopyCurrent()->texture[0]));
  EXPECT_EQ(quad->state.texture[1], plResourceHandle(gmWaterMeshRec.texture[0]));
  EXPECT_EQ(quad->state.texture[2], plResourceHandle(gmWaterMeshRec.texture[1]));
  EXPECT_EQ(quad->state.samplerState[0][PL_SAMP_ADDRESSU], uint32_t(PL_TADDRESS_CLAMP));
  EXPECT_EQ(quad->state.samplerState[1][PL_SAMP_ADDRESSU], uint32_t(PL_TADDRESS_WRAP));
  EXPECT_EQ(quad->state.samplerState[2][PL_SAMP_ADDRESSV], uint32_t(PL_TADDRESS_CLAMP));
  EXPECT_EQ(quad->state.samplerState[1][PL_SAMP_MIPFILTER], uint32_t(PL_TEXF_NONE));
  EXPECT_EQ(quad->state.renderState[PL_RS_CULLMODE], uint32_t(PL_CULL_NONE));
  EXPECT_EQ(quad->state.renderState[PL_RS_ZFUNC], uint32_t(PL_CMP_LESSEQUAL));
  EXPECT_EQ(quad->state.renderState[PL_RS_ZWRITEENABLE], 0u);
  EXPECT_EQ(quad->state.renderState[PL_RS_FOGENABLE], 0u);
  EXPECT_EQ(quad->state.renderState[PL_RS_ALPHABLENDENABLE], 0u);
  ASSERT_EQ(quad->vertices.size(), 4u);
  for (const PlDecodedVertex& v : quad->vertices) {
    EXPECT_FLOAT_EQ(v.position[2], 0.0125f);
    EXPECT_EQ(v.color, s.color);
  }
  // Key 8: the state put back for what follows.
  drawKey(8);
  PlDevice* d = device;
  uint32_t v = 0;
  plDeviceGetRenderState(d, PL_RS_CULLMODE, &v);
  EXPECT_EQ(v, uint32_t(PL_CULL_CCW));
  plDeviceGetRenderState(d, PL_RS_ZWRITEENABLE, &v);
  EXPECT_EQ(v, 1u);

  // The camera far below the line: the water covers the view, no tiles,
  // the quad alone.
  gmCameraTaskEnd();
  fullFrame();
  ASSERT_NO_FATAL_FAILURE(stillCamera(6, 0, -2000));
  fullFrame();
  recordFrame();
  EXPECT_EQ(s.covered, 1);
  EXPECT_EQ(drawKey(9).size(), 0u);
  EXPECT_EQ(drawKey(4).size(), 0u);
  EXPECT_EQ(kyDrawHasCommand(4, -KY_EXEC_CALL), 1);

  gmWaterEnd();
  fullFrame();
  gmWaterMeshRelease();
  ASSERT_TRUE(until([] { return gmWaterBuildPoll() == 1; }));
  gmWaterReleaseArchive();
}

TEST_F(WaterModelsTest, TheGimmickQuadDrawsAtKey9BlendedByBothAlphas) {
  gmStageNo = 2;
  gmWaterDrawQuad(10.0f, -20.0f, 30.0f, -5.0f);
  recordFrame();
  EXPECT_EQ(kyDrawHasCommand(9, -KY_EXEC_CALL), 1);
  drawKey(9);
  ASSERT_EQ(rec().draws.size(), 1u);
  const PlDrawRecord& d = rec().draws[0];
  EXPECT_EQ(d.primCount, 2u);
  EXPECT_EQ(d.state.renderState[PL_RS_ALPHABLENDENABLE], 1u);
  EXPECT_EQ(d.state.renderState[PL_RS_SRCBLEND], uint32_t(PL_BLEND_SRCALPHA));
  EXPECT_EQ(d.state.renderState[PL_RS_DESTBLEND], uint32_t(PL_BLEND_DESTALPHA));
  EXPECT_EQ(d.state.renderState[PL_RS_BLENDOP], uint32_t(PL_BLENDOP_ADD));
  ASSERT_EQ(d.vertices.size(), 4u);
  // The packed word 0xFFFFFF00 (red, green, blue, alpha): white, alpha 0.
  for (const PlDecodedVertex& v : d.vertices) EXPECT_EQ(v.color, 0x00FFFFFFu);
}

}  // namespace
}  // namespace gmtest
