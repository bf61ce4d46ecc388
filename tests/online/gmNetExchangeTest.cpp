// The progress exchange between two peers: the records are swapped and both
// flags set; a record with an entry that is no act ends the session; the
// object goes when the session leaves the game state.
#include <gtest/gtest.h>

#include "online/gmNetProgress.h"
#include "tests/online/aoSyncTestSupport.h"

namespace {

class ExchangePeers : public SyncPeers {
 protected:
  void SetUp() override {
    SyncPeers::SetUp();
    for (int i = 0; i < 2; ++i) {
      own[i] = GM_NET_PROGRESS{1u | (8u << i), 0, 0, {36, 36, 36, 36, 36, 36, 36}, uint8_t(1 + i), 0x100u * (i + 1)};
      use(i);
      aoSyncOpenMsg(4, 4);  // what the lobby's ready link leaves open
    }
  }
  void TearDown() override {
    both([] { delete gmNetExchangeGet(); });
    SyncPeers::TearDown();
  }
  void start() {
    for (int i = 0; i < 2; ++i) {
      use(i);
      new gmNetExchange(own[i], slots[i], &flags[i]);
    }
  }
  // Frames until no exchange of the peers in `mask` exists; false after limit.
  bool run(int limit, int mask = 3) {
    for (int k = 0; k < limit; ++k) {
      bool any = false;
      for (int i = 0; i < 2; ++i)
        tick(i, [&] {
          if (gmNetExchange* x = gmNetExchangeGet()) {
            any = any || (mask >> i & 1);
            x->Update(0);
          }
        });
      if (!any) return true;
    }
    return false;
  }
  GM_NET_PROGRESS own[2];
  GM_NET_PROGRESS slots[2][2] = {};
  GM_NET_PROGRESS_FLAGS flags[2];
};

TEST_F(ExchangePeers, TheRecordsAreSwapped) {
  start();
  ASSERT_TRUE(run(300));
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(flags[i].online, 1);
    EXPECT_EQ(flags[i].exchanged, 1);
    EXPECT_EQ(slots[i][0].openMask, own[i].openMask);
    EXPECT_EQ(slots[i][1].openMask, own[1 - i].openMask) << i;
    EXPECT_EQ(slots[i][1].specialCleared, own[1 - i].specialCleared);
    EXPECT_EQ(slots[i][1].flags, own[1 - i].flags);
    use(i);
    EXPECT_TRUE(aoSessionInGame());
  }
}

TEST_F(ExchangePeers, AnEntryThatIsNoActEndsTheSessionOnTheReceiver) {
  own[1].entryStage[0] = 3;  // a boss stage
  start();
  ASSERT_TRUE(run(300, 1));
  use(0);
  EXPECT_EQ(aoNetModeGet(), kAoModeOffline);
  EXPECT_FALSE(aoSessionInGame());
  EXPECT_EQ(flags[0].exchanged, 0);  // nothing of the peer taken
  EXPECT_EQ(slots[0][1].openMask, 0u);
  // The sender's reliable sends go unanswered: it gives the session up and
  // its exchange goes too.
  EXPECT_TRUE(run(700, 2));
  use(1);
  EXPECT_EQ(aoNetModeGet(), kAoModeSignedIn);
  EXPECT_EQ(flags[1].exchanged, 0);
}

TEST_F(ExchangePeers, TheObjectGoesWhenTheSessionLeavesTheGame) {
  start();
  use(0);
  aoSessionGoOffline();
  ASSERT_NE(gmNetExchangeGet(), nullptr);
  EXPECT_EQ(gmNetExchangeGet()->Update(0), 1);
  EXPECT_EQ(gmNetExchangeGet(), nullptr);
}

}  // namespace
