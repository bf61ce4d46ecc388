// The ui tests' frame on a display device, on one thread: the frame of
// uiFrameEnv.h, the display device with its render-target requests, and the
// graphics library started on it and installed as the draw backend. The
// DeviceHarness fixture runs it on the headless recording device, so draws
// land in the device's record; graphicsLibraryStart/Stop serve fixtures that
// open a display of their own.
#pragma once
#include <gtest/gtest.h>

#include "framework/kyDevice.h"
#include "framework/kyDraw.h"
#include "framework/kyRender.h"
#include "framework/kyRenderRequest.h"
#include "framework/kyRenderTarget.h"
#include "framework/kyScreen.h"
#include "graphics/qxDevice.h"
#include "graphics/qxPrim.h"
#include "graphics/qxRenderBackend.h"
#include "graphics/qxVertexFormat.h"
#include "platform/plClock.h"
#include "platform/plDeviceRecord.h"
#include "tests/support/harness/renderThreadMode.h"
#include "tests/support/harness/uiFrameEnv.h"

namespace uitest {

// On the display device made by kyDisplayInitConfig: its vertex ring, the
// graphics library with its primitive resources on that ring, the library
// as the draw backend and the built-in executors.
inline void graphicsLibraryStart() {
  ASSERT_EQ(kyDeviceResourcesInit(0), 1);  // the vertex ring
  qxSetInitHooks(QX_INIT_HOOKS{});
  ASSERT_EQ(qxInit(kyDevice(), &kyPresentParams(), 4, 4), 0);
  qxPrimStateReset();
  qxVertexDeclInvalidate();
  ASSERT_EQ(qxPrimResourcesCreate(), 0);
  qxVertexRingSet(kyVertexRing(), kKyVertexRingBytes);
  qxRenderBackendInstall();
  kyRenderExecutorsInstall();
}
inline void graphicsLibraryStop() {
  kyDrawBackendSet(KY_DRAW_BACKEND{});
  kyRenderRequestHooksSet({nullptr, kyRenderRequestHooks().shaderArchiveLookup, nullptr});
  // Everything the library made on the device, as the program's display end
  // releases it (the shaders made on first use too).
  qxReleaseDeviceObjects();
  qxVertexRingSet(nullptr, 0);
  qxPrimStateReset();
}

// The heap and the task pool of the harness; a benchmark that fills a
// stage to a busy act's load takes more of both.
inline uint32_t gHarnessHeapBytes = 8u << 20;
inline uint32_t gHarnessPoolTasks = 256;

class DeviceHarness : public ::testing::Test {
 protected:
  void SetUp() override {
    plClockSetManual(true);
    plHeadlessConfigReset();
    plHeadlessClearFailures();
    kyRenderTargetRegistryClear();
    // Room for a stage's HUD elements (about 120 objects) beside the rest.
    ASSERT_NO_FATAL_FAILURE(heapAndTasksStart(gHarnessHeapBytes, gHarnessPoolTasks));
    ASSERT_NO_FATAL_FAILURE(drawListsStart());
    ASSERT_EQ(kyDisplayInitConfig(KY_DISPLAY_CONFIG{}), 1);
    ASSERT_NO_FATAL_FAILURE(graphicsLibraryStart());
    device = kyDevice();
    kyScreen = KY_SCREEN{};
    plDeviceRecordClear(device);
  }
  void TearDown() override {
    graphicsLibraryStop();
    drawListsStop();
    kyDisplayTerm();
    kyRenderTargetRegistryClear();
    heapAndTasksStop();
    plHeadlessConfigReset();
    plClockSetManual(false);
  }

  // One frame: the game thread's task pass and list swap, then the render
  // thread's part for that list: its first-key commands and DRAW tasks, then
  // the render requests. With the render thread mode on, the frame of
  // renderThreadMode.h instead.
  static void frame() {
    if (gRenderThread) {
      gRenderThread->frame();
      return;
    }
    gameFrame();
    renderPassWithRequests();
  }
  // With the render thread mode on: until the list handed over last is drawn.
  static void renderSync() { renderThreadSync(); }

  // The device's record; with the render thread mode on, once the list
  // handed over last is drawn.
  PlDeviceRecord& rec() {
    renderSync();
    return plDeviceRecord(device);
  }

  PlDevice* device = nullptr;
};

}  // namespace uitest
