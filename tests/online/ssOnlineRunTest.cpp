// The whole special-stage run of ssRunThroughFixture.h in online co-op: the
// stage hosts, with the working lockstep made through the special stage's
// hooks, and the other peer on the in-process bus is a lockstep object the
// test drives: it takes part in the start values and the step after them,
// measures the round trip, sends back the stage's own input each frame, sends
// its result values and its result-screen choice, or leaves during play.
// Each test runs one stage.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

#include "game/manager/base/gmGameGlobals.h"
#include "online/aoSsHooks.h"
#include "online/net/aoLobbySession.h"
#include "online/net/aoSession.h"
#include "online/ranking/dmRankPanel.h"
#include "online/net/aoSync.h"
#include "online/ssNetLockstep.h"
#include "special_stage/loop/ssEvMain.h"
#include "special_stage/online/ssHooks.h"
#include "special_stage/loop/ssMain.h"
#include "special_stage/base/ssMode.h"
#include "special_stage/online/ssNet.h"
#include "special_stage/base/ssResult.h"
#include "tests/online/aoOnlineTestSupport.h"
#include "tests/special_stage/loop/ssRunThroughFixture.h"
#include "ui/dmMenuCommon.h"

namespace {

// What the scripted peer does once its input runs.
enum class PeerPlay { kFinish, kLeave };

class SsOnlineRun : public sstest::SsRunThroughFrame, protected OnlineBus {
 protected:
  void SetUp() override {
    SsRunThroughFrame::SetUp();
    ASSERT_NO_FATAL_FAILURE(busOpen());
    for (KY_PAD& p : kyPads) p.flags |= kKyPadConnected;
    ASSERT_NO_FATAL_FAILURE(meet());
    ASSERT_NO_FATAL_FAILURE(startGame());
    for (int i = 0; i < 2; ++i) {
      use(i);
      ASSERT_TRUE(aoSessionInGame()) << i;
      aoSyncCreate();
      aoSyncOpenMsg(4, 4);  // what the lobby leaves open
    }
    use(0);
    SS_HOOKS h{};
    aoSsHooksFill(&h);
    ssHooksSet(h);
  }
  void TearDown() override {
    dropPeer();
    use(0);
    ssNetInstanceDelete();
    ssHooksSet(ssHooksScripted(SS_HOOKS{}));
    for (int i = 0; i < 2; ++i) {
      use(i);
      aoSyncDropChannels();
      aoSyncManagerDelete();
    }
    busClose();
    // The stage's release asks the ranking menu to let go of everything,
    // which makes the menus' kit and shared panel stack.
    dmRankPanelDelete();
    for (int k = 0; k < 100 && !dmMenuKitIsReleased(); ++k) {
      dmMenuKitRelease();
      SsRunThroughFrame::frame();
    }
    dmMenuKitWidgetsDelete();
    SsRunThroughFrame::TearDown();
  }

  void dropPeer() {
    if (!peer) return;
    use(1);
    delete peer;
    peer = nullptr;
    use(0);
  }
  void makePeer() {
    use(1);
    peer = static_cast<ssNetLockstep*>(ssNetLockstepCreate());
    use(0);
  }

  // One frame of the scripted peer, before the frame runs; the stage's
  // context is current again after it.
  void peerFrame() {
    ss::CNetLockstep* stage = ssNetInstance();
    switch (step) {
      case Step::kStart: {
        makePeer();
        const int32_t values[4] = {5, 0, 1, 77};  // the host's win
        peer->BeginStartValues(values);
        step = Step::kStartWait;
        break;
      }
      case Step::kStartWait:
        if (peer->StartRunning()) break;
        peer->StartValuesGet(peerStart);
        peer->NextStep();
        step = Step::kStepWait;
        break;
      case Step::kStepWait:
        if (!peer->PeersAtStep()) break;
        // The stage's build list drops its object here, and the loop makes
        // the next one.
        dropPeer();
        step = Step::kLoopWait;
        break;
      case Step::kLoopWait:
        if (!ssMainInst) break;
        makePeer();
        peer->BeginRtt();
        step = Step::kRtt;
        break;
      case Step::kRtt:
        if (peer->RttRunning()) break;
        peer->RestartInput();
        step = Step::kInput;
        break;
      case Step::kInput:
        if (ssMainInst && ssMainInst->IsRecord(&SsMain::Play) && plates[0].empty()) {
          for (int n = 0; n < 2; ++n) {
            const char* name = ssNetMemberRecord(n);
            plates[n] = name ? name : "(none)";
          }
          const aoLobbySession* s = aoSessionGet();
          ownName = s->Member(aoSessionOwnIndex()).name;
          peerName = s->Member(1 - aoSessionOwnIndex()).name;
        }
        if (stage) peer->InputPut(stage->input);
        if (peer->inputReady) ++peerInputFrames;
        if (ssMainInst && ssMainInst->IsRecord(&SsMain::Play)) ++playFrames;
        if (play == PeerPlay::kLeave && playFrames == 10) {
          peer->StartEndPhase();
          step = Step::kDone;
        } else if (stage && stage->values[1] != -1) {
          // The stage sends its result values: the same key and count, a
          // longer time.
          std::memcpy(stageValues, stage->values, sizeof stageValues);
          const int32_t mine[3] = {stageValues[0], stageValues[1], stageValues[2] + 100};
          peer->BeginValueSync(mine);
          step = Step::kDone;
        }
        break;
      case Step::kDone:
        if (stage) peer->InputPut(stage->input);
        break;
    }
    if (peer && peer->lost) peerLost = true;
  }

