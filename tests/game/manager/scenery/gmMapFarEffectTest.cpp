// The far scenery's background effect on the recording device: the
// parameters from a heat-haze record, the capture and draw callbacks with
// their device states, and the shared effect models of the heat-haze archive.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "framework/kyDraw.h"
#include "framework/kyRenderImmediate.h"
#include "framework/kyShaderRequest.h"
#include "game/manager/effects/gmBgEffect.h"
#include "game/manager/scenery/gmMapFar.h"
#include "game/manager/scenery/gmMapFarEffect.h"
#include "game/objects/gmDrawExec.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmStageLoad.h"
#include "tests/game/objects/gmStageTestFixture.h"
#include "tests/support/writers/common/kybWriter.h"
#include "tests/support/writers/graphics/modelWriter.h"
#include "tests/support/writers/stages/stageFixture.h"
#include "tests/support/harness/uiDeviceHarness.h"

namespace {

// The stage's effect through the far scenery's calls, on the recording
// device with the stage's keys run in order.
class BgEffectStageTest : public uitest::DeviceHarness {
 protected:
  void SetUp() override {
    DeviceHarness::SetUp();
    if (HasFatalFailure()) return;
    kyShaderRequestsInstall();
    gmDrawHandlersInstall();
    kyScreen.renderWidth = kyScreen.displayWidth = 320.0f;
    kyScreen.renderHeight = kyScreen.displayHeight = 180.0f;
    gmMapFarInit(&far);
    far.effectOn = 1;
    haze = GM_BG_HEAT_HAZE{3, 2.0f, 0.5f, {0.25f, 0.0f, 0.5f, 0.125f}, {90.0f, -45.0f}, 4.0f, {}, {}};
    gmObjSys.sysFlags = 0;
  }
  void TearDown() override {
    gmMapFarEffectReleaseStart();
    for (int i = 0; i < 4 && !gmMapFarEffectReleasePoll(); ++i) frame();
    EXPECT_EQ(gmMapFarEffectReleasePoll(), 1);
    gmMapFarEffectDestroy();
    gmObjSys.sysFlags = 0;
    DeviceHarness::TearDown();
  }
  void frame() {
    uitest::gameFrame();
    kyDrawListAcquire();
    uitest::renderPassReset();
    for (uint32_t key : {2u, 39u, 40u, 43u}) {
      if (key == 40u) observed = kyRenderGetTarget();
      kyDrawExecute(key, 0, 0);
    }
    kyRenderRequestsRun();
  }
  void build() {
    gmMapFarEffectBuild(&far);
    ASSERT_NE(gmBgEffect, nullptr);
    for (int i = 0; i < 4 && !gmMapFarEffectBuilt(); ++i) frame();
    ASSERT_EQ(gmMapFarEffectBuilt(), 1);
    ASSERT_EQ(gmBgEffect->ready, 1);
  }
  GM_MAPFAR far{};
  GM_BG_HEAT_HAZE haze{};
  const KY_RENDER_TARGET* observed = nullptr;
};

TEST_F(BgEffectStageTest, WithoutAHeatHazeRecordTheEffectStaysOff) {
  build();
  gmMapFarEffectSetup(&far);
  EXPECT_EQ(gmBgEffect->params.on, 0);
  gmMapFarEffectUpdate(&far);
  plDeviceRecordClear(device);
  frame();
  EXPECT_TRUE(rec().draws.empty());
  EXPECT_EQ(observed, nullptr);  // the far scenery draws to the screen
}

TEST_F(BgEffectStageTest, TheRecordSetsItUpAndEachFrameCapturesAndDrawsTheMesh) {
  build();
  far.effectSwitch = 1;
  far.effectParams = &haze;
  far.camera.pos[0] = 500.0f;
  gmMapFarEffectSetup(&far);
  const GM_BG_EFFECT_PARAMS& p = gmBgEffect->params;
  EXPECT_EQ(p.on, 1);
  EXPECT_EQ(p.texIndex, 3);
  EXPECT_EQ(p.angle[0], 16383);
  EXPECT_EQ(p.angle[1], -8191);
  EXPECT_EQ(p.colourKind, 1);
  EXPECT_EQ(p.meshKind, 0);
  EXPECT_EQ(p.flags & kGmBgBandColours, kGmBgBandColours);
  EXPECT_FLOAT_EQ(p.bandA[0], 0.0f);
  EXPECT_FLOAT_EQ(p.bandB[0], 1.0f);

  gmMapFarEffectUpdate(&far);
  EXPECT_FLOAT_EQ(p.scroll[0], 0.25f);
  EXPECT_FLOAT_EQ(p.offsetX, 0.5f);
  plDeviceRecordClear(device);
  frame();
  // Keys 39 to 43 draw into the capture, cleared to opaque black; key 2
  // draws the mesh (one strip of the 1 x 1 grid) with the effect's states.
  EXPECT_EQ(observed, &gmBgEffect->capture);
  EXPECT_EQ(kyRenderGetTarget(), nullptr);
  bool cleared = false;
  for (const PlClearRecord& c : rec().clears) cleared = cleared || (c.flags == 7u && c.color == 0xFF000000u);
  EXPECT_TRUE(cleared);
  ASSERT_EQ(rec().draws.size(), 1u);
  const PlDrawRecord& d = rec().draws[0];
  EXPECT_EQ(d.primType, PL_PT_TRIANGLESTRIP);
  EXPECT_EQ(d.primCount, 2u);
  EXPECT_EQ(d.state.renderState[PL_RS_CULLMODE], uint32_t(PL_CULL_CW));
  EXPECT_EQ(d.state.renderState[PL_RS_ZENABLE], 0u);
  EXPECT_EQ(d.state.renderState[PL_RS_ALPHABLENDENABLE], 0u);
  EXPECT_EQ(d.state.samplerState[0][PL_SAMP_ADDRESSU], uint32_t(PL_TADDRESS_CLAMP));
  EXPECT_EQ(d.state.samplerState[1][PL_SAMP_ADDRESSU], uint32_t(PL_TADDRESS_WRAP));
  EXPECT_NE(d.state.texture[0], 0u);
  // The first vertex: the unit square's corner in clip space, half a pixel in.
  const float w = float(kyDefaultTarget.width), h = float(kyDefaultTarget.height);
  EXPECT_NEAR(d.vertices[0].position[0], 2.0f * -0.5f / w - 1.0f, 1e-5);
  EXPECT_NEAR(d.vertices[0].position[1], -(2.0f * -0.5f / h - 1.0f), 1e-5);
  // Constants: the first transform turned a quarter, moved by
  // the scroll and the camera offset; c32 the strengths x depth scale / 100.
  float c2[4] = {}, c32[4] = {};
  for (const PlConstantRegister& r : d.vsConstants) {
    if (r.index == 2) std::copy(r.value, r.value + 4, c2);
    if (r.index == 32) std::copy(r.value, r.value + 4, c32);
  }
  EXPECT_NEAR(c2[0], 0.0f, 1e-3);
  EXPECT_NEAR(c2[1], -1.0f, 1e-3);
  EXPECT_NEAR(c2[2], 0.25f + 0.5f, 1e-5);
  // No distortion texture was given: the picture is not moved.
  EXPECT_EQ(c32[0], 0.0f);
  EXPECT_EQ(c32[1], 0.0f);
  GM_BG_DRAW draw{};
  draw.strengthX = 2.0f;
  draw.strengthY = 0.5f;
  draw.depthScale = 4.0f;
  float constants[5][4];
  gmBgEffectConstants(draw, 1.0f, constants);
  EXPECT_NEAR(constants[4][0], 2.0f * 4.0f * 0.01f, 1e-6);
  EXPECT_NEAR(constants[4][1], 0.5f * 4.0f * 0.01f, 1e-6);
  // Afterwards depth test and writes are on again.
  EXPECT_EQ(rec().state.renderState[PL_RS_ZENABLE], 1u);
  EXPECT_EQ(rec().state.renderState[PL_RS_ZWRITEENABLE], 1u);

  gmObjSys.sysFlags |= kGmSysPaused;  // paused: the scroll stands
  gmMapFarEffectUpdate(&far);
  EXPECT_FLOAT_EQ(p.scroll[0], 0.25f);
  frame();
}

// The effect's textures: the heat-haze archive of slot 2284 gives the two
// shared effect models (their files through slots 2285 and 2286); the first
// one's texture list is the effect's, and the release takes it away and
// leaves nothing on the device.
class BgEffectTexturesTest : public gmtest::StageDeviceTest {
 protected:
  void SetUp() override {
    StageDeviceTest::SetUp();
    if (HasFatalFailure()) return;
    renderThreadStop();  // the tests take each frame's list and draw it by hand
    gmDrawHandlersInstall();
    kyScreen.renderWidth = kyScreen.displayWidth = 320.0f;
    kyScreen.renderHeight = kyScreen.displayHeight = 180.0f;
    gmObjSys.sysFlags = 0;
    gmMapFarInit(&far);
    gmMapFarSetup(nullptr, &far, 10, &gmMapFarParamTable[gmMapFarZoneKind(10)]);
    haze = GM_BG_HEAT_HAZE{1, 2.0f, 0.5f, {0.25f, 0.0f, 0.5f, 0.125f}, {90.0f, -45.0f}, 4.0f, {}, {}};
  }
  void TearDown() override {
    if (far.active) {
      gmMapFarReleaseModels(&far);
      for (int i = 0; i < 8 && !gmMapFarReleasePoll(&far); ++i) drawFrame();
      EXPECT_EQ(gmMapFarReleasePoll(&far), 1);
      gmMapFarRelease(&far);
    }
    StageDeviceTest::TearDown();
  }
  // A frame whose render pass runs the effect's keys.
  void drawFrame() {
    uitest::gameFrame();
    kyDrawListAcquire();
    uitest::renderPassReset();
    for (uint32_t key : {2u, 39u, 40u, 43u}) kyDrawExecute(key, 0, 0);
    kyRenderRequestsRun();
  }
  bool built() {
    for (int i = 0; i < 8 && !gmMapFarIsBuilt(&far); ++i) drawFrame();
    return gmMapFarIsBuilt(&far) != 0;
  }
  // The distortion texture and c32 of the frame's mesh draw.
  void drawnDistortion(uint64_t* texture, float* strengthX) {
    gmMapFarEffectUpdate(&far);
    plDeviceRecordClear(device);
    drawFrame();
    *texture = 0;
    *strengthX = -1.0f;
    ASSERT_EQ(rec().draws.size(), 1u);
    *texture = rec().draws[0].state.texture[1];
    for (const PlConstantRegister& r : rec().draws[0].vsConstants)
      if (r.index == 32) *strengthX = r.value[0];
  }
  GM_MAPFAR far{};
  GM_BG_HEAT_HAZE haze{};
};

TEST_F(BgEffectTexturesTest, TheFirstSharedModelsListDistortsAndTheReleaseTakesItAway) {
  const uint32_t textures = plDeviceLiveCount(device, PL_RTYPE_TEXTURE);
  place(kGmResSlotHeatHaze, stageHeatHazeArchive());
  gmMapFarBuild(&far);
  // The files are taken through slots 2285 and 2286 while the models build.
  EXPECT_NE(gmResSlot(kGmBgEffectModelSlot)->data, nullptr);
  EXPECT_NE(gmResSlot(kGmBgEffectModelSlot + 1)->data, nullptr);
  EXPECT_EQ(gmMapFarIsBuilt(&far), 0);
  ASSERT_TRUE(built());
  const GM_MODEL* first = gmMapFarEffectModel(0);
  const GM_MODEL* second = gmMapFarEffectModel(1);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first->flags & kGmModelBuilt, 0u);
  EXPECT_NE(second->flags & kGmModelBuilt, 0u);
  ASSERT_NE(first->texList, nullptr);
  EXPECT_EQ(first->texList->count, 2);
  EXPECT_EQ(gmBgEffect->texList, first->texList);
  EXPECT_EQ(second->texList, nullptr);
  EXPECT_EQ(plDeviceLiveCount(device, PL_RTYPE_TEXTURE), textures + 2 + 1);  // and the capture
  EXPECT_EQ(gmResSlot(kGmBgEffectModelSlot)->data, nullptr);  // given back once built

