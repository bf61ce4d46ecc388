// The round-trip measurement: the delay from the trips, the echo and
// announcement readers, and a measurement between two peers.
#include <gtest/gtest.h>

#include "online/net/aoRtt.h"
#include "tests/online/aoSyncTestSupport.h"

namespace {

void echo(uint8_t out[8], uint32_t first, uint32_t second = 0) {
  aoSyncStore32(out, first);
  aoSyncStore32(out + 4, second);
}

TEST(RttMath, DelayFromTheTrips) {
  struct Case {
    uint32_t sum, count;
    int32_t want;
  };
  for (const Case& c : {Case{31, 4, 4}, Case{1, 1, 2}, Case{100, 3, 15}, Case{8, 2, 2}, Case{12, 2, 3}})
    EXPECT_EQ(aoRttDelayOf(c.sum, c.count), c.want) << c.sum << "/" << c.count;
}

TEST(RttMath, EchoesCountOnceAndOnlyForFramesSent) {
  AO_RTT_STATS s;
  uint8_t e[8];
  echo(e, 5 + 1);  // frame 5 echoed in frame 5: a trip of 1
  aoRttTakeEcho(&s, 5, e);
  aoRttTakeEcho(&s, 6, e);  // the same echo again: not counted
  EXPECT_EQ(s.count, 1u);
  EXPECT_EQ(s.sum, 1u);
  echo(e, 7 + 1);
  aoRttTakeEcho(&s, 10, e);
  EXPECT_EQ(s.count, 2u);
  EXPECT_EQ(s.sum, 4u);
  echo(e, 50 + 1);  // a frame not sent yet: ignored
  aoRttTakeEcho(&s, 11, e);
  echo(e, 0);
  aoRttTakeEcho(&s, 12, e);
  EXPECT_EQ(s.count, 2u);
  EXPECT_EQ(s.highest, 7);
}

TEST(RttMath, TheAnnouncementIsCheckedOnArrival) {
  uint8_t e[8];
  int32_t d = 0;
  echo(e, 12);
  EXPECT_EQ(aoRttTakeAnnounce(e, &d), 0);
  for (uint32_t bad : {0u, 1u, 16u, 0x80000000u}) {
    echo(e, 0xFFFFFFFFu, bad);
    EXPECT_EQ(aoRttTakeAnnounce(e, &d), -1) << bad;
  }
  echo(e, 0xFFFFFFFFu, 7);
  EXPECT_EQ(aoRttTakeAnnounce(e, &d), 1);
  EXPECT_EQ(d, 7);
}

class RttPeers : public SyncPeers {
 protected:
  // Runs both measurements until both objects are gone; false after limit frames.
  bool run(int limit) {
    for (int k = 0; k < limit; ++k) {
      bool any = false;
      for (int i = 0; i < 2; ++i) {
        tick(i, [&] {
          if (aoRtt* r = aoRttGet()) {
            any = true;
            r->Update(0);
          }
        });
      }
      if (!any) return true;
    }
    return false;
  }
};

TEST_F(RttPeers, BothPeersAgreeOnTheMeasuredDelay) {
  both([] {
    aoSyncOpenMsg(4, 4);  // what the phase before leaves open
    aoRttCreate(0x10FF);
    EXPECT_EQ(aoRttDelay(), 10);
  });
  ASSERT_TRUE(run(400));
  use(0);
  const int32_t d = aoRttDelay();
  EXPECT_GE(d, 2);
  EXPECT_LE(d, 15);
  use(1);
  EXPECT_EQ(aoRttDelay(), d);
  EXPECT_TRUE(aoSessionInGame());
}

TEST_F(RttPeers, OfflineEveryStepPassesAndTheDelayStaysTen) {
  both([] {
    aoNetModeSet(kAoModeOffline);
    aoRttCreate(0x10FF);
  });
  ASSERT_TRUE(run(20));
  both([] { EXPECT_EQ(aoRttDelay(), 10); });
}

}  // namespace
