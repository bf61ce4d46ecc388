// Deferred render-state commands: each runs when the render thread carries
// out the list it was queued in (at once on the render thread), and none
// runs when the draw data is exhausted.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "framework/kyDraw.h"
#include "framework/kyRender.h"
#include "game/manager/effects/gmDeferred.h"
#include "platform/plThread.h"
#include "tests/support/harness/uiFrameEnv.h"

namespace {

struct Call {
  uint32_t a, b;
};
std::vector<Call> gCalls;

class DeferredCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(uitest::heapAndTasksStart(4u << 20, 32));
    ASSERT_NO_FATAL_FAILURE(uitest::drawListsStart());
    kyRenderExecutorsInstall();
    gCalls.clear();
    gmDeferred2DPassRuns = 0;
  }
  void TearDown() override {
    kyRenderThreadIdSet(0);
    uitest::drawListsStop();
    uitest::heapAndTasksStop();
  }
  static void renderPass() {
    kyDrawListAcquire();
    uitest::renderPassReset();
    uitest::renderPassDraw();
  }
  static void exhaustDrawData() {
    while (kyDrawAlloc(16)) {
    }
  }
};

TEST_F(DeferredCommandTest, TheTwoDPassRunsWhenItsListIsDrawn) {
  EXPECT_EQ(gmDeferred2DPass(nullptr), 1);
  EXPECT_EQ(gmDeferred2DPassRuns.load(), 0);
  uitest::gameFrame();
  EXPECT_EQ(gmDeferred2DPassRuns.load(), 0);
  renderPass();
  EXPECT_EQ(gmDeferred2DPassRuns.load(), 1);

  kyRenderThreadIdSet(plCurrentThreadId());
  EXPECT_EQ(gmDeferred2DPass(nullptr), 1);  // at once
  EXPECT_EQ(gmDeferred2DPassRuns.load(), 2);
  kyRenderThreadIdSet(0);

  exhaustDrawData();
  EXPECT_EQ(gmDeferred2DPass(nullptr), 1);
  uitest::gameFrame();
  renderPass();
  EXPECT_EQ(gmDeferred2DPassRuns.load(), 2);
}

TEST_F(DeferredCommandTest, AKeyIsExecutedWithItsTwoWords) {
  const uint32_t key = 0x5000;
  kyDrawPushCall(key, [](void*, uint32_t a, uint32_t b) { gCalls.push_back({a, b}); }, nullptr, 0);
  EXPECT_EQ(gmDeferredExecKeyArgs(0x10, key, 9, 3, 4, 1, 9), 1);
  EXPECT_EQ(gmDeferredExecKey(GM_DEFERRED_EXEC_ARGS{0x20, key, 0, 5, 6, 0, 0}), 1);
  uitest::gameFrame();
  EXPECT_TRUE(gCalls.empty());
  renderPass();
  ASSERT_EQ(gCalls.size(), 2u);  // in priority order
  EXPECT_EQ(gCalls[0].a, 3u);
  EXPECT_EQ(gCalls[0].b, 4u);
  EXPECT_EQ(gCalls[1].a, 5u);
}

TEST_F(DeferredCommandTest, TheClearColourChangesOnTheRenderSide) {
  kyRenderClearColorSet(KY_COLOR_BYTES{0, 0, 0, 0});
  gmSetClearColor(0xFF102030u);
  uitest::gameFrame();
  EXPECT_EQ(kyRenderPackColor(kyRenderClearColor()), 0u);
  renderPass();
  EXPECT_EQ(kyRenderPackColor(kyRenderClearColor()), 0xFF102030u);
}

TEST_F(DeferredCommandTest, AConditionalStoreAppliesOnlyWhileTheWordStillReadsItsValue) {
  std::atomic<int32_t> counter{-1};
  gmDeferredStoreIf(&counter, -1, 0);
  uitest::gameFrame();
  EXPECT_EQ(counter.load(), -1);  // queued in frame n: seen once that list is drawn
  renderPass();
  EXPECT_EQ(counter.load(), 0);

  // A store queued while -1 comes late, after the game moved on: no effect.
  counter = -1;
  gmDeferredStoreIf(&counter, -1, 0);
  uitest::gameFrame();
  counter = 2;
  renderPass();
  EXPECT_EQ(counter.load(), 2);

  // Lost for want of draw data: the word keeps waiting.
  counter = -1;
  exhaustDrawData();
  EXPECT_EQ(gmDeferredStoreIf(&counter, -1, 0), 1);
  uitest::gameFrame();
  renderPass();
  EXPECT_EQ(counter.load(), -1);
}

}  // namespace
