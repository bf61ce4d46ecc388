// The ui tests' frame on the headless recording device, on one thread: heap,
// default task pool, matrix stacks, draw lists, the display device with its
// render-target requests, and the graphics library started on it and
// installed as the draw backend, so draws land in the device's record.
#pragma once
#include <gtest/gtest.h>

#include "framework/kyDevice.h"
#include "framework/kyDraw.h"
#include "framework/kyHeap_local.h"
#include "framework/kyMalloc.h"
#include "framework/kyMatrixStack.h"
#include "framework/kyRender.h"
#include "framework/kyRenderRequest.h"
#include "framework/kyRenderState.h"
#include "framework/kyRenderTarget.h"
#include "framework/kyScreen.h"
#include "framework/kyTask.h"
#include "graphics/qxDevice.h"
#include "graphics/qxPrim.h"
#include "graphics/qxRenderBackend.h"
#include "graphics/qxVertexFormat.h"
#include "platform/plClock.h"
#include "platform/plDeviceRecord.h"
#include "platform/plRegion.h"

namespace uitest {

class DeviceHarness : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(plRegionInit());
    plClockSetManual(true);
    plHeadlessConfigReset();
    plHeadlessClearFailures();
    kyRenderTargetRegistryClear();
    ASSERT_EQ(kyHeapInit(8u << 20), 1);
    ASSERT_NE(kyTaskManagerCreate(64, 64), nullptr);
    ASSERT_EQ(kyMatrixStacksInit(), 1);
    ASSERT_EQ(kyDrawMemInit(0x20000, 0x100000, 0x100000), 1);
    ASSERT_EQ(kyRenderInit(0), 1);
    ASSERT_EQ(kyDisplayInitConfig(KY_DISPLAY_CONFIG{}), 1);
    ASSERT_EQ(kyDeviceResourcesInit(0), 1);  // the vertex ring
    device = kyDevice();
    qxSetInitHooks(QX_INIT_HOOKS{});
    ASSERT_EQ(qxInit(device, &kyPresentParams(), 4, 4), 0);
    qxPrimStateReset();
    qxVertexDeclInvalidate();
    ASSERT_EQ(qxPrimResourcesCreate(), 0);
    qxVertexRingSet(kyVertexRing(), kKyVertexRingBytes);
    qxRenderBackendInstall();
    kyRenderExecutorsInstall();
    kyScreen = KY_SCREEN{};
    plDeviceRecordClear(device);
  }
  void TearDown() override {
    kyDrawBackendSet(KY_DRAW_BACKEND{});
    qxPrimResourcesRelease();
    qxVertexRingSet(nullptr, 0);
    qxPrimStateReset();
    kyRenderTerm();
    kyDrawMemTerm();
    kyDisplayTerm();
    kyRenderTargetRegistryClear();
    kyMatrixStacksTerm();
    kyTaskManagerDestroy(kyDefaultTaskManager);
    EXPECT_EQ(kyHeapBlocksInUse(), 0);
    kyHeapTerm();
    plHeadlessConfigReset();
    plClockSetManual(false);
  }

  // One frame: the game thread's task pass and list swap, then the render
  // thread's part for that list: its first-key commands and DRAW tasks, then
  // the render requests.
  static void frame() {
    kyTaskManagerRun(kyDefaultTaskManager);
    kyDrawListSwap();
    kyDrawListAcquire();
    kyRenderFrameReset();
    kyRenderStateNewPass();
    kyRenderStateReset();
    kyDrawExecute(kKyDrawKeyFirst, 0, 0);
    kyDrawTasksRun();
    kyRenderRequestsRun();
  }

  PlDeviceRecord& rec() { return plDeviceRecord(device); }

  PlDevice* device = nullptr;
};

}  // namespace uitest