  // The result screen: the choice exchange, the host's (the stage's) flag
  // clear and the peer's set; the screen is done when both have exchanged.
  bool resultFrame() {
    ss::CNetLockstep* stage = ssNetInstance();
    if (!stage || !peer) return true;
    if (!choiceBegun) {
      choiceBegun = true;
      const uint8_t keep[8] = {};
      const uint8_t decline[8] = {1};
      stage->ResetResultValues();
      stage->SetFinalValue(keep);
      peer->ResetResultValues();
      peer->SetGuestValue(decline);
      return false;
    }
    if (!stage->FinalExchangeComplete() || !peer->FinalExchangeComplete()) return false;
    stageDeclined = stage->AnyDeclined();
    return true;
  }

  sstest::RunSeen run(PeerPlay how) {
    play = how;
    return runOnce(
        kSsCoopOnline, [this] { peerFrame(); }, [this] { return resultFrame(); });
  }

  enum class Step { kStart, kStartWait, kStepWait, kLoopWait, kRtt, kInput, kDone };
  Step step = Step::kStart;
  PeerPlay play = PeerPlay::kFinish;
  ssNetLockstep* peer = nullptr;
  int32_t peerStart[4] = {};
  int32_t stageValues[3] = {};
  int peerInputFrames = 0;
  int playFrames = 0;  // frames the stage was seen in play
  bool peerLost = false;
  bool choiceBegun = false;
  bool stageDeclined = false;
  // The names the plates of player slots 0 and 1 show in play, and the
  // stage's own and the peer's member names.
  std::string plates[2];
  std::string ownName, peerName;
};

TEST_F(SsOnlineRun, TheMergedResultIsRecordedAndTheChoiceCrosses) {
  writeKit(5);
  const sstest::RunSeen r = run(PeerPlay::kFinish);
  EXPECT_TRUE(r.play);
  EXPECT_TRUE(r.emeraldClear);
  EXPECT_TRUE(r.resultClear);
  EXPECT_FALSE(peerLost);
  // The stage hosts: the peer took its start values (stage 0, play mode 1).
  EXPECT_EQ(peerStart[0], 0);
  EXPECT_EQ(peerStart[1], 1);
  EXPECT_GT(peerInputFrames, 0);
  // Both took the merge: the recorded time is the peer's longer one.
  EXPECT_EQ(stageValues[0], 1);
  EXPECT_EQ(stageValues[1], 5);
  EXPECT_EQ(ssResult.recorded, 1);
  EXPECT_EQ(ssResult.cleared, 1);
  EXPECT_EQ(ssResult.rings[0] + ssResult.rings[1], 5);
  EXPECT_EQ(ssResult.time, stageValues[2] + 100);
  EXPECT_EQ(peer->values[2], stageValues[2] + 100);
  // The host plays the first player: its name on the first plate.
  EXPECT_NE(ownName, peerName);
  EXPECT_EQ(plates[0], ownName);
  EXPECT_EQ(plates[1], peerName);
  // The peer's choice reached the stage.
  EXPECT_TRUE(choiceBegun);
  EXPECT_TRUE(stageDeclined);
  EXPECT_EQ(ssResult.sessionEnded, 0);
}

TEST_F(SsOnlineRun, APeerThatLeavesEndsTheRunForTheSessionScene) {
  writeKit(5);
  const sstest::RunSeen r = run(PeerPlay::kLeave);
  EXPECT_TRUE(r.play);
  EXPECT_FALSE(r.emeraldClear);
  EXPECT_GT(peerInputFrames, 0);
  EXPECT_EQ(ssResult.recorded, 1);
  EXPECT_EQ(ssResult.sessionEnded, 1);
  EXPECT_EQ(ssResult.leftByChoice, 0);
  EXPECT_EQ(ssLobbyReturn, 1);
  EXPECT_EQ(ssLobbyLeftByChoice, 0);
  EXPECT_EQ(gsSeqState.lastExit, kSsExitSession);
}

// The host chose to play the partner (its first player's pad is not its
// own): the agreed start puts the peer in the first slot, and the plates
// follow the slots: the peer's name first, on both machines alike.
TEST_F(SsOnlineRun, ThePlatesFollowWhoPlaysTheFirstSlot) {
  writeKit(5);
  gmStartValue[0] = -1;
  const sstest::RunSeen r = run(PeerPlay::kFinish);
  gmStartValue[0] = 0;
  EXPECT_TRUE(r.play);
  EXPECT_EQ(peerStart[2], 1);
  EXPECT_EQ(plates[0], peerName);
  EXPECT_EQ(plates[1], ownName);
}

}  // namespace
