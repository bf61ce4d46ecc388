// The post-effect layer's screen-size target on the OpenGL device (private
// Xvfb): the stage's picture drawn before the layer stays as it was, and the
// target the streaks' full-screen multiply reads is opaque white, so the
// multiply leaves the picture as drawn (a copy of the picture would square
// its colours). Skipped when no X server or no OpenGL 3.3 context can be had.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "framework/kyDevice.h"
#include "framework/kyDraw.h"
#include "framework/kyRenderImmediate.h"
#include "framework/kyRenderTarget.h"
#include "game/player/draw/gmPlyEffTask.h"
#include "platform/plDeviceGl.h"
#include "tests/support/harness/glFrameTest.h"
#include "tests/support/harness/sdlLeakSuppressions.h"

namespace {

constexpr int32_t kCopyW = 64, kCopyH = 32;
constexpr uint32_t kCopyLeft = 0xFF2060A0u, kCopyRight = 0xFFE0C040u;

class PlyScreenCopyGl : public uitest::GlFrameTest {
 protected:
  void SetUp() override {
    glFrameStart("screen copy test", kCopyW, kCopyH, 16u << 20);
    if (IsSkipped() || HasFatalFailure()) return;
    const PlFormat formats[1] = {PL_FMT_A8R8G8B8};
    ASSERT_NE(kyRenderTargetSetup(&scene, kCopyW, kCopyH, 1, formats, kKyNoDepth, 1), nullptr);
  }
  void TearDown() override {
    if (up) {
      kyRenderSetTarget(nullptr, 0, nullptr, 1.0f, 0);
      kyRenderTargetDestroy(&gmPlyScreenTarget);
      kyRenderTargetDestroy(&scene);
    }
    glFrameStop();
  }
  // The stage is drawn into a target of its own, as the program draws it.
  KY_RENDER_TARGET scene{};
  // The surface's pixels, each checked against the two halves (the seam,
  // where filtering may blend them, left out), or all against `all`.
  static void expectHalves(PlSurface* s, const char* what, uint32_t all = 0) {
    std::vector<uint32_t> px;
    uint32_t w = 0, h = 0;
    ASSERT_TRUE(plDeviceGlReadPixels(kyDevice(), s, &px, &w, &h)) << what;
    ASSERT_EQ(w, uint32_t(kCopyW)) << what;
    ASSERT_EQ(h, uint32_t(kCopyH)) << what;
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x) {
        if (x + 1 >= w / 2 && x <= w / 2) continue;
        const uint32_t want = all ? all : x < w / 2 ? kCopyLeft : kCopyRight, got = px[y * w + x];
        for (int shift : {16, 8, 0})
          ASSERT_NEAR(int((got >> shift) & 0xFF), int((want >> shift) & 0xFF), 1)
              << what << " " << x << "," << y << std::hex << " got " << got;
      }
  }
};

TEST_F(PlyScreenCopyGl, TheStagePictureStaysAndTheTargetIsWhite) {
  GM_PLY_SCREEN_COPY_CMD copy{};
  copy.width = kCopyW;
  copy.height = kCopyH;
  // Twice: the target is made by the first frame and used by the second's as
  // it stands.
  for (int frame = 0; frame < 2; ++frame) {
    SCOPED_TRACE(frame);
    kyDrawPushCall(0x22, gmPlyScreenCopyRun, &copy, sizeof copy);
    uitest::gameFrame();
    kyDrawListAcquire();
    uitest::renderPassReset();
    kyRenderSetTarget(&scene, 0, nullptr, 1.0f, 0);
    // The stage's picture so far: two halves of two colours.
    const PlRect l{0, 0, kCopyW / 2, kCopyH}, r{kCopyW / 2, 0, kCopyW, kCopyH};
    plDeviceClear(kyDevice(), 1, &l, PL_CLEAR_TARGET, kCopyLeft, 1.0f, 0);
    plDeviceClear(kyDevice(), 1, &r, PL_CLEAR_TARGET, kCopyRight, 1.0f, 0);
    kyDrawExecute(0x22, 0, 0);
    kyRenderRequestsRun();
    ASSERT_NE(gmPlyScreenTarget.texture[0], nullptr);
    expectHalves(scene.surface[0], "the stage");
    expectHalves(gmPlyScreenTarget.surface[0], "the target", 0xFFFFFFFFu);
  }
}

}  // namespace