  // The record's texture index picks the distortion texture; an index past
  // the list draws the capture back unmoved.
  far.effectSwitch = 1;
  far.effectParams = &haze;
  gmMapFarEffectSetup(&far);
  uint64_t texture = 0;
  float strength = 0.0f;
  ASSERT_NO_FATAL_FAILURE(drawnDistortion(&texture, &strength));
  EXPECT_NE(texture, 0u);
  EXPECT_NEAR(strength, 2.0f * 4.0f * 0.01f, 1e-6);
  haze.texIndex = 2;
  gmMapFarEffectSetup(&far);
  ASSERT_NO_FATAL_FAILURE(drawnDistortion(&texture, &strength));
  EXPECT_EQ(texture, 0u);
  EXPECT_EQ(strength, 0.0f);

  gmMapFarReleaseModels(&far);
  EXPECT_EQ(gmBgEffect->texList, nullptr);
  for (int i = 0; i < 8 && !gmMapFarReleasePoll(&far); ++i) drawFrame();
  EXPECT_EQ(gmMapFarReleasePoll(&far), 1);
  EXPECT_EQ(gmMapFarEffectModel(0), nullptr);
  gmMapFarRelease(&far);
  EXPECT_EQ(plDeviceLiveCount(device, PL_RTYPE_TEXTURE), textures);
}

