// The frame render step on the OpenGL device (a private Xvfb server, Mesa's
// software rasteriser): the window shows the main target pixel for pixel,
// for both main target formats. Skipped when no X server or no OpenGL 3.3
// context can be had.
#include <gtest/gtest.h>

#include <vector>

#include "framework/kyDevice.h"
#include "framework/kyDraw.h"
#include "framework/kyMatrixStack.h"
#include "framework/kyRender.h"
#include "framework/kyRenderImmediate.h"
#include "framework/kyRenderTarget.h"
#include "framework/kyScreen.h"
#include "platform/plDeviceGl.h"
#include "platform/plDeviceRecord.h"
#include "platform/plRegion.h"
#include "platform/plWindow.h"
#include "tests/support/harness/glDisplay.h"

namespace {

constexpr int32_t kCopyW = 64, kCopyH = 48;

// Shared by both format runs: the suite hooks start the server once before the first and stop it
// after the last, while window and device are made afresh for each test.
GlTestDisplay gCopyDisplay;

class RenderToScreenGl : public ::testing::TestWithParam<PlFormat> {
 protected:
  static void SetUpTestSuite() { gCopyDisplay.start(); }
  static void TearDownTestSuite() { gCopyDisplay.stop(); }

  // A failed ASSERT or a skip returns from here at once, and gtest still calls TearDown, so
  // `window` and `up` record how far the setup came.
  void SetUp() override {
    if (!gCopyDisplay.up()) GTEST_SKIP() << "no X server for the OpenGL device";
    plHeadlessConfigReset();
    kyRenderTargetRegistryClear();
    ASSERT_TRUE(plRegionInit());
    window = glTestWindow("frame copy test", kCopyW, kCopyH);
    ASSERT_NE(window, PlWindowHandle{0});
    KY_DISPLAY_CONFIG cfg;
    // The config takes the window as a pointer, so the integer handle is widened to pointer size
    // first and then cast.
    cfg.window = reinterpret_cast<void*>(static_cast<uintptr_t>(window));
    cfg.displayWidth = cfg.renderWidth = kCopyW;
    cfg.displayHeight = cfg.renderHeight = kCopyH;
    ASSERT_EQ(kyDisplayInitConfig(cfg), 1);
    // Set before the OpenGL check, because the display already exists by then: a skip for want of
    // a context must still shut it down in TearDown.
    up = true;
    if (!plDeviceIsOpenGl(kyDevice())) GTEST_SKIP() << "no OpenGL 3.3 core context";
    ASSERT_EQ(kyMatrixStacksInit(), 1);
    ASSERT_EQ(kyDrawMemInit(0x20000, 0x100000, 0x100000), 1);
    ASSERT_EQ(kyRenderInit(0), 1);
    kyScreen = KY_SCREEN{};
    kyScreen.renderWidth = kyScreen.displayWidth = float(kCopyW);
    kyScreen.renderHeight = kyScreen.displayHeight = float(kCopyH);
    kyScreen.widescreen = 1;
    const PlFormat formats[1] = {GetParam()};
    ASSERT_NE(kyRenderTargetSetup(&kyMainTarget, kCopyW, kCopyH, 1, formats, PL_FMT_D24S8, 0x4031), nullptr);
  }

  // Undoes SetUp in reverse. The window goes after kyDisplayTerm, since the device was created on
  // it.
  void TearDown() override {
    if (up) {
      kyRenderTargetDestroy(&kyMainTarget);
      kyRenderTerm();
      kyDrawMemTerm();
      kyMatrixStacksTerm();
      kyDisplayTerm();
      kyRenderTargetRegistryClear();
    }
    if (window) plWindowDestroy(window);
    plHeadlessConfigReset();
  }

  PlWindowHandle window = 0;
  bool up = false;
};

}  // namespace

// Red, every odd column green, every third row blue: a copy half a pixel off,
// filtered or not, mixes or shifts the one-pixel lines.
TEST_P(RenderToScreenGl, TheWindowShowsTheMainTargetPixelForPixel) {
  PlDevice* d = kyDevice();
  constexpr KY_COLOR_BYTES kRed = {255, 0, 0, 255};
  ASSERT_EQ(kyRenderBeginScene(&kyMainTarget, PL_CLEAR_TARGET, &kRed, 1.0f, 0), 1);
  std::vector<PlRect> columns, rows;
  // Rectangles exclude their right and bottom edges, so {1, 0, 2, 48} covers column 1 alone. The
  // loops give 32 columns (1 to 63) and 16 rows (0 to 45).
  for (int32_t x = 1; x < kCopyW; x += 2) columns.push_back(PlRect{x, 0, x + 1, kCopyH});
  for (int32_t y = 0; y < kCopyH; y += 3) rows.push_back(PlRect{0, y, kCopyW, y + 1});
  // Columns first, rows second: where they cross, blue overwrites green. The expected value below
  // tests the row first for the same reason.
  plDeviceClear(d, uint32_t(columns.size()), columns.data(), PL_CLEAR_TARGET, 0xFF00FF00u, 1.0f, 0);
  plDeviceClear(d, uint32_t(rows.size()), rows.data(), PL_CLEAR_TARGET, 0xFF0000FFu, 1.0f, 0);
  kyRenderToScreen(&kyMainTarget, 0);
  kyRenderEndScene();

  std::vector<uint32_t> px;
  uint32_t w = 0, h = 0;
  ASSERT_TRUE(glReadBackBuffer(d, &px, &w, &h));
  ASSERT_EQ(w, uint32_t(kCopyW));
  ASSERT_EQ(h, uint32_t(kCopyH));
  int wrong = 0;
  for (int32_t y = 0; y < kCopyH; ++y)
    for (int32_t x = 0; x < kCopyW; ++x) {
      // Colours are 0xAARRGGBB. Pixel (1,0) is blue, (1,1) green and (0,1) the red of the scene
      // clear.
      const uint32_t want = y % 3 == 0 ? 0xFF0000FFu : (x & 1) ? 0xFF00FF00u : 0xFFFF0000u;
      const uint32_t got = px[size_t(y) * kCopyW + size_t(x)];
      // `wrong` grows only on a mismatch, so the first four bad pixels are printed while the total
      // still counts them all.
      if (got != want && wrong++ < 4) ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << got;
    }
  EXPECT_EQ(wrong, 0);
}

// Every channel in the pattern is 0 or full, values that both the 8-bit and the half-float format
// hold exactly, so one exact comparison serves both.
INSTANTIATE_TEST_SUITE_P(MainTargetFormats, RenderToScreenGl,
                         ::testing::Values(PL_FMT_A8R8G8B8, PL_FMT_A16B16G16R16F));
