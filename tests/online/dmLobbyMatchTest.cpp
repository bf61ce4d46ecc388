// The lobby's matchmaking against a scripted peer of the same process (two
// online contexts on one in-memory service): the quick match that finds
// nothing and keeps trying, a quick match and a hosted lobby that both go
// from the online menu through the room and the ready link to the stage
// start, the settings window's values, and the stage start's values.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/manager/flow/gmHooksFill.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/base/gmGameGlobals.h"
#include "online/aoSysHooks.h"
#include "online/gmNetProgress.h"
#include "online/lobby/dmLobby.h"
#include "online/net/aoContext.h"
#include "online/net/aoLobbySession.h"
#include "online/net/aoSession.h"
#include "online/net/aoSync.h"
#include "platform/online/plOnlineApi.h"
#include "platform/plOnline.h"
#include "shell/gsSeq.h"
#include "shell/gsStageStart.h"
#include "shell/gsSysHooks.h"
#include "tests/online/dmLobbyStateNames.h"
#include "tests/platform/online/plOnlineTestSupport.h"
#include "tests/support/writers/media/csbWriter.h"
#include "tests/support/writers/media/msgFileWriter.h"
#include "tests/ui/dmMsgBoxTestSupport.h"
#include "tests/support/harness/wallWait.h"
#include "ui/dmAnnounce.h"
#include "ui/dmFade.h"
#include "ui/dmKitHooks.h"
#include "ui/dmMenuCommon.h"
#include "ui/dmMsgBox.h"

namespace {

using lobbytest::noteState;
using lobbytest::stateNow;

constexpr uint16_t kMatchA = kPlPadA, kMatchB = kPlPadB, kMatchDown = kPlPadDown, kMatchUp = kPlPadUp;
constexpr uint16_t kMatchRight = kPlPadRight;

// The game's stage globals take the stage start while it lives.
struct StageHooks {
  StageHooks() : saved(gsSysHooks()) {
    GS_SYS_HOOKS h = saved;
    gmSysHooksFill(&h);
    gsSysSetHooks(h);
  }
  ~StageHooks() { gsSysSetHooks(saved); }
  GS_SYS_HOOKS saved;
};

class MatchTest : public uitest::MsgBoxFrame {
 protected:
  void SetUp() override {
    MsgBoxFrame::SetUp();
    for (const char* kind : {"MULTIPLAY003", "ONLINE001", "ONLINE003", "ONLINE006", "ONLINE015", "ONLINE016",
                             "DISCONNECT", "NO_SESSION", "CANCEL", "GUEST01", "GUEST02", "GUEST03"})
      msgFixtureStore(data.root.string(),
                      {msgFilePath(kind, kGsLangEnglish), msgFileWrite({.width = 200, .height = 40})});
    plOnlineConfig() = PL_ONLINE_CONFIG{};
    ASSERT_TRUE(plOnlineInit());
    world = std::make_unique<OnlineWorld>();
    world->add(11, "Alice");
    world->add(12, "Bob");
    pool0 = kyDefaultTaskManager;
    pool1 = kyTaskManagerCreate(32, 32);
    ctx[0].client = &world->c(0);
    ctx[0].pool = pool0;
    ctx[1].client = &world->c(1);
    ctx[1].pool = pool1;
    aoContextUse(&ctx[0]);
    gsSeqState = GS_SEQ_STATE{};
    gsSeqState.table = gsSeqTable;
    gsSeqState.count = kGsSeqEntryCount;
    gsSeqState.current = &gsSeqTable[4];
    gsSeqState.currentNo = 4;
    gsSeqState.pendingNo = -1;
    gmGameFlags = 0;
    gmOnlinePlay = 0;
    gmNetProgressReset();
    aoMatchingActive = 0;
    aoOnlineSide = 0;
  }
  void TearDown() override {
    aoContextUse(&ctx[0]);
    delete dmLobbyCurrent();
    stepUntil([] {
      if (dmMenuKitIsReleased()) return true;
      dmMenuKitRelease();
      return false;
    });
    dmFadeEnd();
    for (int i = 0; i < 2; ++i) {
      aoContextUse(&ctx[i]);
      delete gmNetExchangeGet();
      aoSyncDropChannels();
      aoSyncManagerDelete();
      aoSessionDelete();
    }
    aoContextUse(nullptr);
    kyDefaultTaskManager = pool0;
    kyTaskManagerDestroy(pool1);
    world.reset();
    plOnlineSetLoggedOn(true);
    plOnlineShutdown();
    gsSeqState = GS_SEQ_STATE{};
    gsSeqState.pendingNo = -1;
    gmGameFlags = 0;
    gmOnlinePlay = 0;
    gmNetProgressFlags = GM_NET_PROGRESS_FLAGS{};
    MsgBoxFrame::TearDown();
  }

