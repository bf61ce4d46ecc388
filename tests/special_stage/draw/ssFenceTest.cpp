// The render fence: built at once; released no earlier than the second game
// frame after the render thread ran one of its draw tasks; a draw task left
// behind after the fence has gone does nothing.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "framework/kyRender.h"
#include "tests/special_stage/ssTestFixture.h"
#include "tests/support/harness/wallWait.h"

namespace {

std::atomic<int> gGameFrames{0};
std::atomic<int> gDrawnAt{-1};  // game frames done when the probe first ran

// A probe of the fence's draw priority, queued each frame beside the fence's
// own task: when it runs, the fence's task of the same list has run too.
int probeTask(KY_TCB*) {
  int expected = -1;
  gDrawnAt.compare_exchange_strong(expected, gGameFrames.load());
  return 0;
}

class SsFence : public sstest::SsFrame {};

TEST_F(SsFence, BuiltAtOnceAndIdleUntilReleased) {
  ssFenceCreate();
  KY_TCB* task = uitest::findTask("SsUserName");
  ASSERT_NE(task, nullptr);
  EXPECT_EQ(task->priority, 0);
  EXPECT_EQ(ssFenceState(), kSsFenceReleased);
  ssFenceBuild();
  EXPECT_EQ(ssFenceState(), kSsFenceBuilding);
  frame();
  EXPECT_EQ(ssFenceIsBuilt(), 1);
  // Without a render pass the release never finishes.
  ssFenceRelease();
  for (int f = 0; f < 10; ++f) uitest::gameFrame();
  EXPECT_EQ(ssFenceIsReleased(), 0);
  ssFenceDelete();
  // The draw tasks left in the list find no fence.
  renderPass();
  EXPECT_EQ(ssFenceExists(), 0);
}

TEST_F(SsFence, ReleasedNoEarlierThanTheSecondFrameAfterTheRenderThreadRanItsTask) {
  ssFenceCreate();
  ssFenceBuild();
  uitest::gameFrame();
  ASSERT_EQ(ssFenceIsBuilt(), 1);
  gGameFrames = 0;
  gDrawnAt = -1;
  std::atomic<bool> stop{false};
  std::thread render([&] {
    while (!stop.load()) renderPass();
  });
  ssFenceRelease();
  int releasedAt = -1;
  // The render thread may not run for a while on a busy machine: the wait is
  // bounded by time.
  const testwait::Deadline deadline;
  for (int f = 0; releasedAt < 0 && !deadline.passed(); ++f) {
    std::this_thread::yield();
    kyDrawTaskPush(probeTask, 0xFFF0, 0);
    uitest::gameFrame();
    gGameFrames.store(f + 1);
    if (ssFenceIsReleased()) releasedAt = f + 1;
  }
  stop.store(true);
  render.join();
  ASSERT_GE(releasedAt, 0);
  ASSERT_GE(gDrawnAt.load(), 0);
  EXPECT_GE(releasedAt, gDrawnAt.load() + 2);
  ssFenceDelete();
}

}  // namespace
