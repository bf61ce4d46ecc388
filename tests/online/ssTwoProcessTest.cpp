// The online special stage between two processes over the lobby service
// program: each peer meets the other, then runs the whole special-stage run
// of ssRunThroughFixture.h in online co-op with the special stage's own
// lockstep, the host as host and the guest as guest, on a fixed step. At the
// result screen each casts its choice (the host goes on, the guest
// declines) through the lockstep's result exchange. Each logs what its run
// saw and the merged result it recorded.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>

#include "game/manager/screens/gmResultChoice.h"
#include "online/aoSsHooks.h"
#include "online/ranking/dmRankPanel.h"
#include "special_stage/online/ssHooks.h"
#include "special_stage/base/ssMode.h"
#include "special_stage/online/ssNet.h"
#include "special_stage/base/ssResult.h"
#include "tests/online/twoProcessHarness.h"
#include "tests/special_stage/loop/ssRunThroughFixture.h"
#include "ui/dmMenuCommon.h"

namespace {

using twoproc::PeerClock;

class SsPeer : public sstest::SsRunThroughFrame {
 protected:
  void SetUp() override {
    if (!std::getenv("KY_NET_PEER")) GTEST_SKIP() << "a peer of the two-process test";
    SsRunThroughFrame::SetUp();
  }
  void TearDown() override {
    if (!std::getenv("KY_NET_PEER")) return;
    ssNetInstanceDelete();
    ssHooksSet(ssHooksScripted(SS_HOOKS{}));
    aoSyncDropChannels();
    aoSyncManagerDelete();
    aoSessionDelete();
    // The stage's release asks the ranking menu to let go of everything,
    // which makes the menus' kit and shared panel stack.
    dmRankPanelDelete();
    for (int k = 0; k < 100 && !dmMenuKitIsReleased(); ++k) {
      dmMenuKitRelease();
      SsRunThroughFrame::frame();
    }
    dmMenuKitWidgetsDelete();
    SsRunThroughFrame::TearDown();
    plOnlineShutdown();
  }
  // The result screen's choice: the host's final value goes on, the guest's
  // value declines; done once the exchange completed on this side.
  bool choiceFrame(bool host) {
    ss::CNetLockstep* stage = ssNetInstance();
    if (!stage) return true;
    if (!choiceBegun) {
      choiceBegun = true;
      uint8_t wire[8];
      stage->ResetResultValues();
      if (host) {
        gmResultVoteEncode({0, kGmVoteNone}, wire);
        stage->SetFinalValue(wire);
      } else {
        gmResultVoteEncode({1, kGmVoteNone}, wire);
        stage->SetGuestValue(wire);
      }
      return false;
    }
    if (!stage->FinalExchangeComplete()) return false;
    declined = stage->AnyDeclined();
    return true;
  }
  bool choiceBegun = false;
  bool declined = false;
};

TEST_F(SsPeer, Run) {
  const bool host = std::string(std::getenv("KY_NET_PEER")) == "host";
  const auto deadline = PeerClock::now() + std::chrono::seconds(twoproc::peerEnv("KY_NET_PEER_SECONDS", 60));
  FILE* log = twoproc::openLog();
  ASSERT_NE(log, nullptr);
  ASSERT_TRUE(twoproc::signInAndMeet(host, 71, deadline));
  aoSyncCreate();
  aoSyncOpenMsg(4, 4);  // what the lobby leaves open
  SS_HOOKS h{};
  aoSsHooksFill(&h);
  ssHooksSet(h);
  writeKit(5);

  // The fixed step: one frame per step of wall-clock time, the game's period
  // once the peer waits on the other (twoproc::PeerPace).
  twoproc::PeerPace pace(std::chrono::microseconds(twoproc::peerEnv("KY_NET_PEER_STEP_US", 2000)));
  const sstest::RunSeen r = runOnce(
      kSsCoopOnline, [&] { pace.wait(); }, [&] { return choiceFrame(host); });
  std::fprintf(log, "run play %d clear %d result %d\n", r.play ? 1 : 0, r.emeraldClear ? 1 : 0, r.resultClear ? 1 : 0);
  std::fprintf(log, "recorded %d cleared %d rings %d time %d ended %d\n", ssResult.recorded, ssResult.cleared,
               ssResult.rings[0] + ssResult.rings[1], ssResult.time, ssResult.sessionEnded);
  std::fprintf(log, "choice %d declined %d\n", choiceBegun ? 1 : 0, declined ? 1 : 0);
  std::fprintf(log, "exit %d\n", gsSeqState.armed ? gsSeqState.lastExit : -1);
  for (const char* release = std::getenv("KY_NET_PEER_RELEASE"); release && PeerClock::now() < deadline &&
                                                                 access(release, F_OK) != 0;) {
    plOnlineRunCallbacks();
    usleep(2000);
  }
  std::fclose(log);
}

using twoproc::TwoProcess;

// Host and guest each run the special stage with the real lockstep on both
// sides: both play, clear, record the same merged result and see the
// guest's decline.
TEST_F(TwoProcess, BothPeersPlayTheSpecialStageAndTheGuestsChoiceCrosses) {
  r.peerTest = "SsPeer.Run";
  r.seconds = 90;
  r.stepUs = 4000;  // the lockstep's phases time out after 600 frames
  r.run();
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(r.peers[i].status, 0) << i;
    EXPECT_EQ(r.line(i, "run"), "run play 1 clear 1 result 1") << i;
    EXPECT_EQ(r.line(i, "choice"), "choice 1 declined 1") << i;
  }
  const std::string recorded = r.line(0, "recorded");
  EXPECT_EQ(recorded.substr(0, 20), "recorded 1 cleared 1");
  EXPECT_EQ(recorded, r.line(1, "recorded"));
  EXPECT_EQ(r.line(0, "exit"), r.line(1, "exit"));
}

}  // namespace