  dmLobby* lobby() const { return dmLobbyCurrent(); }
  std::string now() const { return stateNow(); }
  // One frame of the lobby (context 0), then one of the scripted peer.
  void tick(uint16_t buttons = 0) {
    aoContextUse(&ctx[0]);
    step(buttons);
    aoContextUse(&ctx[1]);
    if (aoSyncGet()) aoSyncSendStep();
    aoSessionStep();
    aoSessionRun();
    if (aoSyncGet() && aoCtx().channel) aoSyncReceive();
    if (peerScript) peerScript();
    peerLink.Update();
    if (gmNetExchange* x = gmNetExchangeGet()) x->Update(0);
    aoContextUse(&ctx[0]);
    noteState(&seen, now());
  }
  // Ticks until the lobby is in state `want`; the peer's and the service's
  // answers come on their own time, so the bound is wall time.
  bool tickTo(const std::string& want) {
    return testwait::stepUntil([&] { return now() == want; }, [this] { tick(); });
  }
  // Ticks until done holds, the buttons held on every other frame (first
  // first, then second, and so on): a player reading notices and closing
  // them.
  template <class F>
  bool tickPressingUntil(F done, uint16_t first, uint16_t second) {
    int i = 0;
    return testwait::stepUntil(done, [&] { tick(i++ % 2 ? second : first); });
  }
  void press(uint16_t buttons) {
    tick(buttons);
    tick();
  }
  bool seenInOrder(const std::vector<std::string>& want) const { return lobbytest::seenInOrder(seen, want); }
  // From the start to the online menu (signed in).
  void toOnlineMenu() {
    ASSERT_EQ(dmLobbyStart(dmLobbyGet()), 1);
    ASSERT_TRUE(tickTo("MenuInput")) << now();
    tick(kMatchDown);
    tick();
    press(kMatchA);
    ASSERT_TRUE(tickTo("OnlineInput")) << now();
  }
  void peer(const std::function<void()>& f) {
    aoContextUse(&ctx[1]);
    f();
    aoContextUse(&ctx[0]);
  }
  // The peer opens a lobby of (mode, act) and hosts it.
  void peerHosts(int32_t mode, int32_t act) {
    peer([=] {
      aoSessionOpen(AO_LOBBY_SETTINGS{1, 0, mode, act, aoSessionRegion(), 0, static_cast<int32_t>(gmNetOpenBothMask())});
      aoSessionCreateLobby(0);
    });
  }
  // In the peer's script: the peer searches, joins the first lobby found and
  // sets its link up as a guest, a step a frame as each is ready (*step 0 to
  // 3); false when it took no step.
  bool peerJoinStep(int* step) {
    if (*step == 0 && aoSessionState() == 0) {
      aoSessionSearch();
    } else if (*step == 1 && aoSessionSearchDone() && aoSessionFoundCount() > 0) {
      aoSessionJoinFound(0);
    } else if (*step == 2 && aoSessionJoinDone() && aoSessionState() == aoLobbySession::kInLobby) {
      peerLink.Setup(false, true);
    } else {
      return false;
    }
    ++*step;
    return true;
  }
  // In the peer's script: the hosting peer's link, set up once the lobby's
  // player has joined its lobby.
  void peerHostLinkStep(bool modeZero) {
    if (aoSessionLobbyCount() == 2 && peerLink.IsReleased() && !(peerLink.flags & kDmLinkDone) &&
        aoSessionState() == aoLobbySession::kInLobby)
      peerLink.Setup(true, modeZero);
  }

