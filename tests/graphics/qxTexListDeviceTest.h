// Texture lists (and models, for tests that add their requests) made on the
// headless device: the device test's device and library, the heap, the draw
// memory with its render requests, and the texture-list and model-link
// requests installed; frameAndPass closes the list and carries out its
// requests as the render thread would.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>

#include "framework/kyArchive.h"
#include "framework/kyDraw.h"
#include "framework/kyHeap_local.h"
#include "framework/kyMalloc.h"
#include "framework/kyRenderRequest.h"
#include "framework/kyRenderState.h"
#include "framework/kyTexList.h"
#include "graphics/qxModelLink.h"
#include "platform/plClock.h"
#include "platform/plRegion.h"
#include "tests/graphics/qxTestDevice.h"

class QxTexListDeviceTest : public QxDeviceTest {
 protected:
  void SetUp() override {
    QxDeviceTest::SetUp();
    ASSERT_TRUE(plRegionInit());
    plClockSetManual(true);
    ASSERT_EQ(kyHeapInit(16u << 20), 1);
    ASSERT_EQ(kyDrawMemInit(0x20000, 0x100000, 0x300000), 1);
    kyDrawRingReset();
    kyDataRelocateReset();
    kyTexListRequestsInstall();
    qxModelLinkInstall();
  }
  void TearDown() override {
    for (uint32_t k = 1; k < kKyRenderRequestKinds; ++k) kyRenderRequestHandlerSet(k, nullptr);
    kyTexListHooksSet({});
    kyDrawBackendSet(KY_DRAW_BACKEND{});
    kyDrawMemTerm();
    EXPECT_EQ(kyHeapBlocksInUse(), 0);
    kyHeapTerm();
    kyDataRelocateReset();
    plClockSetManual(false);
    QxDeviceTest::TearDown();
  }
  static void frameAndPass() {
    kyDrawListSwap();
    ASSERT_GE(kyDrawListAcquire(), 0);
    kyRenderRequestsRun();
  }
};
