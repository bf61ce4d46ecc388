// A test fixture for passes drawn on the OpenGL device: a private Xvfb
// server for the suite, and per test the frame layers (heap, tasks, draw
// lists), an OpenGL display device on a window of the given size, the
// graphics library and the shader requests, with the screen record set to
// that size. The test is skipped when no X server or no OpenGL 3.3 core
// context can be had.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>

#include "framework/kyDevice.h"
#include "framework/kyRenderRequest.h"
#include "framework/kyRenderTarget.h"
#include "framework/kyScreen.h"
#include "framework/kyShaderRequest.h"
#include "platform/plClock.h"
#include "platform/plDeviceGl.h"
#include "platform/plDeviceRecord.h"
#include "platform/plWindow.h"
#include "tests/support/harness/glDisplay.h"
#include "tests/support/harness/uiDeviceHarness.h"
#include "tests/support/harness/uiFrameEnv.h"

namespace uitest {

class GlFrameTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { display().start(); }
  static void TearDownTestSuite() { display().stop(); }

  // Call first in SetUp; return from SetUp when IsSkipped() or
  // HasFatalFailure() is true afterwards.
  void glFrameStart(const char* title, int32_t width, int32_t height, uint32_t heapBytes) {
    if (!display().up()) GTEST_SKIP() << "no X server for the OpenGL device";
    plClockSetManual(true);
    plHeadlessConfigReset();
    kyRenderTargetRegistryClear();
    ASSERT_NO_FATAL_FAILURE(heapAndTasksStart(heapBytes, 64));
    ASSERT_NO_FATAL_FAILURE(drawListsStart());
    window = glTestWindow(title, width, height);
    ASSERT_NE(window, PlWindowHandle{0});
    KY_DISPLAY_CONFIG cfg;
    cfg.window = reinterpret_cast<void*>(static_cast<uintptr_t>(window));
    cfg.displayWidth = cfg.renderWidth = width;
    cfg.displayHeight = cfg.renderHeight = height;
    ASSERT_EQ(kyDisplayInitConfig(cfg), 1);
    up = true;
    if (!plDeviceIsOpenGl(kyDevice())) GTEST_SKIP() << "no OpenGL 3.3 core context";
    ASSERT_NO_FATAL_FAILURE(graphicsLibraryStart());
    kyShaderRequestsInstall();
    kyScreen = KY_SCREEN{};
    kyScreen.renderWidth = kyScreen.displayWidth = float(width);
    kyScreen.renderHeight = kyScreen.displayHeight = float(height);
  }

  // Call last in TearDown, after the test's own objects are released.
  void glFrameStop() {
    if (up) {
      graphicsLibraryStop();
      drawListsStop();
      kyDisplayTerm();
      kyRenderTargetRegistryClear();
      heapAndTasksStop();
      for (uint32_t k = 1; k < kKyRenderRequestKinds; ++k) kyRenderRequestHandlerSet(k, nullptr);
    }
    up = false;
    if (window) plWindowDestroy(window);
    window = 0;
    plHeadlessConfigReset();
    plClockSetManual(false);
  }

  PlWindowHandle window = 0;
  bool up = false;  // the display device was made

 private:
  static GlTestDisplay& display() {
    static GlTestDisplay d;
    return d;
  }
};

}  // namespace uitest