  StageHooks hooks;
  std::unique_ptr<OnlineWorld> world;
  KY_TASK_MANAGER* pool0 = nullptr;
  KY_TASK_MANAGER* pool1 = nullptr;
  AO_CONTEXT ctx[2];
  dmLobbyLink peerLink;
  std::function<void()> peerScript;
  std::vector<std::string> seen;
};

TEST_F(MatchTest, AQuickMatchThatFindsNothingKeepsSearchingUntilCancelled) {
  toOnlineMenu();
  press(kMatchA);  // row 0: quick match
  ASSERT_TRUE(tickTo("QuickRetryWait")) << now();
  EXPECT_TRUE(seenInOrder({"QuickOpen", "QuickWaitNotice", "QuickSession", "QuickSearch", "QuickNone"}));
  EXPECT_EQ(dmLobbyPlayerMarkers[0], 1);
  EXPECT_EQ(dmLobbyPlayerMarkers[1], 1);
  EXPECT_EQ(aoMatchingActive, 1);
  EXPECT_EQ(lobby()->notice.box.MessageKind(), dmLobbyMsgKind("ONLINE001"));
  // 60 frames later a new session searches again.
  int waited = 0;
  while (now() == "QuickRetryWait" && waited < 100) {
    tick();
    ++waited;
  }
  EXPECT_GE(waited, 60);
  EXPECT_EQ(now(), "QuickSession");
  ASSERT_TRUE(tickTo("QuickRetryWait")) << now();
  EXPECT_GE(aoNetModeGet(), 2);  // a second session, not a lost one
  tick(kMatchB);
  ASSERT_TRUE(tickTo("OnlineInput")) << now();
  EXPECT_TRUE(seenInOrder({"QuickClose", "QuickWaitClose", "ShutdownBegin", "Shutdown", "ShutdownViews",
                           "ShutdownDone", "OnlineOpen"}));
  EXPECT_EQ(aoSessionGet(), nullptr);
  EXPECT_EQ(aoMatchingActive, 0);
}

TEST_F(MatchTest, LosingTheOnlineModeInAQuickMatchShowsNoSession) {
  toOnlineMenu();
  press(kMatchA);
  ASSERT_TRUE(tickTo("QuickRetryWait")) << now();
  ASSERT_TRUE(tickTo("QuickSearch")) << now();
  aoNetModeSet(kAoModeSignedIn);
  ASSERT_TRUE(tickTo("NoSessionNotice")) << now();
  EXPECT_TRUE(seenInOrder({"LostSession", "LostWaitClose", "NoSessionNotice"}));
  for (int i = 0; i < 40; ++i) tick();
  EXPECT_EQ(lobby()->notice.box.MessageKind(), dmLobbyMsgKind("NO_SESSION"));
}

// The peer hosts; the lobby's quick match finds and joins it, both mark
// themselves ready, the progress is swapped and the guest starts the stage.
TEST_F(MatchTest, AQuickMatchJoinsAHostAndStartsTheStageAsGuest) {
  gmPlayMode = 4;
  gmNetProgress[0].clearedMask = 0;
  peerHosts(1, 20);
  bool peerReady = false;
  peerScript = [&] {
    peerHostLinkStep(false);
    if (peerReady && peerLink.IsReady()) peerLink.own.flags |= kAoReadyReady;
  };
  toOnlineMenu();
  press(kMatchA);
  ASSERT_TRUE(tickTo("RoomIdle")) << now();
  EXPECT_TRUE(seenInOrder({"QuickSearch", "QuickJoin", "QuickClose", "QuickWaitClose", "RoomOpen", "RoomWaitLink",
                           "RoomNames", "RoomIdle"}));
  EXPECT_EQ(lobby()->chosen.act, 20);
  EXPECT_TRUE(lobby()->guestRoom.quickMatch);
  // Member 0 is the host (the peer, Bob); the lobby's player 1 keeps the
  // panels in place.
  EXPECT_STREQ(lobby()->guestRoom.panels[0].plate.Name(), "Bob");
  EXPECT_STREQ(lobby()->guestRoom.panels[1].plate.Name(), "Alice");
  EXPECT_FALSE(lobby()->guestRoom.arrangement);
  press(kMatchA);
  ASSERT_TRUE(tickTo("RoomReady")) << now();
  peerReady = true;
  ASSERT_TRUE(tickTo("RoomStartNotice")) << now();
  int frames = 0;
  while (now() == "RoomStartNotice" && frames < 400) {
    tick();
    ++frames;
  }
  // Counter 0 to 271: it leaves once the counter is above 270.
  EXPECT_EQ(frames, 272);
  ASSERT_TRUE(tickTo("ExitWait")) << now();
  // Act 20 is a special stage; the lobby's player 1 keeps the guest first.
  EXPECT_EQ(lobby()->result, kDmLobbyResultSpecial);
  EXPECT_EQ(gmStageNo, 20);
  EXPECT_EQ(gmPlayMode, 1);
  EXPECT_EQ(gmPlayValue, 4);
  EXPECT_EQ(gmStartValue[0], 0);
  EXPECT_EQ(gmStartValue[1], -1);
  EXPECT_EQ(aoOnlineSide, 0);
  EXPECT_EQ(gmNetProgressFlags.exchanged, 1);

  // The lobby hands the game over and ends, and the matching with it: the
  // announcement due between the game's stages shows (the kit reads the
  // flag and the progress records through the slots the program fills).
  const DM_KIT_HOOKS savedKit = dmKitHooks();
  DM_KIT_HOOKS kit = savedKit;
  aoKitHooksFill(&kit);
  dmKitSetHooks(kit);
  const GS_SYS_HOOKS savedSys = gsSysHooks();
  GS_SYS_HOOKS sys = savedSys;
  aoSysHooksFill(&sys);
  gsSysSetHooks(sys);
  gmNetProgress[0].openMask |= 0x2;
  gmNetProgress[1].openMask |= 0x2;
  EXPECT_EQ(dmAnnounceIsDue(0), 0);  // still matching
  ASSERT_TRUE(tickTo("gone"));
  EXPECT_EQ(aoMatchingActive, 0);
  msgFixtureStore(data.root.string(), {msgFilePath("TAG01", kGsLangEnglish), msgFileWrite({.width = 400, .height = 60})});
  msgFixtureStore(data.root.string(), {kDmAnnounceCueSheet, csbWrite({})});
  ASSERT_NE(dmAnnounceCreate(0), nullptr);
  bool shown = false;
  int i = 0;
  testwait::stepUntil([&] { return shown || !dmAnnounceActive(); }, [&] {
    const dmMsgBox* box = dmAnnounceBox(dmAnnounceActive());
    shown = box && box->IsShowing() && box->MessageKind() == kDmAnnounceFirstKind;
    tick(i++ % 2 ? 0 : kMatchA);
  });
  EXPECT_TRUE(shown);
  tickPressingUntil([] { return !dmAnnounceActive(); }, kMatchA, 0);
  EXPECT_EQ(dmAnnounceActive(), nullptr);
  dmKitSetHooks(savedKit);
  gsSysSetHooks(savedSys);
}

// The lobby hosts with the settings window; the peer searches and joins.
TEST_F(MatchTest, HostingWaitsAloneThenStartsWithTheGuest) {
  toOnlineMenu();
  tick(kMatchDown);
  tick();
  tick(kMatchDown);
  tick();
  press(kMatchA);  // row 2: host
  ASSERT_TRUE(tickTo("SettingsInput")) << now();
  EXPECT_TRUE(lobby()->settingsWin.host);
  // Row 0 (player) from 1 to 2: the guest plays first.
  ASSERT_EQ(lobby()->settingsWin.values[0], 1);
  press(kMatchRight);
  EXPECT_EQ(lobby()->settingsWin.values[0], 2);
  // Down to the start row.
  for (int i = 0; i < 7 && lobby()->settingsWin.cursor.current != kDmHostWinStartRow; ++i) press(kMatchUp);
  ASSERT_EQ(lobby()->settingsWin.cursor.current, kDmHostWinStartRow);
  press(kMatchA);
  ASSERT_TRUE(tickTo("HostAlone")) << now();
  EXPECT_TRUE(seenInOrder({"SessionOpen", "SessionBoot", "HostOpen", "HostCreate", "HostAlone"}));
  tick();
  EXPECT_STREQ(lobby()->hostRoom.panels[0].plate.Name(), "Alice");
  EXPECT_EQ(lobby()->hostRoom.panels[0].pad, 0);
  EXPECT_FALSE(lobby()->hostRoom.arrangement);  // row 0 is 2
  EXPECT_EQ(lobby()->lastSettings.player, 1);
  EXPECT_EQ(lobby()->lastSettings.reserved, static_cast<int32_t>(gmNetOpenBothMask()));
  // X (0x4000) alone in the lobby opens the overlay's invitation on it.
  press(kPlPadX);
  ASSERT_EQ(world->c(0).overlays().size(), 1u);
  EXPECT_EQ(world->c(0).overlays()[0].id, aoSessionGet()->Lobby());
  EXPECT_EQ(now(), "HostAlone");
  EXPECT_EQ(aoMatchingActive, 1);
  // The peer searches and joins.
  peer([] {
    aoSessionOpen(dmLobbyQuickSettings());
  });
  int peerStep = 0;
  bool peerReady = false;
  peerScript = [&] {
    peerJoinStep(&peerStep);
    if (peerReady && peerLink.IsReady()) peerLink.own.flags |= kAoReadyReady;
  };
  ASSERT_TRUE(tickTo("HostIdle")) << now();
  EXPECT_TRUE(seenInOrder({"HostAlone", "HostGuest", "HostIdle"}));
  EXPECT_STREQ(lobby()->hostRoom.panels[1].plate.Name(), "Bob");
  peerReady = true;
  press(kMatchA);
  ASSERT_TRUE(tickTo("HostStartNotice")) << now();
  ASSERT_TRUE(tickTo("ExitWait")) << now();
  EXPECT_EQ(gmNetProgressFlags.exchanged, 1);
  EXPECT_EQ(gmStartValue[0], -1);  // player word 1 (row 0 is 2): the sub pad first
  EXPECT_EQ(gmStartValue[1], 0);
}

// From the online menu's row 1 to the settings window in search mode, and
// on to the list (the start row is one up from row 0, wrapping).
#define TO_SEARCH_LIST()                                      \
  toOnlineMenu();                                             \
  tick(kMatchDown);                                           \
  tick();                                                     \
  press(kMatchA);                                             \
  ASSERT_TRUE(tickTo("SettingsInput")) << now();              \
  EXPECT_FALSE(lobby()->settingsWin.host);                    \
  press(kMatchUp);                                            \
  ASSERT_EQ(lobby()->settingsWin.cursor.current, kDmHostWinStartRow); \
  press(kMatchA);                                             \
  ASSERT_TRUE(tickTo("ListInput")) << now()

TEST_F(MatchTest, ASearchThatFindsNothingShowsOneEmptyRowAndCancelsBackToTheSettings) {
  TO_SEARCH_LIST();
  EXPECT_TRUE(seenInOrder({"SessionOpen", "SessionBoot", "ListOpen", "ListWaitSearch", "ListInput"}));
  EXPECT_EQ(lobby()->listCursor.count, 1u);
  for (int i = 0; i < 30; ++i) tick();
  EXPECT_EQ(lobby()->notice.box.MessageKind(), dmLobbyMsgKind("ONLINE003"));
  EXPECT_EQ(lobby()->listWin.rows[0].valid, 0);
  tick(kMatchB);
  ASSERT_TRUE(tickTo("SettingsInput")) << now();
  EXPECT_TRUE(seenInOrder({"MatchEnd", "SessionShutdown", "SessionViewsClose", "SettingsResume"}));
  EXPECT_EQ(aoSessionGet(), nullptr);
  EXPECT_EQ(aoMatchingActive, 0);
}

TEST_F(MatchTest, ASearchListsTheHostsLobbyJoinsItAndLeavesTheRoomBackToTheSettings) {
  peerHosts(0, 5);
  peerScript = [&] { peerHostLinkStep(false); };
  TO_SEARCH_LIST();
  tick();
  EXPECT_EQ(lobby()->listCursor.count, 1u);
  EXPECT_EQ(lobby()->listWin.rows[0].valid, 1);
  EXPECT_EQ(lobby()->listWin.rows[0].info.act, 5);
  EXPECT_EQ(std::string(lobby()->listWin.rows[0].info.name).rfind("Bob", 0), 0u);
  press(kMatchA);
  ASSERT_TRUE(tickTo("RoomIdle")) << now();
  EXPECT_TRUE(seenInOrder({"ListJoin", "RoomOpen", "RoomWaitLink", "RoomNames", "RoomIdle"}));
  EXPECT_FALSE(lobby()->guestRoom.quickMatch);
  EXPECT_EQ(lobby()->chosen.act, 5);
  // The guest leaves the room: back to the settings window.
  tick(kMatchB);
  ASSERT_TRUE(tickTo("SettingsInput")) << now();
  EXPECT_TRUE(seenInOrder({"RoomClose", "RoomWaitClose", "RoomDecide", "MatchEnd", "SessionViewsClose",
                           "SettingsResume"}));
  EXPECT_EQ(aoSessionGet(), nullptr);
}

// The start notice about the chosen lobby's stage (act 4, mode 0: open as
// the own exchanged record says; selectable when the peer entered a special
// stage from it and the player did not).
TEST_F(MatchTest, TheStartNoticeByStage) {
  struct Case {
    bool selectable, open;
    const char* kind;  // null: no notice
  };
  const Case cases[] = {
      {false, true, nullptr}, {true, true, "GUEST02"}, {true, false, "GUEST03"}, {false, false, "GUEST01"}};
  ASSERT_EQ(dmLobbyStart(dmLobbyGet()), 1);
  ASSERT_TRUE(tickTo("MenuInput")) << now();
  for (const Case& c : cases) {
    gmNetProgressReset();
    gmNetProgressFlags.exchanged = 1;
    gmNetProgressFlags.rule = 1;
    if (c.open) gmNetProgress[0].openMask |= 1u << 4;
    if (c.selectable) gmNetProgress[1].entryStage[0] = 4;
    lobby()->chosen = AO_LOBBY_INFO{};
    lobby()->chosen.act = 4;
    lobby()->state.Set(&dmLobby::StRoomStartNotice);
    tick();
    const dmLobbyNotice& n = lobby()->notice;
    const int32_t kind = n.HasPending() ? n.pending.kind1 : lobby()->notice.box.MessageKind();
    EXPECT_EQ(kind, c.kind ? dmLobbyMsgKind(c.kind) : -1) << c.selectable << c.open;
    EXPECT_EQ(now(), "RoomStartNotice");
    lobby()->notice.Close();
    testwait::stepUntil([&] { return lobby()->notice.IsClosed(); }, [this] { tick(); });
  }
}

// The session lost in the rooms' ready states: each room leaves its own way
// (the host's ready state back to the online mode and to waiting for a
// guest; otherwise the host closes with result 2, the guest with 3).
TEST_F(MatchTest, ASessionLostWhileReadyLeavesEachRoomItsOwnWay) {
  struct Case {
    void (dmLobby::*state)();
    const char* next;
    int32_t result;  // 99: left as it was
    int32_t mode;
  };
  const Case cases[] = {
      {&dmLobby::StHostReady, "HostGuestLeft", 99, kAoModeOnline},
      {&dmLobby::StRoomReady, "RoomClose", 3, kAoModeSignedIn},
      {&dmLobby::StHostUnready, "HostClose", 2, kAoModeSignedIn},
      {&dmLobby::StRoomUnready, "RoomClose", 3, kAoModeSignedIn},
      {&dmLobby::StHostBothReady, "HostClose", 2, kAoModeSignedIn},
      {&dmLobby::StRoomBothReady, "RoomClose", 3, kAoModeSignedIn},
      {&dmLobby::StHostStartNotice, "HostClose", 2, kAoModeSignedIn},
      {&dmLobby::StRoomStartNotice, "RoomClose", 3, kAoModeSignedIn},
  };
  ASSERT_EQ(dmLobbyStart(dmLobbyGet()), 1);
  ASSERT_TRUE(tickTo("MenuInput")) << now();
  for (const Case& c : cases) {
    lobby()->result = 99;
    aoNetModeSet(kAoModeSignedIn);
    lobby()->state.Set(c.state);
    tick();
    EXPECT_EQ(now(), c.next) << c.next;
    EXPECT_EQ(lobby()->result, c.result) << c.next;
    EXPECT_EQ(aoNetModeGet(), c.mode) << c.next;
  }
}

// The host dismisses the guest (0x20): the guest's link ends by the host's
// cancel, the guest leaves, and the host waits alone again.
TEST_F(MatchTest, TheHostDismissesTheGuestAndWaitsAloneAgain) {
  toOnlineMenu();
  for (int i = 0; i < 2; ++i) {
    tick(kMatchDown);
    tick();
  }
  press(kMatchA);
  ASSERT_TRUE(tickTo("SettingsInput")) << now();
  press(kMatchUp);
  press(kMatchA);
  ASSERT_TRUE(tickTo("HostAlone")) << now();
  peer([] { aoSessionOpen(dmLobbyQuickSettings()); });
  int peerStep = 0;
  peerScript = [&] {
    if (!peerJoinStep(&peerStep) && peerStep == 3 && peerLink.IsReleased()) {
      if (aoLobbySession* s = aoSessionGet()) s->Leave();
      peerStep = 4;
    }
  };
  ASSERT_TRUE(tickTo("HostIdle")) << now();
  press(kPlPadBack);
  ASSERT_TRUE(tickTo("HostAlone")) << now();
  EXPECT_TRUE(seenInOrder({"HostIdle", "HostDismiss", "HostGuestLeft", "HostAlone"}));
  EXPECT_EQ(peerLink.flags & kDmLinkPeerCancel, kDmLinkPeerCancel);
  EXPECT_EQ(lobby()->hostRoom.panels[1].valid, 0);
}

// A quick-match guest dismissed by the host: result 2, "ONLINE015", and
// back to the online menu.
TEST_F(MatchTest, AGuestDismissedByTheHostGoesBackToTheOnlineMenu) {
  peerHosts(0, 3);
  bool dismiss = false;
  peerScript = [&] {
    peerHostLinkStep(true);
    if (dismiss && peerLink.IsReady()) peerLink.own.flags |= kAoReadyCancel;
  };
  toOnlineMenu();
  press(kMatchA);
  ASSERT_TRUE(tickTo("RoomIdle")) << now();
  dismiss = true;
  ASSERT_TRUE(tickTo("RoomWaitClose")) << now();
  EXPECT_EQ(lobby()->result, 2);
  for (int i = 0; i < 30; ++i) tick();
  const dmLobbyNotice& n = lobby()->notice;
  EXPECT_EQ(n.HasPending() ? n.pending.kind1 : n.box.MessageKind(), dmLobbyMsgKind("ONLINE015"));
  // The player reads the notice and closes it.
  tickPressingUntil([&] { return now() == "OnlineInput"; }, 0, kMatchA);
  EXPECT_EQ(now(), "OnlineInput");
  EXPECT_TRUE(seenInOrder({"RoomClose", "RoomWaitClose", "RoomDecide", "RoomLeave", "ShutdownBegin", "Shutdown",
                           "ShutdownViews", "ShutdownDone", "OnlineOpen"}));
  EXPECT_EQ(aoSessionGet(), nullptr);
}

// Ten hosts: the list shows pages of eight, marks up and down while nine or
// more rows lie from the page's first row on, wraps on a fresh press only.
TEST_F(MatchTest, TheListPagesByEightAndWrapsOnlyOnAFreshPress) {
  constexpr int kHosts = 10;
  AO_CONTEXT hosts[kHosts];
  for (int i = 0; i < kHosts; ++i) {
    const size_t c = world->add(100 + uint32_t(i), "Host");
    hosts[i].client = &world->c(c);
    hosts[i].pool = pool1;
    aoContextUse(&hosts[i]);
    aoSessionOpen({1, 0, 0, i, aoSessionRegion(), 0, static_cast<int32_t>(gmNetOpenBothMask())});
    aoSessionCreateLobby(0);
  }
  const auto pumpHosts = [&] {
    for (AO_CONTEXT& h : hosts) {
      aoContextUse(&h);
      aoSessionStep();
      aoSessionRun();
    }
    aoContextUse(&ctx[0]);
  };
  for (int k = 0; k < 3; ++k) pumpHosts();
  peerScript = pumpHosts;
  TO_SEARCH_LIST();
  gmGameFlags |= kGmGfWide;  // the marks show on a wide display only
  tick();
  dmLobby& l = *lobby();
  ASSERT_EQ(l.listCursor.count, uint32_t(kHosts));
  EXPECT_EQ(l.listCursor.row, 0u);
  EXPECT_FALSE(l.listWin.arrowUp);
  EXPECT_TRUE(l.listWin.arrowDown);
  EXPECT_EQ(l.listWin.rows[7].valid, 1);
  // A fresh up on the first row wraps to the last: page 8-9, two rows, no marks.
  press(kMatchUp);
  tick();
  EXPECT_EQ(l.listCursor.row, 9u);
  EXPECT_EQ(l.listWin.selected, 1);
  EXPECT_EQ(l.listWin.rows[1].valid, 1);
  EXPECT_EQ(l.listWin.rows[2].valid, 0);
  EXPECT_FALSE(l.listWin.arrowUp || l.listWin.arrowDown);
  // Down held from the first row: the repeats stop on the last row.
  press(kMatchDown);
  EXPECT_EQ(l.listCursor.row, 0u);
  for (int i = 0; i < 120; ++i) tick(kMatchDown);
  EXPECT_EQ(l.listCursor.row, 9u);
  tick(kMatchB);
  ASSERT_TRUE(tickTo("SettingsInput")) << now();
  for (AO_CONTEXT& h : hosts) {
    aoContextUse(&h);
    aoSessionDelete();
  }
  aoContextUse(&ctx[0]);
}

// Decide acts on rows 2 and 6 only, where the first arrow pair shows; row 2
// opens the stage picker with the window's act and the two requests.
TEST_F(MatchTest, TheSettingsWindowDecidesOnlyOnTheStageAndStartRows) {
  toOnlineMenu();
  tick(kMatchDown);
  tick();
  press(kMatchA);
  ASSERT_TRUE(tickTo("SettingsInput")) << now();
  dmLobby& l = *lobby();
  press(kMatchA);  // row 0
  EXPECT_EQ(now(), "SettingsInput");
  // The pair plays in (pair 0) on row 2 only.
  for (int32_t row : {1, 2}) {
    press(kMatchDown);
    EXPECT_EQ(l.settingsWin.cursor.current, row);
    EXPECT_EQ(dmMenuArrow1Get()->CurrentPair() == 0, row == 2) << row;
  }
  l.settingsWin.values[kDmHostWinModeRow] = 1;
  tick(kMatchA);
  ASSERT_TRUE(tickTo("StagePickWait")) << now();
  EXPECT_EQ(l.stagePicker.initial, 36);
  EXPECT_EQ(l.stagePicker.randomRequest, 1);
  EXPECT_EQ(l.stagePicker.coopRequest, 1);
  tickPressingUntil([&] { return now() != "StagePickWait"; }, 0, kMatchB);
  ASSERT_TRUE(tickTo("SettingsInput")) << now();
  EXPECT_EQ(l.settingsWin.values[2], 36);  // cancelled: the act stays
  // Cancel closes the window back to the online menu and releases it.
  tick(kMatchB);
  ASSERT_TRUE(tickTo("OnlineInput")) << now();
  EXPECT_TRUE(l.settingsWin.IsReleased());
}

// The player reads a notice and closes it; the lobby then reaches `want`.
#define CLOSE_NOTICE_UNTIL(want)                              \
  tickPressingUntil([&] { return now() == (want); }, 0, kMatchA); \
  EXPECT_EQ(now(), (want))

TEST_F(MatchTest, LosingTheOnlineModeWhileBrowsingShowsOnline015AndTheSettings) {
  TO_SEARCH_LIST();
  aoNetModeSet(kAoModeSignedIn);
  ASSERT_TRUE(tickTo("ListLost")) << now();
  tick();
  tick();
  const dmLobbyNotice& n = lobby()->notice;
  EXPECT_EQ(n.HasPending() ? n.pending.kind1 : n.box.MessageKind(), dmLobbyMsgKind("ONLINE015"));
  CLOSE_NOTICE_UNTIL("SettingsInput");
  EXPECT_TRUE(seenInOrder({"ListLost", "MatchEnd", "SessionShutdown", "SessionViewsClose", "SettingsResume"}));
  EXPECT_EQ(aoSessionGet(), nullptr);
  EXPECT_EQ(aoNetModeGet(), kAoModeOnline);
}

TEST_F(MatchTest, AGuestLeavingWithNoSessionLeftShowsOnline015) {
  toOnlineMenu();
  for (int i = 0; i < 2; ++i) {
    tick(kMatchDown);
    tick();
  }
  press(kMatchA);
  ASSERT_TRUE(tickTo("SettingsInput")) << now();
  press(kMatchUp);
  press(kMatchA);
  ASSERT_TRUE(tickTo("HostAlone")) << now();
  aoSessionDelete();
  lobby()->state.Set(&dmLobby::StHostGuestLeft);
  ASSERT_TRUE(tickTo("HostLeave")) << now();
  EXPECT_EQ(lobby()->result, 2);
  tick();
  tick();
  const dmLobbyNotice& n = lobby()->notice;
  EXPECT_EQ(n.HasPending() ? n.pending.kind1 : n.box.MessageKind(), dmLobbyMsgKind("ONLINE015"));
  CLOSE_NOTICE_UNTIL("SettingsInput");
  EXPECT_TRUE(seenInOrder({"HostClose", "HostWaitClose", "HostDecide", "HostLeave", "MatchEnd", "SettingsResume"}));
}

TEST(LobbyStart, ValuesFromTheHostsSettingsAndTheGuestsLobby) {
  AO_LOBBY_SETTINGS s{1, 1, 1, 40, 0, 0, 0};
  DM_LOBBY_START_VALUES h = dmLobbyHostStartValues(s);
  EXPECT_EQ(h.stage, 0);
  EXPECT_TRUE(h.swap);
  EXPECT_TRUE(h.playMode);
  EXPECT_TRUE(h.change);
  s = {0, 0, 0, 18, 0, 0, 0};
  h = dmLobbyHostStartValues(s);
  EXPECT_EQ(h.stage, 18);
  EXPECT_FALSE(h.swap || h.playMode || h.change);
  struct Case {
    int32_t player, act;
    bool swap;
    int32_t stage;
  };
  for (const Case& c : {Case{1, 5, false, 5}, Case{0, 5, true, 5}, Case{3, 36, true, 0}, Case{2, 24, true, 24}}) {
    AO_LOBBY_INFO l{};
    l.player = c.player;
    l.act = c.act;
    const DM_LOBBY_START_VALUES g = dmLobbyGuestStartValues(l);
    EXPECT_EQ(g.swap, c.swap) << c.player;
    EXPECT_EQ(g.stage, c.stage) << c.act;
  }
}

TEST(LobbyStart, SpecialStagesGiveResult8AndTheChangeFlagIsKept) {
  StageHooks hooks;
  gsMainPadIndex = 2;
  for (int32_t stage : {0, 17, 18, 24, 25}) {
    const int32_t r = dmLobbyStartGame({stage, false, false, stage == 18});
    EXPECT_EQ(r, stage >= 18 && stage <= 24 ? kDmLobbyResultSpecial : kDmLobbyResultOnline) << stage;
    EXPECT_EQ(gmStageNo, stage);
    EXPECT_EQ(gmStartValue[0], 2);
    EXPECT_EQ(gmStartValue[1], -1);
    EXPECT_EQ(aoOnlineSide, stage == 18 ? 1 : 0);
  }
  dmLobbyStartGame({3, true, true, false});
  EXPECT_EQ(gmStartValue[0], -1);
  EXPECT_EQ(gmStartValue[1], 2);
  EXPECT_EQ(gmPlayMode, 1);
  gsMainPadIndex = -1;
}

TEST(LobbyStart, QuickSettingsAcceptAnyLobby) {
  const AO_LOBBY_SETTINGS q = dmLobbyQuickSettings();
  EXPECT_EQ(q.player, 3);
  EXPECT_EQ(q.change, 3);
  EXPECT_EQ(q.mode, 3);
  EXPECT_EQ(q.act, 26);
  EXPECT_EQ(q.region, aoSessionRegion());
  EXPECT_EQ(q.range, 0);
  EXPECT_EQ(q.reserved, static_cast<int32_t>(gmNetOpenBothMask()));
}

// The settings window's left and right, row by row, from stored values.
TEST_F(MatchTest, SettingsLeftAndRightPerRow) {
  struct Case {
    bool host;
    int32_t row, before, dir, after;
  };
  const Case cases[] = {
      {true, 0, 1, 1, 2},   {true, 0, 2, 1, 1},   {true, 0, 1, -1, 2},  {true, 1, 0, 1, 1},
      {false, 0, 0, -1, 2}, {false, 0, 2, 1, 0},  {false, 1, 1, 1, 2},  {false, 0, 5, 1, 0},
      {true, 3, 0, 1, 1},   {true, 3, 3, -1, 0},  {true, 4, 2, 1, 1},   {true, 5, 1, 1, 2},
      {true, 5, 2, -1, 1},  {true, 5, 0, 1, 1},   {true, 5, 3, 1, 2},   {true, 5, 4, 1, 1},
  };
  dmLobby* lobby = dmLobbyGet();
  for (const Case& c : cases) {
    dmLobbyHostWin& w = lobby->settingsWin;
    w.host = c.host;
    w.Open();
    w.cursor.current = c.row;
    w.values[c.row] = c.before;
    w.disabled[kDmHostWinModeRow] = false;
    lobby->ChangeSettingsValue(c.dir);
    EXPECT_EQ(w.values[c.row], c.after) << c.host << " row " << c.row << " from " << c.before;
  }
  // Row 5 keeps its value while disabled.
  lobby->settingsWin.cursor.current = kDmHostWinModeRow;
  lobby->settingsWin.values[kDmHostWinModeRow] = 1;
  lobby->settingsWin.disabled[kDmHostWinModeRow] = true;
  EXPECT_FALSE(lobby->ChangeSettingsValue(1));
  EXPECT_EQ(lobby->settingsWin.values[kDmHostWinModeRow], 1);
  // Row 5 fits a stage cleared by both, or any of 0-24 for random.
  gmNetProgressReset();
  lobby->settingsWin.values[2] = 7;
  EXPECT_FALSE(lobby->ModeRowFits());
  gmNetProgress[0].clearedMask = gmNetProgress[1].clearedMask = 1u << 7;
  EXPECT_TRUE(lobby->ModeRowFits());
  lobby->settingsWin.values[2] = 36;
  EXPECT_TRUE(lobby->ModeRowFits());
  gmNetProgress[1].clearedMask = 1u << 26;
  EXPECT_FALSE(lobby->ModeRowFits());
  gmNetProgressReset();
}

}  // namespace
