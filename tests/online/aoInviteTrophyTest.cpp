// The invitation listener and the achievement client on the in-memory
// service: an invitation waits for the player's answer, invitations to full
// lobbies ignored, the pending flag and the main pad, demo play hiding it;
// the trigger table, held achievements, the queue's bound, the store report
// and a store never reported.
#include <chrono>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include <cstdio>

#include "framework/kyDraw.h"
#include "framework/kyRender.h"
#include "framework/kyRenderState.h"
#include "framework/kyTask.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/manager/base/gmTrophyInputs.h"
#include "online/achievements/aoTrophy.h"
#include "frontend/dmFrontHooks.h"
#include "online/aoSysHooks.h"
#include "online/gmNetProgress.h"
#include "online/net/aoInviteListener.h"
#include "platform/online/plOnlineApi.h"
#include "platform/plInput.h"
#include "shell/gsSaveData.h"
#include "shell/gsUser.h"
#include "tests/online/aoOnlineTestSupport.h"
#include "ui/dmKitHooks.h"

namespace {

std::vector<std::string> gDrawnLines;

class Invite : public OnlinePeers {
 protected:
  void SetUp() override {
    OnlinePeers::SetUp();
    ASSERT_EQ(kyDrawMemInit(0x20000, 0x100000, 0x100000), 1);
    kyDrawRingReset();
  }
  void TearDown() override {
    kyDrawMemTerm();
    OnlinePeers::TearDown();
  }
  // One frame of the tasks; the debug-text lines it drew.
  std::vector<std::string> tasks() {
    kyTaskManagerRun(kyDefaultTaskManager);
    kyDrawListSwap();
    gDrawnLines.clear();
    if (kyDrawListAcquire() < 0) return {};
    const KY_DRAW_EXECUTOR was = kyDrawExecutorGet(KY_EXEC_DEBUG_TEXT);
    kyDrawExecutorSet(KY_EXEC_DEBUG_TEXT, [](const KY_DRAW_CMD* cmd, uint32_t, uint32_t) {
      gDrawnLines.push_back(static_cast<const KY_DEBUG_TEXT_BLOCK*>(cmd->data)->text);
    });
    kyDrawExecute(kKyDrawKeyLast, 0, 0);
    kyDrawExecutorSet(KY_EXEC_DEBUG_TEXT, was);
    kyDrawPassDone();
    return gDrawnLines;
  }
};

TEST_F(Invite, ListenerKeepsTheRequestUnlessTheLobbyIsFullAndDemoPlayHidesIt) {
  DM_KIT_HOOKS kit{};
  aoKitHooksFill(&kit);
  dmKitSetHooks(kit);
  use(1);
  aoInviteListenerCreate();
  // A full lobby: host 0 and a third user.
  const size_t third = world.add(13, "Carol");
  const PlOnlineId full = world.makeLobby(0);
  for (auto [key, value] : std::initializer_list<OnlineKeyValue>{{"player", "0"}, {"change", "0"}, {"mode", "0"}, {"act", "3"},
                            {"region", "0"}, {"range", "0"}, {"priv", "1"}, {"name", "Alice's"}}) {
    world.c(0).setLobbyData(full, key, value);
  }
  world.join(third, full);
  world.hub->service().injectInvite(11, 12);
  world.pump();
  gsMainPadIndex = -1;
  tasks();
  EXPECT_TRUE(plOnlineAnswerInvite(true));
  tasks();
  EXPECT_EQ(aoInvitePending(), 0);
  EXPECT_EQ(gsMainPadIndex, -1);
  // A lobby with room.
  world.c(third).leaveLobby(full);
  world.pump();
  world.hub->service().injectInvite(11, 12);
  // Shown, but nothing the screens would leave for until the player accepts
  // it with the overlay's key.
  plInputHeadlessReset();
  ASSERT_TRUE(plKeyboardOpen());
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  while (std::chrono::steady_clock::now() < until) tasks();
  EXPECT_TRUE(plOnlineInviteOffered(nullptr));
  EXPECT_EQ(aoInvitePending(), 0);
  EXPECT_EQ(dmKitHooks().invitePending(), 0);
  // Each frame says in the window who invites and how to answer.
  EXPECT_EQ(tasks(), std::vector<std::string>{"Alice invites you to a game: F7 accepts, F8 declines"});
  plInputHeadlessSetKey(64, true);  // F7
  EXPECT_TRUE(tasks().empty());
  plKeyboardClose();
  plInputHeadlessReset();
  EXPECT_FALSE(plOnlineInviteOffered(nullptr));
  EXPECT_EQ(aoInvitePending(), 1);
  EXPECT_EQ(aoInviteListenerGet()->lobby, full);
  EXPECT_EQ(gsMainPadIndex, 0);
  EXPECT_TRUE(gmNetInvitePending());
  gmDemoPlay = 1;
  EXPECT_FALSE(gmNetInvitePending());
  EXPECT_EQ(dmKitHooks().invitePending(), 1);  // the kit's scenes keep the raw flag
  gmDemoPlay = 0;
  // The session start takes it over and joins.
  aoSessionOpenInvite(aoInviteListenerGet()->lobby);
  frames(3);
  use(1);
  EXPECT_EQ(aoSessionState(), 5);
  aoInviteListenerDelete();
  EXPECT_EQ(aoInviteListenerGet(), nullptr);
  dmKitSetHooks(DM_KIT_HOOKS{});
}

class Trophy : public OnlinePeers {
 protected:
  void SetUp() override {
    OnlinePeers::SetUp();
    aoTrophyCreate();
    aoTrophyStart();
    gmStageNo = 0;
    gmActTime = 0;
    gmGameFlags = 0;
    gmGameModeWord = 0;
    gsMainPadIndex = 0;
  }
  void TearDown() override {
    use(0);
    aoTrophyDelete();
    gmStageNo = 0;
    gmCollectMask = 0;
    gmSpecialFlag = gmSpecialWord = gmRankModeWord = 0;
    OnlinePeers::TearDown();
  }
  std::vector<int32_t> queued() {
    std::vector<int32_t> q;
    for (int32_t i : aoTrophyGet()->queue) {
      if (i >= 0) q.push_back(i);
    }
    return q;
  }
  void run(int n) {
    for (int i = 0; i < n; ++i) {
      kyTaskManagerRun(kyDefaultTaskManager);
      world.pump();
    }
  }
  bool held(const char* name) {
    bool got = false;
    world.c(0).achievement(name, &got);
    return got;
  }
};

TEST_F(Trophy, TriggerTable) {
  struct Case {
    const char* what;
    int32_t event;
    void (*arrange)();
    std::vector<int32_t> expect;
  };
  const Case cases[] = {
      {"stage 0, slow", 0, [] { gmActTime = 3601; }, {0}},
      {"stage 0 in 1:00.00", 0, [] { gmActTime = 3600; }, {0, 10}},
      {"stage 0 fast, flag 0x100", 0, [] { gmActTime = 100, gmGameFlags = 0x100; }, {0}},
      {"stage 0 fast, flag 0x100, mode 1", 0, [] { gmActTime = 100, gmGameFlags = 0x100, gmGameModeWord = 1; },
       {0, 10}},
      {"counter 50", 0, [] { gmStageNo = 5, gsUserSetCounter(0, 50); }, {6}},
      {"special results, counter 50", 1, [] { gsUserSetCounter(0, 50); }, {6}},
      {"special flag", 1, [] { gmSpecialFlag = 1; }, {7}},
      {"five of six", 2, [] { gmCollectMask = 0x1F; }, {}},
      {"six of six", 2, [] { gmCollectMask = 0x3F; }, {3}},
      {"gimmick", 3, [] {}, {2}},
      {"cut-scene", 4, [] {}, {4}},
      {"ranking mode 2", 5, [] { gmRankModeWord = 2; }, {5}},
      {"ranking mode 1", 5, [] { gmRankModeWord = 1; }, {}},
      {"player", 6, [] {}, {1}},
      {"no main pad", 6, [] { gsMainPadIndex = -1; }, {}},
      {"pad 4", 3, [] { gsMainPadIndex = 4; }, {}},
  };
  for (const Case& c : cases) {
    aoTrophyGet()->Stop();
    aoTrophyGet()->Start();
    gmStageNo = 0;
    gmActTime = 99999;
    gmGameFlags = 0;
    gmGameModeWord = 0;
    gmCollectMask = 0;
    gmSpecialFlag = gmRankModeWord = 0;
    gsMainPadIndex = 0;
    if (GS_SAVE_DATA* r = gsUserRecordOfPad(0)) gsUserReset(r);
    gsUserSetCounter(0, 0);
    c.arrange();
    aoTrophyEvent(c.event);
    EXPECT_EQ(queued(), c.expect) << c.what;
  }
}

TEST_F(Trophy, SetsStoresReportsAndSkipsHeld) {
  world.c(0).setAchievement("Achievements03");
  world.c(0).storeStats();
  world.pump();
  ASSERT_TRUE(held("Achievements03"));
  aoTrophyQueue(2);  // held: dropped without a set
  aoTrophyQueue(5);
  EXPECT_EQ(aoTrophyGet()->state, aoTrophyTest::kNext);
  run(8);
  EXPECT_TRUE(held("Achievements06"));
  EXPECT_EQ(aoTrophyGet()->state, aoTrophyTest::kIdle);
  EXPECT_TRUE(queued().empty());
  EXPECT_NE(debugText().find("Achievement 'Achievements06' unlocked! \n"), std::string::npos);
  EXPECT_EQ(debugText().find("'Achievements03'"), std::string::npos);

  for (int32_t i = 0; i < 13; ++i) aoTrophyQueue(i % 12);
  EXPECT_EQ(queued().size(), 12u);
  EXPECT_EQ(queued().back(), 11);
}

TEST_F(Trophy, StoreReportForAnotherGameIsIgnoredAndAStoreNeverReportedIsTriedAgain) {
  aoTrophyTest* t = aoTrophyGet();
  t->Queue(4);
  plOnlineSetLoggedOn(false);
  world.hub->cutAll();  // the store can never be reported
  run(3);
  ASSERT_EQ(t->state, aoTrophyTest::kStoring);
  PL_ONLINE_ACHIEVEMENT_STORED other{};
  other.gameId = (t->gameId + 1) & 0xFFFFFF;
  std::snprintf(other.name, sizeof other.name, "Achievements05");
  t->onOnline(kPlOnlineAchievementStored, &other, false);
  EXPECT_EQ(queued(), std::vector<int32_t>{4});
  EXPECT_EQ(t->state, aoTrophyTest::kStoring);
  // The report for the own game (the high bits ignored) pops it.
  PL_ONLINE_ACHIEVEMENT_STORED own = other;
  own.gameId = t->gameId | 0x7000000;
  t->onOnline(kPlOnlineAchievementStored, &own, false);
  EXPECT_TRUE(queued().empty());
  EXPECT_EQ(t->state, aoTrophyTest::kEmptied);
  // A store never reported: the entry is tried again after the wait.
  t->Queue(6);
  run(3);
  ASSERT_EQ(t->state, aoTrophyTest::kStoring);
  run(int(kAoTrophyStoreWait) - 3);
  EXPECT_EQ(t->state, aoTrophyTest::kStoring);
  EXPECT_EQ(queued(), std::vector<int32_t>{6});
  run(3);
  EXPECT_NE(t->state, aoTrophyTest::kStoring);
}

// Earned while the link is down, an achievement is kept and tried again; it
// is never taken for held while the service has not stored it, and once
// signed in again (a new client) it is sent and reported stored.
TEST_F(Trophy, AnAchievementEarnedWhileTheLinkIsDownIsSentWhenItIsBack) {
  aoTrophyTest* t = aoTrophyGet();
  world.hub->cutAll();
  t->Queue(4);
  run(3);
  ASSERT_EQ(t->state, aoTrophyTest::kStoring);
  EXPECT_FALSE(held("Achievements05"));
  run(int(kAoTrophyStoreWait) + 3);  // tried again, still down: kept
  EXPECT_EQ(queued(), std::vector<int32_t>{4});
  EXPECT_FALSE(held("Achievements05"));
  // Signed in again.
  const size_t again = world.add(11, "Alice");
  ctx[0].client = &world.c(again);
  use(0);
  for (int i = 0; i < int(kAoTrophyStoreWait) + 10 && !queued().empty(); ++i) run(1);
  EXPECT_TRUE(queued().empty());
  EXPECT_NE(debugText().find("Achievement 'Achievements05' unlocked! \n"), std::string::npos);
  bool got = false;
  world.c(again).achievement("Achievements05", &got);
  EXPECT_TRUE(got);
}

}  // namespace

namespace {

class FrontHooks : public OnlinePeers {};

// The front end's slots answer from the exchanged records and the signed-in
// client's persona name.
TEST_F(FrontHooks, AnswerFromTheRecordsAndTheClient) {
  DM_FRONT_HOOKS front{};
  aoFrontHooksFill(&front);
  ASSERT_TRUE(front.netMarkedMask && front.netEntryStage && front.personaName);
  gmNetProgressReset();
  gmNetProgress[0].markedMask = 0x11;
  gmNetProgress[1].markedMask = 0x30;
  gmNetProgress[1].entryStage[6] = 9;
  EXPECT_EQ(front.netMarkedMask(0), 0x11u);
  EXPECT_EQ(front.netMarkedMask(1), 0x30u);
  EXPECT_EQ(front.netMarkedMask(2), 0u);
  EXPECT_EQ(front.netEntryStage(1, 6), 9);
  EXPECT_EQ(front.netEntryStage(0, 6), 36);
  EXPECT_EQ(front.netEntryStage(1, 7), 36);
  EXPECT_EQ(front.netEntryStage(-1, 0), 36);
  use(1);
  EXPECT_STREQ(front.personaName(), "Bob");
  gmNetProgressReset();
}

}  // namespace
