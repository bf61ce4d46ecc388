// Target switching on the headless device: scene restarts and clears only
// on a change, render targets and depth surface bound, target textures on
// sampler stages, and the target copy.
#include <gtest/gtest.h>

#include "framework/kyDevice.h"
#include "framework/kyDraw.h"
#include "framework/kyMalloc.h"
#include "framework/kyRender.h"
#include "framework/kyRenderImmediate.h"
#include "framework/kyRenderTarget.h"
#include "platform/plClock.h"
#include "platform/plDebug.h"
#include "platform/plDeviceRecord.h"
#include "platform/plRegion.h"

namespace {

class TargetSwitchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(plRegionInit());
    plClockSetManual(true);
    ASSERT_EQ(kyHeapInit(1 << 24), 1);
    plHeadlessConfigReset();
    kyRenderTargetRegistryClear();
    KY_DISPLAY_CONFIG cfg;
    ASSERT_EQ(kyDisplayInitConfig(cfg), 1);
    const PlFormat fmt[2] = {PL_FMT_A8R8G8B8, PL_FMT_A8R8G8B8};
    ASSERT_NE(kyRenderTargetSetup(&a, 256, 128, 2, fmt, PL_FMT_D24S8, 0x3), nullptr);
    ASSERT_NE(kyRenderTargetSetup(&b, 64, 32, 1, fmt, kKyNoDepth, 0x1), nullptr);
    kyRenderSetTarget(nullptr, 0, nullptr, 1.0f, 0);
    plDeviceRecordClear(kyDevice());
  }
  void TearDown() override {
    kyRenderEndScene();
    kyRenderSetTarget(nullptr, 0, nullptr, 1.0f, 0);
    kyRenderEndScene();
    kyRenderTargetDestroy(&a);
    kyRenderTargetDestroy(&b);
    kyDisplayTerm();
    kyRenderTargetRegistryClear();
    kyHeapTerm();
    plHeadlessConfigReset();
    plClockSetManual(false);
  }
  PlDeviceRecord& rec() { return plDeviceRecord(kyDevice()); }
  KY_RENDER_TARGET a{}, b{};
};

TEST_F(TargetSwitchTest, SwitchBindsSurfacesAndClearsOnlyOnAChange) {
  const KY_COLOR_BYTES red = {255, 0, 0, 128};
  EXPECT_EQ(kyRenderSetTarget(&a, PL_CLEAR_TARGET, &red, 1.0f, 0), nullptr);  // the default was current
  EXPECT_EQ(kyRenderGetTarget(), &a);
  EXPECT_EQ(rec().state.renderTarget[0], plResourceHandle(a.surface[0]));
  EXPECT_EQ(rec().state.renderTarget[1], plResourceHandle(a.surface[1]));
  EXPECT_EQ(rec().state.depthStencil, plResourceHandle(a.depth));
  ASSERT_EQ(rec().clears.size(), 1u);
  EXPECT_EQ(rec().clears[0].color, 0x80FF0000u);
  const uint32_t begun = rec().scenesBegun;

  // The same target again: no clear, no new scene.
  EXPECT_EQ(kyRenderSetTarget(&a, PL_CLEAR_TARGET, &red, 1.0f, 0), &a);
  EXPECT_EQ(rec().clears.size(), 1u);
  EXPECT_EQ(rec().scenesBegun, begun);

  // To a one-surface target: the second surface of the last one is unbound.
  EXPECT_EQ(kyRenderSetTarget(&b, 0, nullptr, 1.0f, 0), &a);
  EXPECT_EQ(rec().state.renderTarget[0], plResourceHandle(b.surface[0]));
  EXPECT_EQ(rec().state.renderTarget[1], 0u);
  EXPECT_EQ(rec().scenesEnded, rec().scenesBegun - 1);
  EXPECT_EQ(rec().clears.size(), 1u);  // flags 0: no clear
  EXPECT_EQ(kyRenderSetTarget(nullptr, 0, nullptr, 1.0f, 0), &b);
  EXPECT_EQ(kyRenderGetTarget(), nullptr);
}