TEST_F(BgEffectTexturesTest, AnArchiveWithoutASecondModelOrTexturesHoldsNothingUp) {
  const std::vector<uint8_t> archives[] = {
      kybWrite({.members = {{.name = "HAZE0.QZ", .data = modelWrite(modelSampleDesc())}}}),
      kybWrite({.members = {{.name = "X", .data = {1, 2, 3, 4}}}}),
  };
  for (const std::vector<uint8_t>& bytes : archives) {
    SCOPED_TRACE(bytes.size());
    *gmResSlot(kGmResSlotHeatHaze) = GM_RES_SLOT{};
    place(kGmResSlotHeatHaze, bytes);
    gmMapFarInit(&far);
    gmMapFarSetup(nullptr, &far, 10, &gmMapFarParamTable[gmMapFarZoneKind(10)]);
    gmMapFarBuild(&far);
    ASSERT_TRUE(built());
    gmMapFarReleaseModels(&far);
    for (int i = 0; i < 8 && !gmMapFarReleasePoll(&far); ++i) drawFrame();
    EXPECT_EQ(gmMapFarReleasePoll(&far), 1);
    gmMapFarRelease(&far);
  }
  *gmResSlot(kGmResSlotHeatHaze) = GM_RES_SLOT{};
}

}  // namespace
