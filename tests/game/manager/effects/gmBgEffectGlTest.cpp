// The background effect's shader pair on the OpenGL device (private Xvfb):
// with zero strength the mesh draws the captured picture back unchanged.
// Skipped when no X server or no OpenGL 3.3 context can be had.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "framework/kyDevice.h"
#include "framework/kyDraw.h"
#include "framework/kyRenderImmediate.h"
#include "game/manager/effects/gmBgEffect.h"
#include "game/manager/scenery/gmMapFar.h"
#include "game/manager/scenery/gmMapFarEffect.h"
#include "game/objects/gmDrawExec.h"
#include "game/objects/gmObjSys.h"
#include "platform/plDeviceGl.h"
#include "tests/support/harness/glFrameTest.h"
#include "tests/support/harness/sdlLeakSuppressions.h"

namespace {

constexpr int32_t kBgW = 64, kBgH = 32;

class BgEffectGl : public uitest::GlFrameTest {
 protected:
  void SetUp() override {
    glFrameStart("background effect test", kBgW, kBgH, 16u << 20);
    if (IsSkipped() || HasFatalFailure()) return;
    gmDrawHandlersInstall();
    gmObjSys.sysFlags = 0;
    gmMapFarInit(&far);
    far.effectOn = 1;
  }
  void TearDown() override {
    if (up) {
      gmMapFarEffectReleaseStart();
      for (int i = 0; i < 4 && !gmMapFarEffectReleasePoll(); ++i) frame(false);
      gmMapFarEffectDestroy();
    }
    glFrameStop();
  }
  // One frame; with `draw`: the capture bracket (keys 39 to 43) around two
  // clears standing in for the far scenery, the back buffer cleared grey,
  // then the effect's draw at key 2.
  void frame(bool draw) {
    uitest::gameFrame();
    kyDrawListAcquire();
    uitest::renderPassReset();
    if (draw) {
      kyDrawExecute(39, 0, 0);
      const PlRect l{0, 0, kBgW / 2, kBgH}, r{kBgW / 2, 0, kBgW, kBgH};
      plDeviceClear(kyDevice(), 1, &l, PL_CLEAR_TARGET, kLeft, 1.0f, 0);
      plDeviceClear(kyDevice(), 1, &r, PL_CLEAR_TARGET, kRight, 1.0f, 0);
      kyDrawExecute(43, 0, 0);
      plDeviceClear(kyDevice(), 0, nullptr, PL_CLEAR_TARGET, 0xFF808080u, 1.0f, 0);
      kyDrawExecute(2, 0, 0);
    }
    kyRenderRequestsRun();
  }
  static constexpr uint32_t kLeft = 0xFF2060A0u, kRight = 0xFFE0C040u;
  GM_MAPFAR far{};
};

TEST_F(BgEffectGl, ZeroStrengthDrawsTheCaptureBackUnchanged) {
  gmMapFarEffectBuild(&far);
  for (int i = 0; i < 6 && !gmMapFarEffectBuilt(); ++i) frame(false);
  ASSERT_NE(gmBgEffect, nullptr);
  ASSERT_EQ(gmBgEffect->ready, 1);
  GM_BG_HEAT_HAZE haze{-1, 0.0f, 0.0f, {0.1f, 0.2f, 0.3f, 0.4f}, {30.0f, 60.0f}, 1.0f, {}, {}};
  far.effectSwitch = 1;
  far.effectParams = &haze;
  gmMapFarEffectSetup(&far);
  gmMapFarEffectUpdate(&far);
  frame(true);
  std::vector<uint32_t> px;
  uint32_t w = 0, h = 0;
  ASSERT_TRUE(plDeviceGlReadPixels(kyDevice(), kyDefaultTarget.surface[0], &px, &w, &h));
  ASSERT_EQ(w, uint32_t(kBgW));
  ASSERT_EQ(h, uint32_t(kBgH));
  // Away from the seam between the halves, where filtering blends them.
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      if (x + 1 >= w / 2 && x <= w / 2) continue;
      const uint32_t want = x < w / 2 ? kLeft : kRight, got = px[y * w + x];
      for (int shift : {16, 8, 0})
        ASSERT_NEAR(int((got >> shift) & 0xFF), int((want >> shift) & 0xFF), 1)
            << x << "," << y << std::hex << " got " << got;
    }
}

}  // namespace
