// Matchmaking between two processes over the lobby service program: each
// peer runs the lobby screen as the main menu opens it, driven by its pad.
// The host goes to the online menu's host row and starts its lobby with the
// settings window; the guest takes the quick match, which searches until it
// finds the host's lobby and joins it. Both mark themselves ready in their
// room, the progress is swapped and each leaves the lobby with the stage's
// start values, which it logs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "game/manager/flow/gmHooksFill.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/base/gmGameGlobals.h"
#include "online/gmNetProgress.h"
#include "online/lobby/dmLobby.h"
#include "online/net/aoContext.h"
#include "online/net/aoSession.h"
#include "online/net/aoSync.h"
#include "platform/online/plOnlineApi.h"
#include "platform/plOnline.h"
#include "shell/gsSeq.h"
#include "shell/gsSysHooks.h"
#include "tests/online/dmLobbyStateNames.h"
#include "tests/online/twoProcessHarness.h"
#include "tests/support/writers/media/msgFileWriter.h"
#include "tests/ui/dmMsgBoxTestSupport.h"
#include "ui/dmFade.h"
#include "ui/dmMenuCommon.h"

namespace {

using twoproc::PeerClock;

class LobbyPeer : public uitest::MsgBoxFrame {
 protected:
  void SetUp() override {
    if (!std::getenv("KY_NET_PEER")) GTEST_SKIP() << "a peer of the two-process test";
    MsgBoxFrame::SetUp();
    for (const char* kind : {"MULTIPLAY003", "ONLINE001", "ONLINE003", "ONLINE006", "ONLINE015", "ONLINE016",
                             "DISCONNECT", "NO_SESSION", "CANCEL", "GUEST01", "GUEST02", "GUEST03"})
      msgFixtureStore(data.root.string(), {msgFilePath(kind, kGsLangEnglish), msgFileWrite({.width = 200, .height = 40})});
    savedSys = gsSysHooks();
    GS_SYS_HOOKS h = savedSys;
    gmSysHooksFill(&h);  // the stage start writes the game's stage globals
    gsSysSetHooks(h);
    gsSeqState = GS_SEQ_STATE{};
    gsSeqState.table = gsSeqTable;
    gsSeqState.count = kGsSeqEntryCount;
    gsSeqState.current = &gsSeqTable[4];
    gsSeqState.currentNo = 4;
    gsSeqState.pendingNo = -1;
    gmNetProgressReset();
  }
  void TearDown() override {
    if (!std::getenv("KY_NET_PEER")) return;
    delete dmLobbyCurrent();
    for (int i = 0; i < 100 && !dmMenuKitIsReleased(); ++i) {
      dmMenuKitRelease();
      step();
    }
    dmFadeEnd();
    delete gmNetExchangeGet();
    aoSyncDropChannels();
    aoSyncManagerDelete();
    aoSessionDelete();
    plOnlineShutdown();
    gsSysSetHooks(savedSys);
    MsgBoxFrame::TearDown();
  }
  std::string now() const { return lobbytest::stateNow(); }
  // One frame with these buttons held, then the rest of a 2 ms step.
  void tick(uint16_t buttons = 0) {
    step(buttons);
    usleep(2000);
  }
  void press(uint16_t buttons) {
    tick(buttons);
    tick();
  }
  // Frames until the lobby is in state `want`; false at the deadline.
  bool tickTo(const std::string& want) {
    while (PeerClock::now() < deadline) {
      if (now() == want) return true;
      tick();
    }
    return false;
  }
  GS_SYS_HOOKS savedSys{};
  PeerClock::time_point deadline;
};

TEST_F(LobbyPeer, Match) {
  const bool host = std::string(std::getenv("KY_NET_PEER")) == "host";
  deadline = PeerClock::now() + std::chrono::seconds(twoproc::peerEnv("KY_NET_PEER_SECONDS", 60));
  FILE* log = twoproc::openLog();
  ASSERT_NE(log, nullptr);
  ASSERT_TRUE(twoproc::signIn(host ? 61 : 62, host ? "Hana" : "Gil"));

  // The first menu's online row, then the online menu.
  ASSERT_EQ(dmLobbyStart(dmLobbyGet()), 1);
  ASSERT_TRUE(tickTo("MenuInput")) << now();
  press(kPlPadDown);
  press(kPlPadA);
  ASSERT_TRUE(tickTo("OnlineInput")) << now();
  if (host) {
    press(kPlPadDown);
    press(kPlPadDown);
    press(kPlPadA);  // row 2: host
    ASSERT_TRUE(tickTo("SettingsInput")) << now();
    for (int i = 0; i < 7 && dmLobbyCurrent()->settingsWin.cursor.current != kDmHostWinStartRow; ++i) press(kPlPadUp);
    press(kPlPadA);
    ASSERT_TRUE(tickTo("HostIdle")) << now();  // the guest is in
    std::fprintf(log, "room %s\n", dmLobbyCurrent()->hostRoom.panels[1].plate.Name());
  } else {
    press(kPlPadA);  // row 0: quick match
    ASSERT_TRUE(tickTo("RoomIdle")) << now();
    std::fprintf(log, "room %s quick %d\n", dmLobbyCurrent()->guestRoom.panels[0].plate.Name(),
                 dmLobbyCurrent()->guestRoom.quickMatch ? 1 : 0);
  }
  press(kPlPadA);  // ready
  ASSERT_TRUE(tickTo("ExitWait")) << now();
  std::fprintf(log, "start result %d stage %d play %d values %d %d exchanged %d\n", dmLobbyCurrent()->result,
               int{gmStageNo}, int{gmPlayMode}, gmStartValue[0], gmStartValue[1], gmNetProgressFlags.exchanged);
  ASSERT_TRUE(tickTo("gone"));
  std::fprintf(log, "exit %d matching %d\n", aoSessionInGame() ? 1 : 0, aoMatchingActive);
  for (const char* release = std::getenv("KY_NET_PEER_RELEASE"); release && PeerClock::now() < deadline &&
                                                                 access(release, F_OK) != 0;)
    tick();
  std::fclose(log);
}

using twoproc::TwoProcess;

TEST_F(TwoProcess, AQuickMatchFindsTheHostsLobbyAndBothStart) {
  r.peerTest = "LobbyPeer.Match";
  r.run();
  for (int i = 0; i < 2; ++i) EXPECT_EQ(r.peers[i].status, 0) << i;
  EXPECT_EQ(r.line(0, "room"), "room Gil");
  EXPECT_EQ(r.line(1, "room"), "room Hana quick 1");
  // Both leave with the same stage and the swapped progress; the session
  // stays in game and the matching is over.
  int result[2], stage[2], play[2], v0[2], v1[2], swapped[2];
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(std::sscanf(r.line(i, "start").c_str(), "start result %d stage %d play %d values %d %d exchanged %d",
                          &result[i], &stage[i], &play[i], &v0[i], &v1[i], &swapped[i]),
              6)
        << i;
    EXPECT_EQ(swapped[i], 1) << i;
    EXPECT_EQ(result[i], kDmLobbyResultOnline) << i;  // an act: the online game's road
    EXPECT_EQ(play[i], 0) << i;
    EXPECT_EQ(r.line(i, "exit"), "exit 1 matching 0") << i;
  }
  EXPECT_EQ(stage[0], stage[1]);
  // Each puts its own player first.
  EXPECT_EQ(v0[0], v1[1]);
  EXPECT_EQ(v1[0], v0[1]);
}

}  // namespace
