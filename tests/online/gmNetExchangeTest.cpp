// The progress exchange between two peers: the records are swapped and both
// flags set; a record with an entry that is no act ends the session; the
// object goes when the session leaves the game state.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <tuple>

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
  // Like run() for peer 0, while every payload of peer 1 reaches the service
  // `late` frames after it was made (a link whose retransmissions hold it
  // back); with `mute` only its header goes (it is heard, but its turns never
  // come); from frame `goneAt` on peer 1 runs no more. The frames until no
  // exchange of peer 0 exists (`limit` when one still does).
  int runLinked(int limit, int late, bool mute, int goneAt) {
    std::deque<std::tuple<int, int, std::string>> line;  // {due, queue, payload}
    int k = 0;
    for (; k < limit; ++k) {
      use(0);
      if (!gmNetExchangeGet()) break;
      tick(0, [] { gmNetExchangeGet()->Update(0); });
      if (k >= goneAt && goneAt >= 0) continue;
      use(1);
      aoSyncSendStep();
      if (aoLobbySession* s = aoSessionGet()) {
        AO_NET_QUEUE* queues[2] = {&s->Unreliable(), &s->Reliable()};
        for (int q = 0; q < 2; ++q) {
          if (queues[q]->stagedLength <= 0) continue;
          const int32_t n = mute ? kAoSyncHeaderSize : queues[q]->stagedLength;
          line.emplace_back(k + late, q, std::string(reinterpret_cast<const char*>(queues[q]->staged), size_t(n)));
          queues[q]->stagedLength = 0;
        }
        // One payload a queue and frame; a later one due waits its turn.
        bool staged[2] = {};
        for (auto it = line.begin(); it != line.end() && std::get<0>(*it) <= k;) {
          const int q = std::get<1>(*it);
          if (staged[q]) {
            ++it;
            continue;
          }
          aoNetQueueStage(queues[q], std::get<2>(*it).data(), int32_t(std::get<2>(*it).size()));
          staged[q] = true;
          it = line.erase(it);
        }
      }
      aoSessionStep();
      aoSessionRun();
      aoSyncReceive();
      if (gmNetExchange* x = gmNetExchangeGet()) x->Update(0);
    }
    return k;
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

// A peer whose payloads come late but keep coming is waited for, and both
// sides end the same way; one that is gone, or that is heard but whose turns
// never come, is given up on.
struct LinkCase {
  const char* name;
  int late;         // peer 1's payloads this many frames late
  bool mute;        // only peer 1's headers arrive
  int goneAt;       // peer 1 gone from this frame (-1 never)
  bool exchanged;   // peer 0 took the records (else it gave up)
  int gaveUpAfter;  // the frame by which peer 0 gave up at the latest
};

class ExchangeLink : public ExchangePeers, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(ExchangeLink, EndsAsThePeerDoes) {
  const LinkCase& c = GetParam();
  start();
  const int k = runLinked(6000, c.late, c.mute, c.goneAt);
  use(0);
  EXPECT_EQ(gmNetExchangeGet(), nullptr);
  EXPECT_EQ(flags[0].exchanged, c.exchanged ? 1 : 0);
  if (!c.exchanged) {
    EXPECT_EQ(aoNetModeGet(), kAoModeSignedIn);  // the lobby left
    EXPECT_LE(k, c.gaveUpAfter);
    return;
  }
  EXPECT_EQ(aoNetModeGet(), kAoModeOnline);
  EXPECT_EQ(slots[0][1].openMask, own[1].openMask);
  // The peer takes the records as well.
  EXPECT_TRUE(run(3 * c.late, 2));
  EXPECT_EQ(flags[1].exchanged, 1);
  EXPECT_EQ(slots[1][1].openMask, own[0].openMask);
}

INSTANTIATE_TEST_SUITE_P(
    Links, ExchangeLink,
    ::testing::Values(LinkCase{"LatePayloads", 700, false, -1, true, 0},
                      // 600 frames after its last payload, and a turn's interval
                      LinkCase{"Gone", 0, true, 200, false, 200 + 600 + 20},
                      LinkCase{"HeardButNeverAnswering", 0, true, -1, false, 3600 + 100}),
    [](const ::testing::TestParamInfo<LinkCase>& i) { return std::string(i.param.name); });

TEST_F(ExchangePeers, TheObjectGoesWhenTheSessionLeavesTheGame) {
  start();
  use(0);
  aoSessionGoOffline();
  ASSERT_NE(gmNetExchangeGet(), nullptr);
  EXPECT_EQ(gmNetExchangeGet()->Update(0), 1);
  EXPECT_EQ(gmNetExchangeGet(), nullptr);
}

}  // namespace
