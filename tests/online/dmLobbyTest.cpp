// The lobby program on the message box's frame with the in-memory online
// service: its start and the main menu's questions, the two menus, two
// players on one machine, the sign-in path, the exits with their fade and
// results, an invitation, the draw keys and passes, and the teardown with
// its draw fence and its "DISCONNECT" notice. The lobby's archives are
// absent (they count as settled) except where the assets are under test.
#include <gtest/gtest.h>
#include <unistd.h>

#include <utility>
#include <string>
#include <vector>

#include "framework/kyTrace.h"
#include "framework/kyDraw.h"
#include "framework/kyRender.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/base/gmGameGlobals.h"
#include "frontend/dmFrontHooks.h"
#include "online/aoSysHooks.h"
#include "online/gmNetProgress.h"
#include "online/lobby/dmLobby.h"
#include "tests/online/dmLobbyStateNames.h"
#include "online/net/aoContext.h"
#include "online/net/aoSession.h"
#include "platform/plCallLog.h"
#include "platform/online/plOnlineApi.h"
#include "platform/online/plOnlineEnet.h"
#include "platform/online/plOnlineSecret.h"
#include "platform/plOnline.h"
#include "platform/plWindow.h"
#include "shell/gsSeq.h"
#include "shell/gsUserSetup.h"
#include "tests/platform/online/plOnlineTestSupport.h"
#include "tests/support/writers/stages/clipArchiveWriter.h"
#include "tests/support/writers/common/kybWriter.h"
#include "tests/support/writers/media/msgFileWriter.h"
#include "tests/ui/dmMsgBoxTestSupport.h"
#include "tests/support/harness/wallWait.h"
#include "ui/dmFade.h"
#include "ui/dmMenuCommon.h"
#include "ui/dmMsgText.h"

namespace {

using lobbytest::noteState;
using lobbytest::stateNow;

constexpr uint16_t kLobbyA = kPlPadA, kLobbyB = kPlPadB, kLobbyDown = kPlPadDown, kLobbyStart = kPlPadStart;
constexpr uint64_t kInvited = 0x0180000000000042ull;

// The draw keys whose commands a render pass carried out, in order.
std::vector<uint32_t> gKeysRun;

class LobbyTest : public uitest::MsgBoxFrame {
 protected:
  void SetUp() override {
    MsgBoxFrame::SetUp();
    for (const char* kind : {"MULTIPLAY003", "ONLINE006", "DISCONNECT"})
      msgFixtureStore(data.root.string(),
                      {msgFilePath(kind, kGsLangEnglish), msgFileWrite({.width = 200, .height = 40})});
    plOnlineConfig() = PL_ONLINE_CONFIG{};
    ASSERT_TRUE(plOnlineInit());
    aoCtx() = AO_CONTEXT{};
    gsSeqState = GS_SEQ_STATE{};
    gsSeqState.table = gsSeqTable;
    gsSeqState.count = kGsSeqEntryCount;
    gsSeqState.current = &gsSeqTable[4];
    gsSeqState.currentNo = 4;
    gsSeqState.pendingNo = -1;
    gmGameFlags = 0;
    gmOnlinePlay = 0;
    dmLobbyDone = -1;
    gKeysRun.clear();
  }
  void TearDown() override {
    delete dmLobbyCurrent();
    stepUntil([] {
      if (dmMenuKitIsReleased()) return true;
      dmMenuKitRelease();
      return false;
    });
    for (GsUserSetup*& s : gsUserSetupObject) delete s;
    dmFadeEnd();
    aoSessionDelete();
    aoCtx() = AO_CONTEXT{};
    plOnlineSetLoggedOn(true);
    plOnlineShutdown();
    gsSeqState = GS_SEQ_STATE{};
    gsSeqState.pendingNo = -1;
    gmGameFlags = 0;
    gmOnlinePlay = 0;
    PlPadState none;
    plInputHeadlessSetPad(1, &none);
    MsgBoxFrame::TearDown();
  }

  dmLobby* lobby() const { return dmLobbyCurrent(); }
  std::string now() const { return stateNow(); }
  // Steps with buttons held on pad 0 and records each state entered.
  void stepRec(uint16_t buttons = 0) {
    step(buttons);
    noteState(&seen, now());
  }
  bool stepTo(const std::string& want) {
    return testwait::stepUntil([&] { return now() == want; }, [this] { stepRec(); });
  }
  void press(uint16_t buttons) {
    stepRec(buttons);
    stepRec();
  }
  void start() {
    ASSERT_EQ(dmLobbyStart(dmLobbyGet()), 1);
    ASSERT_TRUE(stepTo("MenuInput")) << now();
  }
  void pad1(uint16_t buttons) {
    PlPadState s;
    s.buttons = buttons;
    plInputHeadlessSetPad(1, &s);
  }
  bool seenInOrder(const std::vector<std::string>& want) const { return lobbytest::seenInOrder(seen, want); }
  int32_t noticeKind() const { return lobby()->notice.box.MessageKind(); }