TEST_F(TargetSwitchTest, TextureIndexOutsideTheSurfacesBindsDepthTexture) {
  struct Case {
    int index;
    PlTexture* want;
  } cases[] = {{0, a.texture[0]}, {1, a.texture[1]}, {-1, a.texture[4]}, {2, a.texture[4]}};
  for (const Case& c : cases) {
    kyRenderSetTexture(3, &a, c.index);
    EXPECT_EQ(rec().state.texture[3], plResourceHandle(c.want)) << c.index;
  }
}

TEST_F(TargetSwitchTest, CopyDrawsTheQuadAndReturnsToThePreviousTarget) {
  kyRenderSetTarget(&a, 0, nullptr, 1.0f, 0);
  plDeviceRecordClear(kyDevice());
  kyRenderClearColorSet({1, 2, 3, 4});
  kyRenderCopyTarget(&b, nullptr);
  EXPECT_EQ(kyRenderGetTarget(), &a);
  // One full clear of the destination with the default colour; the source's
  // colour is left alone when no colour is given.
  ASSERT_EQ(rec().clears.size(), 1u);
  EXPECT_EQ(rec().clears[0].flags, 7u);
  EXPECT_EQ(rec().clears[0].color, 0x04010203u);
  EXPECT_EQ(rec().clears[0].renderTarget, plResourceHandle(b.surface[0]));
  ASSERT_EQ(rec().draws.size(), 1u);
  const PlDrawRecord& d = rec().draws[0];
  EXPECT_EQ(d.primType, PL_PT_TRIANGLESTRIP);
  EXPECT_EQ(d.primCount, 2u);
  EXPECT_EQ(d.state.texture[0], plResourceHandle(a.texture[0]));
  EXPECT_EQ(d.state.renderTarget[0], plResourceHandle(b.surface[0]));
  EXPECT_EQ(d.state.renderState[PL_RS_ZENABLE], 0u);
  EXPECT_EQ(d.state.samplerState[0][PL_SAMP_ADDRESSU], PL_TADDRESS_CLAMP);
  ASSERT_EQ(d.vertices.size(), 4u);
  EXPECT_EQ(d.vertices[3].position[0], 63.5f);
  EXPECT_EQ(d.vertices[3].position[1], 31.5f);
}

// A device going away takes the render side's hold on it along: a target
// record rebuilt at the same address on the next device is bound afresh
// (not taken for the current one), and the copy shaders are made again on
// the new device instead of being kept from the old one.
TEST_F(TargetSwitchTest, DeviceTeardownForgetsTheCurrentTargetAndCopyShaders) {
  kyRenderSetTarget(&a, 0, nullptr, 1.0f, 0);
  ASSERT_EQ(kyBlitShadersCreate(), 1);
  kyRenderTargetDestroy(&a);
  kyRenderTargetDestroy(&b);
  kyDisplayTerm();
  EXPECT_EQ(kyRenderGetTarget(), nullptr);
  EXPECT_EQ(kyRenderSceneOpen(), 0);

  KY_DISPLAY_CONFIG cfg;
  ASSERT_EQ(kyDisplayInitConfig(cfg), 1);
  const PlFormat fmt[1] = {PL_FMT_A8R8G8B8};
  ASSERT_NE(kyRenderTargetSetup(&a, 32, 32, 1, fmt, kKyNoDepth, 0x1), nullptr);
  plDeviceRecordClear(kyDevice());
  EXPECT_EQ(kyRenderSetTarget(&a, 0, nullptr, 1.0f, 0), nullptr);
  EXPECT_EQ(rec().state.renderTarget[0], plResourceHandle(a.surface[0]));
  EXPECT_EQ(rec().scenesBegun, 1u);

  const uint32_t shaders = plDeviceLiveCount(kyDevice(), PL_RTYPE_VERTEXSHADER);
  ASSERT_EQ(kyBlitShadersCreate(), 1);
  EXPECT_EQ(plDeviceLiveCount(kyDevice(), PL_RTYPE_VERTEXSHADER), shaders + 1);
}

}  // namespace
