// The world map program: a visit's states, its exits and the stage-start
// record, the stage window opened at once after a stage, the earlier map's
// opening, the leave question online, a pending join request and the music
// hooks; and once reached as the program reaches it, through the save scene.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/dmFrontScenes.h"
#include "frontend/worldmap/dmWorldMap.h"
#include "frontend/worldmap/dmWorldMapRules.h"
#include "game/manager/demos/gmStartDemo.h"
#include "script/gmScriptManager.h"
#include "shell/gsFocus.h"
#include "shell/gsSeq.h"
#include "shell/gsUser.h"
#include "tests/frontend/dmWorldMapTestSupport.h"
#include "tests/support/writers/media/msgFileWriter.h"
#include "tests/support/harness/wallWait.h"
#include "framework/kyDraw.h"
#include "framework/kyRender.h"
#include "framework/kyRenderRequest.h"
#include "framework/kyThread.h"
#include "platform/plThread.h"
#include "ui/dmDeferred.h"
#include "ui/dmFade.h"
#include "ui/dmKitHooks.h"
#include "ui/dmLayout.h"
#include "ui/dmSaveScene.h"

namespace {

// The ranking controller behind the front end's slots.
struct Ranking {
  std::vector<std::string> calls;
  bool busy = false;
};
Ranking gRank;
int gInvite = 0;

void installRanking() {
  DM_FRONT_HOOKS h = dmFrontHooks();
  h.rankMenuLoad = [] { gRank.calls.push_back("load"); };
  h.rankMenuIsLoaded = [] { return 1; };
  h.rankMenuOpen = [] { gRank.calls.push_back("open"); };
  h.rankMenuIsOpened = [] { return 1; };
  h.rankMenuClose = [] { gRank.calls.push_back("close"); };
  h.rankMenuIsClosed = [] { return 1; };
  h.rankMenuStart = [](int32_t player, int32_t direct) {
    gRank.calls.push_back("start " + std::to_string(player) + " " + std::to_string(direct));
    gRank.busy = true;
  };
  h.rankMenuIsBusy = [] { return gRank.busy ? 1 : 0; };
  h.rankMenuReleaseAll = [] { gRank.calls.push_back("releaseAll"); };
  dmFrontSetHooks(h);
}

class WorldMap : public maptest::MapFrame {
 protected:
  void SetUp() override {
    MapFrame::SetUp();
    gRank = Ranking{};
    gInvite = 0;
    DM_KIT_HOOKS kit = dmKitHooks();
    kit.invitePending = [] { return gInvite; };
    dmKitSetHooks(kit);
    installRanking();
    writeArchives();
    enterSeq(5, 4);
    gmStageNo = 0;
    gsMainPadIndex = 0;
    gsSubPadIndex = -1;
    maptest::openBoth(0xFFFFFFFFu);
    maptest::gProgress.flags[0] = maptest::gProgress.flags[1] = 0xFFFFFFFFu;
    gsUserReset(&gsSysRecord.save.player[0]);
    gsUserReset(&gsSysRecord.save.player[1]);
  }
  void TearDown() override {
    if (dmWorldMapFind()) {
      frameUntil([] { return !dmWorldMapFind() || dmWorldMapFind()->IsReady(); });
      dmWorldMap* m = dmWorldMapFind();
      if (m && m->IsReady() && !m->InState(&dmWorldMap::StepExitRank)) {
        m->choice = kDmMapChoiceTitle;
        m->LeaveWithChoice();
      }
      frameUntil([] { return dmWorldMapFind() == nullptr; });
    }
    EXPECT_EQ(dmWorldMapFind(), nullptr);
    dmFadeEnd();
    gmStartDemoVersatileGet()->Cancel();
    frameUntil([] { return gmStartDemoVersatileGet()->IsReleased(); });
    MapFrame::TearDown();
  }
  static void enterSeq(int entry, int from) {
    gsSeqState = GS_SEQ_STATE{};
    gsSeqState.table = gsSeqTable;
    gsSeqState.count = kGsSeqEntryCount;
    gsSeqState.current = &gsSeqTable[entry];
    gsSeqState.currentNo = static_cast<int16_t>(entry);
    gsSeqState.previousNo = static_cast<int16_t>(from);
    gsSeqState.pendingNo = -1;
  }
  // The map started; the states it passed through until one of `until`.
  std::vector<std::string> visit(std::vector<std::string> until = {"MainMap", "EarlyMap", "StageWindow"}) {
    dmWorldMapStart();
    return runUntil(until);
  }
  // Frames until the map is in one of `until` (its saves run on the
  // storage's worker), within the wall-time bound.
  std::vector<std::string> runUntil(const std::vector<std::string>& until) {
    std::vector<std::string> chain;
    for (const testwait::Deadline deadline; !deadline.passed();) {
      dmWorldMap* m = dmWorldMapFind();
      const std::string s = m ? m->StateName() : "gone";
      if (chain.empty() || chain.back() != s) chain.push_back(s);
      if (std::find(until.begin(), until.end(), s) != until.end()) break;
      frame();
    }
    return chain;
  }
  void tap(uint16_t buttons) {
    press(0, buttons);
    frame();
    releaseAll();
  }
  dmWorldMap& map() { return *dmWorldMapFind(); }
};

TEST_F(WorldMap, AVisitRunsItsStatesAndLeavesForTheMainMenu) {
  const DM_LAYOUT_POOL_INFO before = dmLayoutPoolsInfo();
  const std::vector<std::string> in = {"LoadAssets",    "LoadSound",  "BuildMenu",  "BuildMainMap",
                                       "BuildEarlyMap", "RankLoad",   "RankOpen",   "RankOpened", "MainMap"};
  const std::vector<std::string> chain = visit();
  // Short states may pass within one frame; the log keeps their order.
  std::vector<std::string> seen;
  for (const std::string& s : in)
    if (std::find(chain.begin(), chain.end(), s) != chain.end()) seen.push_back(s);
  EXPECT_EQ(chain, seen);
  EXPECT_EQ(chain.front(), "LoadAssets");
  EXPECT_EQ(chain.back(), "MainMap");
  const DM_LAYOUT_POOL_INFO during = dmLayoutPoolsInfo();
  EXPECT_EQ(during.items, 2048);
  EXPECT_EQ(during.nodes, 2048);
  EXPECT_EQ(during.pairs, 1024);
  EXPECT_EQ(during.levels, 32);
  EXPECT_EQ(gRank.calls, (std::vector<std::string>{"load", "open"}));
  EXPECT_TRUE(map().IsReady());
  EXPECT_FLOAT_EQ(map().main.offset, 0.0f);
  EXPECT_FLOAT_EQ(map().early.offset, -1.0f);
  EXPECT_TRUE(map().early.IsHidden());
  // B on the map: back to the main menu (exit 3, entry 4).
  for (int i = 0; i < 40 && !map().main.cursor.InInput(); ++i) frame();
  tap(0x2000);
  const std::vector<std::string> out = runUntil({"gone"});
  const std::vector<std::string> leave = {"MainMap",     "ExitRank",        "ExitFade",     "ReleaseMaps",
                                          "ReleaseMenu", "ReleaseTexLists", "ReleaseSound", "gone"};
  EXPECT_EQ(out, leave);
  EXPECT_EQ(gsSeqState.pendingNo, 4);
  EXPECT_EQ(gRank.calls, (std::vector<std::string>{"load", "open", "close", "releaseAll"}));
  const DM_LAYOUT_POOL_INFO after = dmLayoutPoolsInfo();
  EXPECT_EQ(after.items, before.items);
  EXPECT_EQ(after.nodes, before.nodes);
  EXPECT_EQ(after.pairs, before.pairs);
  EXPECT_EQ(after.levels, before.levels);
}

// The row of the stage table that holds a stage.
int rowOf(int stage) {
  for (int r = 0; r < kDmWorldMapStageRows; ++r)
    if (dmWorldMapStageTable[r].stage == stage) return r;
  return -1;
}

void clearByMain(int stage) {
  gsUserRecordScore(1000, 0, &gsSysRecord.save.player[0].stage[0][gsUserRecordSlot(stage)]);
}

// Both maps record their composite quads under one key and their overlay
// strips under another; each key runs once a frame, also while both maps
// are shown during a switch.
TEST_F(WorldMap, TheMapsSharedKeysRunOnceAFrame) {
  ASSERT_EQ(visit().back(), "MainMap");
  static int runs[2];
  // A frame whose list is drawn with this thread as the render thread.
  auto countFrame = [&] {
    runs[0] = runs[1] = 0;
    dmDeferredCallPushCommand(kDmMapQuadKey, [] { ++runs[0]; });
    dmDeferredCallPushCommand(kDmMapOverlayKey, [] { ++runs[1]; });
    kyTaskManagerRun(kyDefaultTaskManager);
    kyDrawListSwap();
    kyDrawListAcquire();
    kyRenderRequestsRun();
    kyRenderThreadIdSet(plCurrentThreadId());
    renderRun();
    kyRenderThreadIdSet(0);
    kyFileUpdate();
    EXPECT_EQ(runs[0], 1);
    EXPECT_EQ(runs[1], 1);
  };
  countFrame();
  map().early.SetHidden(false);
  countFrame();
  countFrame();
}

TEST_F(WorldMap, ChoicesLeaveWithTheirExitCodesAndTheStageStart) {
  struct Case {
    const char* name;
    int32_t choice;
    int row;  // -1: a row of another kind
    bool online;
    std::vector<int> cleared;  // by the main player
    uint32_t clearedBoth;
    int exit;
    int event;  // -1: unchanged
    int act;    // gmActNo after the start, -1 none
  } cases[] = {
      {"stage 0 the first time", 0, rowOf(0), false, {}, 0, 5, 0, -1},
      {"stage 0 online", 0, rowOf(0), true, {}, 0, 0, -1, -1},
      {"stage 0 again", 0, rowOf(0), false, {0}, 0, 0, -1, -1},
      {"stage 0 after the final", 0, rowOf(0), false, {0, 17}, 0, 5, 0, -1},
      {"stage 12 the first time", 0, rowOf(12), false, {}, 0, 5, 1, -1},
      {"stage 12 again", 0, rowOf(12), false, {12}, 0, 0, -1, -1},
      {"stage 4", 0, rowOf(4), false, {}, 0, 0, -1, -1},
      {"stage 29 after 28", 0, rowOf(29), false, {}, 1u << 31, 5, 3, 29},
      {"stage 31 after 28", 0, rowOf(31), false, {}, 1u << 31, 5, 3, 31},
      {"stage 31 the first time", 0, rowOf(31), false, {}, 0, 5, 4, -1},
      {"stage 31 cleared", 0, rowOf(31), false, {}, 1u << 28, 0, -1, -1},
      {"a special stage", 0, rowOf(18), false, {}, 0, 1, -1, -1},
      {"another row kind", 0, -1, false, {}, 0, 3, -1, -1},
      {"back", kDmMapChoiceBack, rowOf(0), false, {}, 0, 3, -1, -1},
      {"title", kDmMapChoiceTitle, rowOf(0), false, {}, 0, 4, -1, -1},
      {"join request", kDmMapChoiceJoin, rowOf(0), false, {}, 0, 6, -1, -1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    gsUserReset(&gsSysRecord.save.player[0]);
    for (int s : k.cleared) clearByMain(s);
    maptest::clearedBoth(k.clearedBoth);
    gmOnlinePlay = k.online ? 1 : 0;
    gmScriptEventNo = -1;
    gmActNo = 7;
    dmWorldMap* m = dmWorldMapGet();
    ASSERT_NE(m, nullptr);
    int row = k.row;
    if (row < 0)
      for (int r = 0; r < kDmWorldMapStageRows; ++r)
        if (dmWorldMapStageTable[r].kind != kDmMapKindCourse && dmWorldMapStageTable[r].kind != kDmMapKindSpecial) row = r;
    ASSERT_GE(row, 0);
    m->range.current = row;
    m->choice = k.choice;
    m->LeaveWithChoice();
    EXPECT_EQ(m->exitCode, k.exit);
    EXPECT_EQ(gmScriptEventNo, k.event);
    if (k.choice == 0 && (k.exit == 0 || k.exit == 1 || k.exit == 5)) {
      const int stage = dmWorldMapStageTable[row].stage;
      EXPECT_EQ(gmStageNo, stage);
      EXPECT_EQ(gmActNo, k.act);
      EXPECT_EQ(gmPlayMode, 0);
      if (!k.online) {
        const bool campaign = stage >= 28;
        EXPECT_EQ(gmCampaignValue[0], campaign ? 2 : 0);
        EXPECT_EQ(gmCampaignValue[1], campaign ? -1 : 1);
        EXPECT_EQ(gmStartValue[0], 0);
        EXPECT_EQ(gmStartValue[1], -1);
        EXPECT_EQ(gmGameFlags & 1u, 1u);
      }
    }
    // Online, back asks first.
    EXPECT_EQ(m->InState(&dmWorldMap::StepAskBuild), k.online && k.choice == kDmMapChoiceBack);
    delete m;
    dmFadeEnd();
    gmGameFlags = 0;
  }
  gmOnlinePlay = 0;
}

TEST_F(WorldMap, BackFromAStageOpensTheStageWindowOnTheStagePlayed) {
  enterSeq(5, 6);
  gmStageNo = 5;
  const std::vector<std::string> chain = visit();
  EXPECT_EQ(chain.back(), "StageWindow");
  // The stage's caption, started with the map, is gone once the map is up.
  EXPECT_EQ(gmStartDemoVersatileFind(), nullptr);
  for (int i = 0; i < 10; ++i) frame();
  EXPECT_EQ(dmWorldMapCursorStage(), 5);
  EXPECT_TRUE(map().main.cursor.highlight.Lit());
}

TEST_F(WorldMap, AZoneNoticePendingKeepsTheStageWindowClosed) {
  enterSeq(5, 6);
  maptest::gProgress.flags[0] = maptest::gProgress.flags[1] = 0;
  dmWorldMapStart();
  EXPECT_EQ(map().flags & kDmMapOpenWindow, 0u);
}

TEST_F(WorldMap, AnEarlierStageOpensTheEarlierMapExceptOnline) {
  for (int online : {0, 1}) {
    SCOPED_TRACE(online);
    gmOnlinePlay = online;
    gmStageNo = 29;
    const std::vector<std::string> chain = visit();
    EXPECT_EQ(chain.back(), online ? "MainMap" : "EarlyMap");
    EXPECT_FLOAT_EQ(map().main.offset, online ? 0.0f : 1.0f);
    EXPECT_FLOAT_EQ(map().early.offset, online ? -1.0f : 0.0f);
    EXPECT_EQ(map().main.IsHidden(), !online);
    EXPECT_EQ(map().early.IsHidden(), online != 0);
    map().choice = kDmMapChoiceTitle;
    map().LeaveWithChoice();
    ASSERT_TRUE(frameUntil([] { return dmWorldMapFind() == nullptr; }, 2000));
    EXPECT_EQ(gsSeqState.pendingNo, 3);
    enterSeq(5, 4);
  }
  gmOnlinePlay = 0;
}

TEST_F(WorldMap, TheClearColourHoldsWhileTheRankingLoads) {
  static int loaded = 0;
  loaded = 0;
  DM_FRONT_HOOKS h = dmFrontHooks();
  h.rankMenuIsLoaded = [] { return loaded; };
  dmFrontSetHooks(h);
  visit({"RankLoad"});
  for (int i = 0; i < 5; ++i) frame();
  EXPECT_STREQ(map().StateName(), "RankLoad");
  const KY_COLOR_BYTES c = kyRenderClearColor();
  EXPECT_EQ((uint32_t{c.a} << 24) | (uint32_t{c.r} << 16) | (uint32_t{c.g} << 8) | c.b, kDmMapRankClear);
  loaded = 1;
  EXPECT_EQ(runUntil({"MainMap"}).back(), "MainMap");
}

TEST_F(WorldMap, OnlineBackAsksFirstAndTheSecondAnswerKeepsTheMap) {
  for (const MsgFixtureFile& f : msgBoxFixtureFiles()) msgFixtureStore(data.root.string(), f);
  msgFixtureStore(data.root.string(), {msgFilePath("MULTIPLAY001", gsLanguage), msgFileWrite({})});
  gmOnlinePlay = 1;
  gsSubPadIndex = 1;
  visit();
  for (int i = 0; i < 40 && !map().main.cursor.InInput(); ++i) frame();
  tap(0x2000);
  ASSERT_EQ(runUntil({"Ask"}).back(), "Ask");
  ASSERT_TRUE(frameUntil([&] { return map().box.IsShowing(); }, 200));
  EXPECT_EQ(map().box.MessageKind(), 78);
  for (int i = 0; i < 20; ++i) frame();
  tap(0x2);  // the second row
  tap(0x1000);
  EXPECT_EQ(runUntil({"MainMap", "gone"}).back(), "MainMap");
  // Back again, the first answer leaves: online play back to the main menu
  // takes the sub player away and resets its record.
  gsSysRecord.save.player[1].state = 0x1234;
  for (int i = 0; i < 40 && !map().main.cursor.InInput(); ++i) frame();
  tap(0x2000);
  ASSERT_EQ(runUntil({"Ask"}).back(), "Ask");
  ASSERT_TRUE(frameUntil([&] { return map().box.IsShowing(); }, 200));
  for (int i = 0; i < 20; ++i) frame();
  tap(0x1000);
  EXPECT_EQ(runUntil({"gone"}).back(), "gone");
  EXPECT_EQ(gsSeqState.pendingNo, 4);
  EXPECT_EQ(gsSubPadIndex, -1);
  EXPECT_NE(gsSysRecord.save.player[1].state, 0x1234u);
  gmOnlinePlay = 0;
}

TEST_F(WorldMap, APendingJoinRequestEndsTheMap) {
  visit();
  gInvite = 1;
  EXPECT_EQ(runUntil({"gone"}).back(), "gone");
  EXPECT_EQ(gsSeqState.pendingNo, 18);
}

TEST_F(WorldMap, TheRankingRunsFromTheStageWindowAndComesBackToIt) {
  enterSeq(5, 6);
  gmStageNo = 5;
  visit();
  map().choice = kDmMapChoiceRanking;
  map().range.current = rowOf(5);
  map().LeaveWithChoice();
  EXPECT_EQ(gRank.calls.back(), "start 0 1");
  EXPECT_TRUE(map().menu.flags & kDmLayerDrawOff);
  for (int i = 0; i < 5; ++i) frame();
  EXPECT_STREQ(map().StateName(), "Ranking");
  gRank.busy = false;
  EXPECT_EQ(runUntil({"StageWindow"}).back(), "StageWindow");
  EXPECT_FALSE(map().menu.flags & kDmLayerDrawOff);
}

// The program's close takes the map through its release even while it is
// suspended (a suspended map runs no state of its own).
TEST_F(WorldMap, AProgramCloseReleasesASuspendedMap) {
  visit({"MainMap"});
  ASSERT_TRUE(map().IsReady());
  map().flags |= kDmMapSuspended;
  testwait::stepUntil([] { return dmWorldMapCloseStep() != 0; }, [&] { frame(); });
  EXPECT_EQ(dmWorldMapCloseStep(), 1) << (dmWorldMapFind() ? dmWorldMapFind()->StateName() : "gone");
  EXPECT_EQ(dmWorldMapFind(), nullptr);
}

TEST_F(WorldMap, TheFocusHooksPauseAndResumeTheMusic) {
  GS_MUSIC_PAUSE_HOOKS hooks{};
  dmWorldMapMusicPauseHooksFill(&hooks);
  ASSERT_TRUE(hooks.worldMapPause && hooks.worldMapResume);
  hooks.worldMapPause();  // no map: nothing
  visit();
  GS_SND_BANK* bank = map().sound.Bank();
  ASSERT_NE(bank, nullptr);
  hooks.worldMapPause();
  EXPECT_EQ(bank->hold, 0x7fffffff);
  hooks.worldMapResume();
  EXPECT_EQ(bank->hold, 0);
}

TEST_F(WorldMap, InCoopTheSequenceGoesOnToTheSessionStart) {
  gmGameFlags = 0x800;
  dmWorldMapStart();
  EXPECT_EQ(dmWorldMapFind(), nullptr);
  EXPECT_EQ(gsSeqState.pendingNo, 16);
  gmGameFlags = 0;
}

// As the program reaches it: the save scene hands over through the kit's
// slot that the front end fills, and the map comes up after the save.
TEST_F(WorldMap, TheSaveSceneHandsOverToTheMap) {
  DM_KIT_HOOKS kit = dmKitHooks();
  dmFrontKitHooksFill(&kit);
  dmKitSetHooks(kit);
  dmSaveScene(nullptr);
  ASSERT_TRUE(frameUntil([] { return dmWorldMapFind() != nullptr; }, 2000));
  EXPECT_EQ(runUntil({"MainMap"}).back(), "MainMap");
  // The maps were built from the archives: the highlights' and the plate's
  // clips of resource 26, the overlay strips, the main map's lights seen.
  for (dmMapLayer* layer : {&map().main, &map().early}) {
    EXPECT_TRUE(layer->scene.IsReady());
    for (const er::script::CLayoutObject& c : layer->cursor.highlight.clips) EXPECT_TRUE(c.IsReady());
  }
  for (const er::script::CLayoutObject& c : map().early.cursor.plateClips.clips) EXPECT_TRUE(c.IsReady());
  EXPECT_NE(map().main.cursor.lightsSeen.load(), 0);
  // The plate's show request plays its clips through and then marks it shown.
  dmMapClipSet4& plate = map().early.cursor.plateClips;
  plate.Show();
  EXPECT_EQ(plate.flags & (kDmPlateShowRequest | kDmPlateShown), kDmPlateShowRequest);
  EXPECT_TRUE(frameUntil([&] { return (plate.flags & kDmPlateShown) != 0; }, 100));
  EXPECT_EQ(plate.flags & kDmPlateShowRequest, 0u);
  for (int i = 0; i < 40 && !map().main.cursor.InInput(); ++i) frame();
  tap(0x2000);
  EXPECT_EQ(runUntil({"gone"}).back(), "gone");
  EXPECT_EQ(gsSeqState.pendingNo, 4);
}

// Every notice pending: the map shows them in turn, switching to the map
// each belongs to and playing the zone openings, then settles with all of
// them marked.
TEST_F(WorldMap, PendingNoticesAreShownInTurnWithTheirOpenings) {
  maptest::gProgress.flags[0] = maptest::gProgress.flags[1] = 0;
  dmWorldMapStart();
  std::vector<std::string> states;
  for (int i = 0; i < 8000; ++i) {
    dmWorldMap* m = dmWorldMapFind();
    ASSERT_NE(m, nullptr);
    const std::string s = m->StateName();
    if (states.empty() || states.back() != s) states.push_back(s);
    if (s == "MainMap" || s == "EarlyMap") break;
    frame();
  }
  EXPECT_EQ(std::count(states.begin(), states.end(), "NoticeBuild"), 21) << states.size();
  EXPECT_GT(std::count(states.begin(), states.end(), "SwitchWait"), 0);
  // The notices' save flags: 0 to 13 and 21 to 27.
  constexpr uint32_t kFlags = 0x0FE03FFFu;
  EXPECT_EQ(maptest::gProgress.flags[0] & maptest::gProgress.flags[1] & kFlags, kFlags);
  const std::vector<std::string> cues = cuesPlayed();
  for (const char* c : {"WorldMap1", "WorldMap2", "WorldMap3", "WorldMap4"})
    EXPECT_NE(std::find(cues.begin(), cues.end(), c), cues.end()) << c;
}

}  // namespace
