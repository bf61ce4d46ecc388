// Two peers of a co-op session over a link that loses 5 % of the datagrams
// each way and delays the rest by 20 to 40 ms (a proxy in front of the lobby
// service's ENet port): ten seconds of lockstep frames at the game's pace
// stay identical on both peers, with the pads each sent. The whole-stage run
// and its frame rate are in bench/aoLossyStageBench.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "framework/kyHeap_local.h"
#include "framework/kyMalloc.h"
#include "framework/kyTask.h"
#include "platform/plOnline.h"
#include "tests/online/aoLossyPeers.h"

namespace {

class LossyLink : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(kyHeapInit(16u << 20), 1);
    ASSERT_NE(kyTaskManagerCreate(64, 64), nullptr);
    plOnlineConfig() = PL_ONLINE_CONFIG{};
    ASSERT_TRUE(plOnlineInit());
  }
  void TearDown() override {
    plOnlineShutdown();
    kyTaskManagerDestroy(kyDefaultTaskManager);
    EXPECT_EQ(kyHeapBlocksInUse(), 0);
    kyHeapTerm();
  }
};

TEST_F(LossyLink, TenSecondsOfLockstepStayIdenticalOnBothPeers) {
  using Clock = LossyPeers::Clock;
  LossyPeers peers(PL_LOSSY_LINK{});
  ASSERT_EQ(peers.open(12, std::chrono::seconds(60)), "");
  ASSERT_TRUE(peers.run(600, Clock::now() + testwait::scaled(std::chrono::seconds(120)))) << "the session was lost";
  const size_t both = std::min(peers.advanced(0), peers.advanced(1));
  EXPECT_GE(both, 600u);
  EXPECT_EQ(peers.identical(), both);
  EXPECT_EQ(peers.wrong(), 0u);
  EXPECT_GT(peers.proxy().lost(), 0u);  // the link did lose datagrams
}

}  // namespace
