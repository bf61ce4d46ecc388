// The screen capture on the OpenGL device on a private Xvfb server, checked
// by reading the kept target back: a hard white/black edge in the blur
// pass's first texture comes out as a short ramp (the blur) and flat regions stay flat.
// Skipped when no X server or no OpenGL 3.3 context can be had.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "framework/kyDevice.h"
#include "framework/kyDraw.h"
#include "framework/kyRender.h"
#include "framework/kyRenderImmediate.h"
#include "framework/kyRenderRequest.h"
#include "framework/kyRenderState.h"
#include "framework/kyRenderTarget.h"
#include "framework/kyScreen.h"
#include "framework/kyShaderRequest.h"
#include "framework/kyTask.h"
#include "graphics/qxDevice.h"
#include "graphics/qxPrim.h"
#include "graphics/qxRenderBackend.h"
#include "platform/plClock.h"
#include "platform/plDeviceGl.h"
#include "platform/plDeviceRecord.h"
#include "platform/plWindow.h"
#include "tests/support/harness/glFrameTest.h"
#include "tests/support/harness/sdlLeakSuppressions.h"
#include "tests/support/harness/uiDeviceHarness.h"
#include "ui/dmScreenCapture.h"

namespace {

constexpr int32_t kWidth = 1280, kHeight = 720;

class CaptureGl : public uitest::GlFrameTest {
 protected:
  void SetUp() override { glFrameStart("capture test", kWidth, kHeight, 8u << 20); }
  void TearDown() override {
    dmScreenCaptureDestroy();
    glFrameStop();
  }

  static void frame() {
    uitest::gameFrame();
    uitest::renderPassWithRequests();
  }
  template <typename F>
  static bool framesUntil(F done) {
    for (int i = 0; i < 12; ++i) {
      frame();
      if (done()) return true;
    }
    return false;
  }
  static std::vector<uint32_t> pixels(KY_RENDER_TARGET* t) {
    std::vector<uint32_t> px;
    uint32_t w = 0, h = 0;
    EXPECT_TRUE(plDeviceGlReadPixels(kyDevice(), t->surface[0], &px, &w, &h));
    EXPECT_EQ(w, uint32_t(kWidth));
    EXPECT_EQ(h, uint32_t(kHeight));
    return px;
  }
  static int green(uint32_t argb) { return int((argb >> 8) & 0xFF); }
};

TEST_F(CaptureGl, AHardEdgeComesBackBlurredIntoTheKeptTarget) {
  er::script::CRenderTexObject main;
  main.width = kWidth;
  main.height = kHeight;
  ASSERT_TRUE(main.Create());
  ASSERT_TRUE(framesUntil([&] { return main.IsReady(); }));

  dmScreenCapture* c = dmScreenCaptureGet();
  c->captureWidth = kWidth;
  c->captureHeight = kHeight;
  ASSERT_EQ(c->Init(), 1);
  c->SetActive(true);
  ASSERT_TRUE(framesUntil([&] { return c->IsReady(); }));
  ASSERT_NE(c->blur.shader.VertexShader(), nullptr);
  ASSERT_NE(c->blur.shader.PixelShader(), nullptr);

  // The quad pass is a 3D primitive, which needs the graphics library's
  // shader permutations on this device; the test puts the picture straight
  // into the blur pass's first texture instead and hides the quad.
  c->quad.flags |= kDmQuadHidden;
  kyRenderSetTarget(main.Target(), 0, nullptr, 1.0f, 0);  // the frame's main target
  for (int i = 0; i < 6; ++i) frame();
  ASSERT_EQ(c->blur.kept.load(), main.Target());

  // White on the left half, black on the right, in the texture the frame
  // step redirects to (already current: no clear).
  PlDevice* d = kyDevice();
  kyRenderSetTarget(c->blur.textures[0].Target(), 0, nullptr, 1.0f, 0);
  const PlRect left{0, 0, kWidth / 2, kHeight}, right{kWidth / 2, 0, kWidth, kHeight};
  plDeviceClear(d, 1, &left, PL_CLEAR_TARGET, 0xFFFFFFFFu, 1.0f, 0);
  plDeviceClear(d, 1, &right, PL_CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
  frame();
  const std::vector<uint32_t> px = pixels(main.Target());
  for (int y : {2, kHeight / 2, kHeight - 3}) {
    SCOPED_TRACE(y);
    const uint32_t* r = &px[size_t(y) * kWidth];
    const int edge = kWidth / 2;
    EXPECT_GE(green(r[4]), 250);         // flat white stays white
    EXPECT_LE(green(r[kWidth - 5]), 5);  // flat black stays black
    EXPECT_GE(green(r[edge - 8]), 250);
    EXPECT_LE(green(r[edge + 8]), 5);
    // Across the edge a falling ramp several pixels wide (the taps reach
    // 3.5 pixels out), its middle at the edge.
    int grey = 0, middle = -1;
    for (int x = edge - 8; x < edge + 8; ++x) {
      EXPECT_GE(green(r[x]), green(r[x + 1])) << x;
      if (green(r[x]) > 5 && green(r[x]) < 250) ++grey;
      if (middle < 0 && green(r[x]) < 128) middle = x;
    }
    EXPECT_GE(grey, 6);
    EXPECT_NEAR(middle, edge, 2);
  }

  c->Release();
  ASSERT_TRUE(framesUntil([&] { return c->IsReleased(); }));
  kyRenderSetTarget(nullptr, 0, nullptr, 1.0f, 0);
  main.Release();
  ASSERT_TRUE(framesUntil([&] { return main.IsReleased(); }));
}

}  // namespace
