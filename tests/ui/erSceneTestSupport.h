// The frame of the scene-object tests, on one thread: the frame of
// uiFrameEnv.h with the built-in executors, the render requests of models
// and texture lists, the effect system, and the graphics library on the
// device test's headless recording device with a vertex ring of its own.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "framework/kyArchive.h"
#include "framework/kyDraw.h"
#include "framework/kyEffect.h"
#include "framework/kyEffectParticle.h"
#include "framework/kyHeap_local.h"
#include "framework/kyMalloc.h"
#include "framework/kyMatrixStack.h"
#include "framework/kyModel.h"
#include "framework/kyMotion.h"
#include "framework/kyRand.h"
#include "framework/kyRender.h"
#include "framework/kyRenderRequest.h"
#include "framework/kyRenderState.h"
#include "framework/kyTask.h"
#include "framework/kyTexList.h"
#include "framework/kyThread.h"
#include "graphics/qxDevice.h"
#include "graphics/qxModelLink.h"
#include "graphics/qxPrim.h"
#include "graphics/qxRenderBackend.h"
#include "platform/plClock.h"
#include "platform/plDevice.h"
#include "platform/plDeviceRecord.h"
#include "platform/plRegion.h"
#include "platform/plThread.h"
#include "tests/graphics/qxTestDevice.h"
#include "tests/support/writers/common/regionBytes.h"
#include "tests/support/harness/uiFrameEnv.h"

namespace ertest {

class SceneHarness : public QxDeviceTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(plRegionInit());
    plClockSetManual(true);
    plHeadlessConfigReset();
    // Installing the backend sets the library's start-up hooks, so it comes
    // before qxInit (the device test's own SetUp would clear them).
    qxRenderBackendInstall();
    ASSERT_NO_FATAL_FAILURE(createDevice());
    ASSERT_EQ(qxInit(device, &params, 4, 4), 0);
    // The vertex ring the library's line and primitive draws go through.
    ASSERT_TRUE(plSucceeded(plDeviceCreateVertexBuffer(device, kRingBytes, PL_USAGE_DYNAMIC | PL_USAGE_WRITEONLY, 0,
                                                       PL_POOL_DEFAULT, &ring)));
    qxVertexRingSet(ring, kRingBytes);
    ASSERT_NO_FATAL_FAILURE(uitest::heapAndTasksStart(16u << 20, 64));
    ASSERT_NO_FATAL_FAILURE(uitest::drawListsStart());
    kyRenderExecutorsInstall();
    kyModelRequestsInstall();
    kyTexListRequestsInstall();
    qxModelLinkInstall();
    qxMatrixIdentity(&kyViewMatrix);
    kyEffectParticleKindsInstall();
    kyEffectInit();
    kySrand(1);
  }
  void TearDown() override {
    kyRenderThreadIdSet(0);
    blocks.clear();
    for (uint32_t k = 1; k < kKyRenderRequestKinds; ++k) kyRenderRequestHandlerSet(k, nullptr);
    kyModelHooksSet({});
    kyTexListHooksSet({});
    kyMotionHooksSet({});
    kyDrawBackendSet(KY_DRAW_BACKEND{});
    kyRenderRequestHooksSet({nullptr, kyRenderRequestHooks().shaderArchiveLookup, nullptr});
    uitest::drawListsStop();
    uitest::heapAndTasksStop();
    qxReleaseDeviceObjects();
    qxVertexRingSet(nullptr, 0);
    if (ring) plRelease(ring);
    ring = nullptr;
    QxDeviceTest::TearDown();
    plClockSetManual(false);
  }

  // One frame: the game thread closes its list, then the render thread draws
  // it (key 0x1000000, the DRAW tasks) and carries out the queued requests.
  void frame() {
    kyDrawListSwap();
    actAsRenderThread(true);
    renderPass();
    actAsRenderThread(false);
  }
  // Begins a render pass over the list closed last (acting as the render thread).
  void renderBegin() {
    kyDrawListSwap();
    actAsRenderThread(true);
    ASSERT_GE(kyDrawListAcquire(), 0);
    uitest::renderPassReset();
  }
  void renderPass() {
    ASSERT_GE(kyDrawListAcquire(), 0);
    uitest::renderPassReset();
    uitest::renderPassDraw();
    kyRenderRequestsRun();
  }
  // Makes the calling thread the render thread (Draw then draws at once).
  static void actAsRenderThread(bool on) { kyRenderThreadIdSet(on ? plCurrentThreadId() : 0); }

  // Bytes in the data region for the test's lifetime.
  RegionBytes& keep(const std::vector<uint8_t>& bytes) {
    blocks.push_back(std::make_unique<RegionBytes>(bytes));
    return *blocks.back();
  }
  // The same, relocated by its tag ("#KYB" archives with their members, "KYE").
  RegionBytes& keepRelocated(const std::vector<uint8_t>& bytes) {
    RegionBytes& r = keep(bytes);
    EXPECT_EQ(kyDataRelocate(r.data(), r.size()), 1);
    return r;
  }

  std::vector<PlDrawRecord>& draws() { return plDeviceRecord(device).draws; }

  static constexpr uint32_t kRingBytes = 0x10000;
  PlVertexBuffer* ring = nullptr;
  std::vector<std::unique_ptr<RegionBytes>> blocks;
};

}  // namespace ertest