  std::vector<std::string> seen;
};

TEST_F(LobbyTest, TheMainMenusQuestions) {
  struct Case {
    int32_t invite, flags, active;
    bool signedIn;
    int want;
  };
  const Case cases[] = {
      {1, 0, 0, true, 2},           {0, kGmGfOnline, 0, false, 1}, {0, 0, 1, true, 1},
      {0, 0, 1, false, 0},          {0, 0, 0, true, 0},
  };
  for (const Case& c : cases) {
    aoCtx().joinInvitation = c.invite;
    gmGameFlags = static_cast<uint32_t>(c.flags);
    aoCtx().lobbyActive = c.active;
    plOnlineSetLoggedOn(c.signedIn);
    EXPECT_EQ(dmLobbyNetState(), c.want);
  }
  aoCtx() = AO_CONTEXT{};
  gmGameFlags = 0;
  plOnlineSetLoggedOn(true);

  EXPECT_EQ(dmLobbyIsGone(), 1);
  gmStageNo = 12;
  gmOnlinePlay = 1;
  gmPlayMode = 0;
  ASSERT_NE(dmLobbyGet(), nullptr);
  EXPECT_EQ(dmLobbyIsGone(), 0);
  EXPECT_EQ(dmLobbyStart(lobby()), 1);
  EXPECT_EQ(lobby()->flags, kDmLobbyAlive);
  EXPECT_EQ(dmLobbyDone, 0);
  EXPECT_EQ(gmStageNo, 0);
  EXPECT_EQ(gmOnlinePlay, 0);
  EXPECT_EQ(gmPlayMode, 4);
  EXPECT_EQ(dmLobbyStart(lobby()), 0);  // running
  EXPECT_EQ(lobby()->layer.IsReleased(), false);
}

TEST_F(LobbyTest, TheMainMenuReachesTheLobbyThroughTheFrontEndsTable) {
  DM_FRONT_HOOKS hooks{};
  aoFrontHooksFill(&hooks);
  dmFrontSetHooks(hooks);
  const DM_FRONT_HOOKS& h = dmFrontHooks();
  EXPECT_EQ(h.lobbyIsGone(), 1);
  EXPECT_EQ(h.lobbyNetState(), 0);
  ASSERT_EQ(h.lobbyStart(), 1);
  EXPECT_EQ(h.lobbyStart(), 0);
  ASSERT_TRUE(stepTo("MenuInput"));
  h.lobbyRelease();  // the main menu's teardown
  ASSERT_TRUE(stepTo("gone")) << now();
  EXPECT_EQ(h.lobbyIsGone(), 1);
  EXPECT_EQ(h.lobbyDone(), 0);
  dmFrontSetHooks(DM_FRONT_HOOKS{});
}

TEST_F(LobbyTest, TheFirstMenusRowsAndACancelThatEndsWithoutAFade) {
  const uint32_t traced = kyTraceEventCount();
  start();
  EXPECT_TRUE(lobby()->layer.IsReady());
  EXPECT_TRUE(lobby()->backdrop.highlighted);
  EXPECT_EQ(dmMenuPanelStackGet()->Count(), 1);
  dmListMenu& m = lobby()->menu;
  ASSERT_EQ(m.RowCount(), 2);
  EXPECT_EQ(m.cursor.upper, 2);
  const int32_t want[2][9] = {{0, 6, 5, 11, 4, 10, 1, 8, 3}, {12, 18, 17, 23, 16, 22, 13, 20, 15}};
  for (int r = 0; r < 2; ++r) {
    EXPECT_EQ(m.Row(r).focusedHeight, 85.0f);
    EXPECT_EQ(m.Row(r).unfocusedHeight, 60.0f);
    for (int k = 0; k < 3; ++k)
      for (int s = 0; s < 9; ++s) EXPECT_EQ(m.Row(r).items[k].tracks[s], want[r][s]) << r << k << s;
  }
  EXPECT_EQ(m.Row(0).State(), kDmRowFocused);
  EXPECT_EQ(m.Row(1).State(), kDmRowUnfocused);
  press(kLobbyB);
  ASSERT_TRUE(stepTo("gone")) << now();
  // Released last to first: windows, the box, the texture lists, the files.
  EXPECT_TRUE(seenInOrder({"MenuDecide", "MenuWaitClose", "TeardownBegin", "Teardown", "TeardownBox",
                           "TeardownWaitBox", "TeardownTextures", "Finished"}));
  EXPECT_EQ(dmFadeTask(), nullptr);
  EXPECT_EQ(dmLobbyDone, 0);
  EXPECT_EQ(gsSeqState.pendingNo, -1);
  EXPECT_EQ(dmMenuPanelStackGet()->Count(), 0);
  // The trace shows the lobby open and close.
  EXPECT_TRUE(kyTraceEventSince(traced, "lobby opens"));
  EXPECT_TRUE(kyTraceEventSince(traced, "lobby closed: cancelled"));
}

TEST_F(LobbyTest, TwoPlayersOnOneMachine) {
  start();
  press(kLobbyA);  // row 0
  ASSERT_TRUE(stepTo("LocalWaitPad")) << now();
  EXPECT_EQ(noticeKind(), dmLobbyMsgKind("MULTIPLAY003"));
  EXPECT_TRUE(lobby()->notice.BoxShown());
  // Start on the main player's own pad is ignored.
  for (int i = 0; i < 5; ++i) stepRec(kLobbyStart);
  EXPECT_EQ(now(), "LocalWaitPad");
  EXPECT_EQ(gsUserSetupObject[1], nullptr);
  // A set-up that fails waits for a pad again.
  pad1(kLobbyStart);
  stepRec();
  ASSERT_EQ(now(), "LocalWaitSetup");
  ASSERT_NE(gsUserSetupObject[1], nullptr);
  EXPECT_EQ(gsUserSetupObject[1]->Pad(), 1);
  pad1(0);
  delete gsUserSetupObject[1];
  ASSERT_TRUE(stepTo("LocalWaitPad"));
  EXPECT_TRUE(lobby()->notice.BoxShown());  // the notice stays up
  // Cancel goes back to the first menu.
  press(kLobbyB);
  ASSERT_TRUE(stepTo("MenuInput")) << now();
  EXPECT_TRUE(seenInOrder({"LocalCancel", "LocalWaitClose", "MenuOpen"}));
  // Again, and the second player joins: result 4 at the end of the fade.
  press(kLobbyA);
  ASSERT_TRUE(stepTo("LocalWaitPad"));
  pad1(kLobbyStart);
  ASSERT_TRUE(stepTo("ExitWait")) << now();
  pad1(0);
  EXPECT_EQ(gsSubPadIndex, 1);
  EXPECT_EQ(lobby()->result, kDmLobbyResultLocal);
  ASSERT_NE(dmFadeRecord(), nullptr);
  EXPECT_EQ(dmFadeRecord()->length, 32.0f);
  EXPECT_EQ(dmLobbyDone, 0);  // not before the fade has ended
  ASSERT_TRUE(stepTo("Teardown"));
  EXPECT_EQ(dmLobbyDone, 1);
  EXPECT_EQ(gmOnlinePlay, 1);
  EXPECT_EQ(gsSeqState.lastExit, 4);
  gmGameFlags = 0x1234;
  gsSeqState.pendingNo = 6;  // the game follows: the game flags start afresh
  ASSERT_TRUE(stepTo("gone"));
  EXPECT_NE(gmGameFlags, 0x1234u);
}

TEST_F(LobbyTest, SigningInAndTheOnlineMenu) {
  start();
  stepRec(kLobbyDown);
  stepRec();
  EXPECT_EQ(lobby()->menu.cursor.current, 1);
  press(kLobbyA);
  ASSERT_TRUE(stepTo("OnlineInput")) << now();
  EXPECT_EQ(aoCtx().lobbyActive, 1);
  // The online menu opens in the frame the sign-in is seen.
  EXPECT_TRUE(seenInOrder({"MenuWaitClose", "SignIn", "OnlineWaitOpen"}));
  dmListMenu& m = lobby()->menu;
  ASSERT_EQ(m.RowCount(), 3);
  for (int r = 0; r < 3; ++r) EXPECT_EQ(m.Row(r).items[2].tracks[0], 12 * r);
  // Cancel leaves the online menu: the lobby is no longer active.
  press(kLobbyB);
  ASSERT_TRUE(stepTo("MenuInput")) << now();
  EXPECT_TRUE(seenInOrder({"OnlineWaitClose", "OnlineLeave", "MenuOpen"}));
  EXPECT_EQ(aoCtx().lobbyActive, 0);
}

TEST_F(LobbyTest, ACancelWhileSigningInForgetsTheLobbyInItsFirstFrame) {
  plOnlineSetLoggedOn(true);
  start();
  stepRec(kLobbyDown);
  stepRec();
  // B held from the decide on: the sign-in sees the cancel.
  press(kLobbyA);
  ASSERT_TRUE(stepTo("SignIn"));
  stepRec(kLobbyB);
  ASSERT_TRUE(stepTo("MenuInput")) << now();
  EXPECT_TRUE(seenInOrder({"SignInAbort", "SignInLost", "SignInForget", "SignInClose", "MenuOpen"}));
  const auto forget = std::count(seen.begin(), seen.end(), "SignInForget");
  EXPECT_EQ(forget, 1);
  EXPECT_EQ(aoCtx().lobbyActive, 0);
}

// The game hosts the service; its account then signs in elsewhere (with
// its secret), which turns the game away. Asked for online play, the lobby
// shows why in the platform's notice box and goes back to its menu.
TEST_F(LobbyTest, ASignInTurnedAwayIsShownWithItsReason) {
  OnlineTempDir dir;
  plOnlineShutdown();
  plOnlineConfig().hostPort = 0;
  plOnlineConfig().account = 31;
  plOnlineConfig().secretPath = dir.file("account.key");
  ASSERT_TRUE(plOnlineInit());
  // The game's sign-in ends once it has answered the service's challenge.
  ASSERT_TRUE(testwait::stepUntil([] { return plOnlineCurrentClient()->signedIn(); }, [] {
    plOnlineRunCallbacks();
    usleep(2000);
  }));
  PL_ONLINE_CLIENT_CONFIG elsewhere;
  elsewhere.account = 31;
  elsewhere.service = "memory";  // the game's name of a service of its own that keeps no store
  ASSERT_EQ(plOnlineLoadSecret(plOnlineConfig().secretPath, &elsewhere.secret), kPlSecretKept);
  PlOnlineClient other(elsewhere, plOnlineEnetConnect("127.0.0.1", plOnlineHostedPort(), 5000));
  testwait::stepUntil([] { return !plOnlineLoggedOn(); }, [&] {
    plOnlineRunCallbacks();
    other.runCallbacks();
    usleep(2000);
  });
  ASSERT_FALSE(plOnlineLoggedOn());
  static std::vector<std::string> shown;
  shown.clear();
  plMessageBoxSetHook([](const PlMessageBoxDesc& box) {
    shown.push_back(box.text);
    return PlAnswer::Yes;
  });
  start();
  stepRec(kLobbyDown);
  press(kLobbyA);
  ASSERT_TRUE(stepTo("MenuInput")) << now();
  plMessageBoxSetHook(nullptr);
  EXPECT_TRUE(seenInOrder({"SignIn", "SignInAbort", "SignInClose", "MenuOpen"}));
  EXPECT_EQ(shown, std::vector<std::string>{"Not signed in to the lobby service: this account signed in on the lobby "
                                            "service from elsewhere (the newer sign-in holds it)."});
}

TEST_F(LobbyTest, SignedOutInTheOnlineMenuLeavesWithResult9) {
  const uint32_t traced = kyTraceEventCount();
  start();
  stepRec(kLobbyDown);
  press(kLobbyA);
  ASSERT_TRUE(stepTo("OnlineInput"));
  plOnlineSetLoggedOn(false);
  ASSERT_TRUE(stepTo("Teardown")) << now();
  EXPECT_TRUE(seenInOrder({"SignedOut", "ExitWait", "TeardownBegin"}));
  EXPECT_EQ(lobby()->result, kDmLobbyResultSignedOut);
  EXPECT_EQ(dmLobbyDone, 1);
  EXPECT_EQ(gsSeqState.pendingNo, 16);
  EXPECT_EQ(gsSeqState.pending, &gsSeqTable[16]);
  ASSERT_TRUE(stepTo("gone"));
  EXPECT_TRUE(kyTraceEventSince(traced, "lobby closed: signed out"));
}

TEST_F(LobbyTest, AnOnlineStartLeavesWithItsResultAtTheEndOfTheFade) {
  for (int32_t r : {kDmLobbyResultOnline, kDmLobbyResultSpecial}) {
    const uint32_t traced = kyTraceEventCount();
    start();
    gmOnlinePlay = 0;
    lobby()->result = r;  // as the matchmaking's start sets it
    lobby()->state.Set(&dmLobby::StExitFade);
    ASSERT_TRUE(stepTo("ExitWait"));
    int frames = 0;
    while (now() == "ExitWait" && frames < 100) {
      EXPECT_EQ(dmLobbyDone, 0);
      stepRec();
      ++frames;
    }
    EXPECT_GE(frames, 31);
    EXPECT_EQ(dmLobbyDone, 1);
    EXPECT_EQ(gmOnlinePlay, 1);
    EXPECT_EQ(gsSeqState.lastExit, r);
    ASSERT_TRUE(stepTo("gone"));
    EXPECT_TRUE(kyTraceEventSince(traced, "lobby closed: a game starts"));
  }
}

TEST_F(LobbyTest, AnInvitationSkipsTheMenus) {
  aoCtx().joinInvitation = 1;
  aoCtx().invitedLobby = kInvited;
  ASSERT_EQ(dmLobbyStart(dmLobbyGet()), 1);
  ASSERT_TRUE(stepTo("SignIn")) << now();
  EXPECT_EQ(lobby()->flags & kDmLobbyInvite, kDmLobbyInvite);
  EXPECT_EQ(lobby()->invitedLobby, kInvited);
  EXPECT_EQ(aoCtx().joinInvitation, 0);
  EXPECT_EQ(aoCtx().lobbyActive, 1);
  EXPECT_EQ(std::count(seen.begin(), seen.end(), "MenuOpen"), 0);
  // The invited lobby is opened at once; the quick match then waits for the join.
  ASSERT_TRUE(stepTo("QuickJoin")) << now();
  EXPECT_TRUE(seenInOrder({"OnlineEnter", "QuickOpen", "QuickWaitNotice", "QuickSession", "QuickJoin"}));
  EXPECT_EQ(std::count(seen.begin(), seen.end(), "QuickSearch"), 0);
  ASSERT_NE(aoSessionGet(), nullptr);
  EXPECT_EQ(aoMatchingActive, 1);
}

// Records a call under each of the lobby's keys in the frame's list.
class LobbyDrawTest : public LobbyTest {
 protected:
  void beforeListSwap() override {
    for (uint32_t key : {kDmLobbyKeyWindows, kDmLobbyKeyViews, kDmLobbyKeyWidgets, kDmLobbyKeyNotice})
      kyDrawPushCall(
          key, [](void* data, uint32_t, uint32_t) { gKeysRun.push_back(*static_cast<const uint32_t*>(data)); }, &key,
          sizeof key);
  }
};

TEST_F(LobbyDrawTest, TheFourPassesEachFrameAndTheNoticePassWhileClosing) {
  start();
  gKeysRun.clear();
  step();
  const std::vector<uint32_t> want = {kDmLobbyKeyWindows, kDmLobbyKeyViews, kDmLobbyKeyWidgets, kDmLobbyKeyNotice};
  EXPECT_EQ(gKeysRun, want);
  // A slow teardown: the link does not let go.
  lobby()->link.flags = kDmLinkRunning;
  press(kLobbyB);
  ASSERT_TRUE(stepTo("Teardown"));
  for (int i = 0; i < 12; ++i) stepRec();
  EXPECT_EQ(now(), "Teardown");
  EXPECT_EQ(lobby()->flags & kDmLobbyNoticeUp, kDmLobbyNoticeUp);
  ASSERT_TRUE(stepUntil([&] { return lobby()->notice.BoxShown(); }));
  EXPECT_EQ(noticeKind(), dmLobbyMsgKind("DISCONNECT"));
  gKeysRun.clear();
  step();
  EXPECT_EQ(std::count(gKeysRun.begin(), gKeysRun.end(), kDmLobbyKeyNotice), 2);  // its own pass and the closing one
  lobby()->link.flags = 0;
  ASSERT_TRUE(stepTo("gone")) << now();
}

TEST_F(LobbyTest, TheTeardownWaitsForTheRenderThreadToLetGoOfTheDrawData) {
  start();
  press(kLobbyB);
  ASSERT_TRUE(stepTo("Teardown"));
  for (int i = 0; i < 5; ++i) frame();  // no render pass: the fence stays
  EXPECT_EQ(now(), "Teardown");
  EXPECT_EQ(lobby()->drawFence.load(), -1);
  pass();
  EXPECT_EQ(lobby()->drawFence.load(), 0);
  ASSERT_TRUE(stepTo("gone"));
}

}  // namespace
