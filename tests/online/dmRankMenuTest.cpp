// The ranking menus on the message box's frame with one signed-in client of
// the in-memory service: the controller's requests and its chain of the mode
// select, the stage select and the board; what stays resident after a
// preloaded start and what goes after a cold one; the cancels from outside;
// the two selects' input; the board's views, paging, toggles and row text.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/kyTrace.h"
#include "framework/kyTask.h"
#include "frontend/dmFrontHooks.h"
#include "game/manager/base/gmGameHooks.h"
#include "online/aoSsHooks.h"
#include "online/aoSysHooks.h"
#include "online/net/aoContext.h"
#include "online/net/aoInviteListener.h"
#include "online/ranking/aoNetRank.h"
#include "online/ranking/dmRankBoard.h"
#include "online/ranking/dmRankMenu.h"
#include "online/ranking/dmRankModeSelect.h"
#include "online/ranking/dmRankPanel.h"
#include "online/ranking/dmRankStageSelect.h"
#include "online/ranking/dmRankSys.h"
#include "platform/plOnline.h"
#include "shell/gsSysRecord.h"
#include "shell/gsUser.h"
#include "special_stage/online/ssHooks.h"
#include "tests/platform/online/plOnlineTestSupport.h"
#include "tests/support/writers/stages/clipArchiveWriter.h"
#include "tests/ui/dmMsgBoxTestSupport.h"
#include "ui/dmLayout.h"
#include "ui/dmClipHolder.h"
#include "ui/dmMenuCommon.h"
#include "ui/dmPreload.h"

namespace {

constexpr uint16_t kRankA = kPlPadA, kRankB = kPlPadB, kRankX = kPlPadX, kRankY = kPlPadY, kRankUp = kPlPadUp,
                   kRankDown = kPlPadDown, kRankLeft = kPlPadLeft, kRankRight = kPlPadRight,
                   kRankLb = kPlPadLeftShoulder, kRankRb = kPlPadRightShoulder, kRankBack = kPlPadBack;

class RankMenuTest : public uitest::MsgBoxFrame {
 protected:
  void SetUp() override {
    MsgBoxFrame::SetUp();
    kyDataRelocateRegister("KYA", dmLayoutRelocate);
    plOnlineConfig() = PL_ONLINE_CONFIG{};
    ASSERT_TRUE(plOnlineInit());
    world = std::make_unique<OnlineWorld>();
    world->add(11, "Alice");
    ctx.client = &world->c(0);
    ctx.pool = kyDefaultTaskManager;
    aoContextUse(&ctx);
    gsUserReset(&gsSysRecord.save.player[0]);
    gsSysRecord.save.mainSaveEnable = 1;
  }
  void TearDown() override {
    // The screens give their texture lists back before they go.
    // (A controller that ends deletes them itself.)
    stepUntil([] { return dmRankMenuIsIdle() != 0; });
    for (int i = 0; i < 2; ++i) step();
    auto screens = [] {
      return std::vector<dmRankScreen*>{dmRankModeSelectFind(), dmRankStageSelectFind(), dmRankBoardFind()};
    };
    for (dmRankScreen* s : screens()) {
      if (s) s->SetRelease();
    }
    stepUntil([&] {
      for (dmRankScreen* s : screens()) {
        if (s && !s->IsClosed()) return false;
      }
      return true;
    });
    dmRankMenuDelete();
    dmRankBoardDelete();
    dmRankStageSelectDelete();
    dmRankModeSelectDelete();
    dmRankSelectDelete();
    dmRankPanelDelete();
    delete dmRankSysGet();
    if (dmPreloadIface* p = dmPreloaderFind()) p->ReleaseAll();
    stepUntil([] { return dmPreloaderFind() == nullptr; });
    stepUntil([] {
      if (dmMenuKitIsReleased()) return true;
      dmMenuKitRelease();
      return false;
    });
    aoInviteListenerDelete();
    aoContextUse(nullptr);
    world.reset();
    plOnlineSetLoggedOn(true);
    plOnlineShutdown();
    gsSysRecordReset(&gsSysRecord);
    MsgBoxFrame::TearDown();
  }
  void beforeListSwap() override {
    if (world) world->pump();
  }
  // The nine ranking archives; every clip a short track.
  // bundleAtTop: the bundles beside the layouts rather than in entry 1.
  void writeArchives(bool bundleAtTop = false) {
    const auto kyb = clipArchiveWrite({.objects = 100, .length = 4, .bundleAtTop = bundleAtTop});
    for (const char* p :
         {"DEMO/RANKMENU/D_RANK01.KYB", "DEMO/RANKMENU/D_RANK01_PIC.KYB", "DEMO/RANKMENU/D_RANK01_EN.KYB",
          "DEMO/RANKMENU/D_RANK02.KYB", "DEMO/RANKMENU/D_RANK02_PIC.KYB", "DEMO/RANKMENU/D_RANK02_EN.KYB",
          "DEMO/RANKMENU/D_RANK03.KYB", "DEMO/RANKMENU/D_RANK03_EN.KYB", "DEMO/USER_FONT/D_USER_FONT.KYB"})
      msgFixtureStore(data.root.string(), {p, kyb});
  }
  // The menu kit's two archives: its frame, arrows, scroll and pager play.
  void writeKit() {
    for (const char* name : {"D_MENU_CMN", "D_MENU_CMN_US"}) {
      msgFixtureStore(data.root.string(), {std::string("DEMO/MENU_CMN/") + name + ".KYB",
                                           clipArchiveWrite({.objects = kDmMenuKitClips, .length = 12, .name = name})});
    }
  }
  static float frameTime() {
    const DM_LAYOUT_CLIP* c = dmMenuKitResGet()->pictures ? dmMenuKitResGet()->pictures->Clip(0) : nullptr;
    return c ? c->time : -1.0f;
  }
  void press(uint16_t buttons) {
    step(buttons);
    step();
  }
  template <class T>
  static bool in(gm::CStepTask* o, void (T::*s)()) {
    return o && o->CurrentStep() == gm::CStepTask::StepOf(s);
  }
  bool menuIn(void (dmRankMenu::*s)()) { return in(dmRankMenuFind(), s); }
  // Runs until the mode select, the stage select or the board takes input.
  bool toModeInput() {
    return stepUntil([] { return in(dmRankModeSelectFind(), &dmRankModeSelect::StepInput); });
  }
  bool toStageInput() {
    return stepUntil([] { return in(dmRankStageSelectFind(), &dmRankStageSelect::StepInput); });
  }
  bool toBoardMain() { return stepUntil([] { return in(dmRankBoardFind(), &dmRankBoard::StepMain); }); }
  bool toIdle() { return stepUntil([] { return dmRankMenuIsIdle() != 0; }); }

  std::unique_ptr<OnlineWorld> world;
  AO_CONTEXT ctx{};
};

// --- the controller ---------------------------------------------------------------

TEST_F(RankMenuTest, RequestsAreNotBusyAndAColdStartLeavesNothing) {
  writeArchives();
  dmRankMenuLoad();
  EXPECT_EQ(dmRankMenuIsBusy(), 0);
  EXPECT_EQ(dmRankMenuIsIdle(), 1);
  step();
  EXPECT_EQ(dmRankMenuIsLoaded(), 0);
  EXPECT_EQ(dmRankMenuIsBusy(), 0);
  ASSERT_TRUE(stepUntil([] { return dmRankMenuIsLoaded() != 0; }));
  dmRankMenuOpen();
  EXPECT_EQ(dmRankMenuIsBusy(), 0);
  ASSERT_TRUE(stepUntil([] { return dmRankMenuIsOpened() != 0; }));
  ASSERT_NE(dmRankBoardFind()->TexList(2), nullptr);  // the glyph sheet
  dmRankMenuClose();
  EXPECT_EQ(dmRankMenuIsBusy(), 0);
  EXPECT_EQ(dmRankMenuIsClosed(), 0);
  ASSERT_TRUE(stepUntil([] { return dmRankMenuIsClosed() != 0; }));
  EXPECT_EQ(dmRankBoardFind()->TexList(2), nullptr);
  // The special stage's and the world map's teardown.
  dmRankMenuReleaseAll();
  EXPECT_FALSE(dmRankModeSelectFind()->IsLoaded());
  dmRankMenuDelete();
  EXPECT_EQ(dmRankMenuFind(), nullptr);
  EXPECT_EQ(dmRankBoardFind(), nullptr);
  EXPECT_EQ(dmRankModeSelectFind(), nullptr);
  EXPECT_EQ(dmRankStageSelectFind(), nullptr);
  EXPECT_EQ(dmRankPanelFind(), nullptr);

  // Cold: the ranking loads what it needs and takes all of it away again.
  const uint32_t traced = kyTraceEventCount();
  dmRankMenuStart(0, 1);
  EXPECT_EQ(dmRankMenuIsBusy(), 1);
  EXPECT_EQ(dmRankMenuIsIdle(), 0);
  ASSERT_TRUE(toModeInput());
  EXPECT_NE(dmRankSysGet(), nullptr);
  press(kRankB);
  ASSERT_TRUE(toIdle());
  step();
  EXPECT_EQ(dmRankMenuFind(), nullptr);
  EXPECT_EQ(dmRankBoardFind(), nullptr);
  EXPECT_EQ(dmRankSysGet(), nullptr);
  EXPECT_EQ(aoNetRankGet(), nullptr);
  // The trace shows the ranking open and close.
  EXPECT_TRUE(kyTraceEventSince(traced, "ranking opens"));
  EXPECT_TRUE(kyTraceEventSince(traced, "ranking closed"));
}

// The board's three lists are the textures of each archive's entry 1, or of
// the archive itself when it keeps its bundle beside the layout.
TEST_F(RankMenuTest, TheBoardTakesEachArchivesTexturesFromEntryOneOrItself) {
  for (const bool atTop : {false, true}) {
    SCOPED_TRACE(atTop ? "bundle in the layout archive" : "bundle in entry 1");
    writeArchives(atTop);
    dmRankMenuLoad();
    ASSERT_TRUE(stepUntil([] { return dmRankMenuIsLoaded() != 0; }));
    dmRankMenuOpen();
    ASSERT_TRUE(stepUntil([] { return dmRankMenuIsOpened() != 0; }));
    for (int n = 0; n < 3; ++n) EXPECT_NE(dmRankBoardFind()->TexList(n), nullptr) << n;
    dmRankMenuClose();
    ASSERT_TRUE(stepUntil([] { return dmRankMenuIsClosed() != 0; }));
    dmRankMenuReleaseAll();
    dmRankMenuDelete();
  }
}

TEST_F(RankMenuTest, APreloadedStartStaysResidentWithItsArchives) {
  writeArchives();
  dmRankMenuLoad();
  ASSERT_TRUE(stepUntil([] { return dmRankMenuIsLoaded() != 0; }));
  dmRankMenuOpen();
  ASSERT_TRUE(stepUntil([] { return dmRankMenuIsOpened() != 0; }));
  dmRankMenuStart(0, 1);
  EXPECT_TRUE(dmRankMenuFind()->loadedBefore);
  EXPECT_TRUE(dmRankMenuFind()->openedBefore);
  ASSERT_TRUE(toModeInput());
  press(kRankB);
  ASSERT_TRUE(toIdle());
  for (int i = 0; i < 5; ++i) step();
  ASSERT_NE(dmRankMenuFind(), nullptr);
  EXPECT_TRUE(menuIn(&dmRankMenu::StepNop));
  EXPECT_EQ(dmRankSysGet(), nullptr);
  EXPECT_TRUE(dmRankModeSelectFind()->IsLoaded());
  EXPECT_TRUE(dmRankBoardFind()->IsLoaded());
  EXPECT_EQ(dmRankMenuIsOpened(), 1);

  // Loaded but not opened: the screens' archives stay, their lists go.
  dmRankMenuClose();
  ASSERT_TRUE(stepUntil([] { return dmRankMenuIsClosed() != 0; }));
  dmRankMenuStart(0, 0);
  EXPECT_TRUE(dmRankMenuFind()->loadedBefore);
  EXPECT_FALSE(dmRankMenuFind()->openedBefore);
  ASSERT_TRUE(toModeInput());
  press(kRankB);
  ASSERT_TRUE(toIdle());
  for (int i = 0; i < 5; ++i) step();
  ASSERT_NE(dmRankMenuFind(), nullptr);
  EXPECT_TRUE(dmRankModeSelectFind()->IsLoaded());
  EXPECT_EQ(dmRankMenuAllClosed(), 1);
}

// The front end's and the special stage's slots reach the controller.
TEST_F(RankMenuTest, TheSlotsOfTheLowerFoldersReachTheController) {
  writeArchives();
  DM_FRONT_HOOKS front{};
  aoFrontHooksFill(&front);
  SS_HOOKS ss{};
  aoSsHooksFill(&ss);
  GM_GAME_HOOKS game{};
  dmRankMenuGameHooksFill(&game);
  EXPECT_EQ(front.rankMenuIsIdle(), 1);
  front.rankMenuStartFromMenu();
  EXPECT_EQ(front.rankMenuIsBusy(), 1);
  EXPECT_EQ(front.rankMenuIsIdle(), 0);
  EXPECT_EQ(dmRankPanelGet()->direct, 0u);
  ASSERT_TRUE(toModeInput());
  front.rankMenuCancel();  // the main menu torn down while the ranking runs
  ASSERT_TRUE(toIdle());
  step();
  EXPECT_EQ(dmRankMenuFind(), nullptr);

  // The pause: its mode is the direct flag; told to quit, it leaves.
  game.rankMenuStart(1);
  EXPECT_EQ(dmRankPanelGet()->direct, 1u);
  EXPECT_EQ(game.rankMenuIsBusy(), 1);
  ASSERT_TRUE(toModeInput());
  game.rankMenuQuit();
  ASSERT_TRUE(toIdle());
  step();

  // The special stage prepares with the load and open pairs, ends with the
  // close pair and its full release, which deletes the controller.
  ss.rankMenuBuild1();
  ASSERT_TRUE(stepUntil([&] { return ss.rankMenuIsBuilt1() != 0; }));
  ss.rankMenuBuild2();
  ASSERT_TRUE(stepUntil([&] { return ss.rankMenuIsBuilt2() != 0; }));
  ss.rankMenuRelease();
  ASSERT_TRUE(stepUntil([&] { return ss.rankMenuIsReleased() != 0; }));
  ss.rankMenuReleaseAll();
  EXPECT_EQ(dmRankMenuFind(), nullptr);
  EXPECT_EQ(dmRankBoardFind(), nullptr);
}

// The chain: mode select -> stage select -> board; each screen's cancel
// goes back one screen, the mode select's leaves; re-entering shows the
// last choice.
TEST_F(RankMenuTest, EachScreensCancelGoesBackOneScreen) {
  writeArchives();
  writeKit();
  dmRankMenuStart(0, 1);
  ASSERT_TRUE(toModeInput());
  EXPECT_FLOAT_EQ(frameTime(), 130.0f);
  press(kRankDown);
  press(kRankA);
  ASSERT_TRUE(toStageInput());
  EXPECT_FLOAT_EQ(frameTime(), 240.0f);
  EXPECT_EQ(dmRankSelectGet()->mode, 1u);
  // Stage select's cancel: back to the mode select, the cursor on mode 1;
  // the stage is 0 again.
  press(kRankDown);
  press(kRankB);
  ASSERT_TRUE(toModeInput());
  EXPECT_EQ(dmRankSelectGet()->stage, 0u);
  EXPECT_EQ(dmRankModeSelectFind()->list.cursor.current, 1);
  EXPECT_EQ(dmRankMenuIsBusy(), 1);
  press(kRankA);
  ASSERT_TRUE(toStageInput());
  press(kRankDown);  // group 1: stage 4
  press(kRankRight);  // stage 5
  press(kRankA);
  ASSERT_TRUE(toBoardMain());
  ASSERT_TRUE(stepUntil([] { return dmMenuFrameGet()->IsArrived() != 0; }));
  EXPECT_FLOAT_EQ(frameTime(), 300.0f);
  EXPECT_EQ(dmRankSelectGet()->stage, 5u);
  EXPECT_EQ(dmRankSelectGet()->scoreFlag, 1u);
  EXPECT_EQ(dmRankSelectGet()->kindSelector, 2u);
  // RB on the board: stage 6; the stage select then opens on it.
  step(kRankRb);
  ASSERT_TRUE(toBoardMain());
  EXPECT_EQ(dmRankSelectGet()->stage, 6u);
  press(kRankB);
  ASSERT_TRUE(toStageInput());
  EXPECT_EQ(dmRankStageSelectFind()->group, 1u);
  EXPECT_EQ(dmRankStageSelectFind()->items[1], 2u);
  press(kRankB);
  ASSERT_TRUE(toModeInput());
  press(kRankB);
  ASSERT_TRUE(toIdle());
  EXPECT_FLOAT_EQ(frameTime(), 0.0f);  // started directly: the frame leaves with it
  step();
  EXPECT_EQ(dmRankMenuFind(), nullptr);
}

// A join request or the leaderboard client's not-signed-in flag closes the
// running screen and leaves the ranking through the cancel path.
TEST_F(RankMenuTest, AJoinRequestOrSigningOutCancelsTheRanking) {
  writeArchives();
  struct Case {
    const char* what;
    int where;  // 0 mode select, 1 stage select, 2 board
    bool join;
  };
  for (const Case c : {Case{"board, signed out", 2, false}, Case{"board, join", 2, true},
                       Case{"stage select, join", 1, true}, Case{"mode select, signed out", 0, false}}) {
    SCOPED_TRACE(c.what);
    dmRankMenuStart(0, 1);
    ASSERT_TRUE(toModeInput());
    if (c.where >= 1) {
      press(kRankA);
      ASSERT_TRUE(toStageInput());
    }
    if (c.where >= 2) {
      press(kRankA);
      ASSERT_TRUE(toBoardMain());
    }
    if (c.join) {
      aoInviteListenerCreate();
      aoInviteListenerGet()->pending = 1;
    } else {
      aoCtx().rankNotSignedIn = 1;
    }
    step();
    EXPECT_TRUE(dmRankMenuFind()->cancel);
    bool sawCancel = false;
    ASSERT_TRUE(stepUntil([&] {
      sawCancel = sawCancel || menuIn(&dmRankMenu::StepCancel);
      return dmRankMenuIsIdle() != 0;
    }));
    EXPECT_TRUE(sawCancel);
    step();
    EXPECT_EQ(dmRankMenuFind(), nullptr);
    aoInviteListenerDelete();
    aoCtx().rankNotSignedIn = 0;
  }
}

// --- the selects ------------------------------------------------------------------

TEST_F(RankMenuTest, StageSelectWrapsWithinItsGroups) {
  struct Case {
    uint32_t from;
    uint16_t key;
    int frames;  // held for this many frames (auto-repeat beyond the first)
    uint32_t to;
  };
  const Case cases[] = {
      {24, kRankRight, 1, 18}, {0, kRankLeft, 1, 3}, {16, kRankLeft, 1, 17}, {17, kRankRight, 1, 16}, {3, kRankRight, 1, 0},
      {12, kRankDown, 1, 16},  // group 4 keeps its own item (0)
      {18, kRankUp, 1, 16},    // up from the special stages to group 4, item 0
      {0, kRankUp, 1, 18},     // the groups wrap too
      // Held: the first press and six repeats, 1 + 6 steps right of 18.
      {18, kRankRight, 1 + 30 + 5 * 5, 18},
  };
  dmRankPanelGet();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " key " << c.key);
    dmRankSelectGet()->stage = c.from;
    dmRankStageSelectGet()->Start(0);
    ASSERT_TRUE(toStageInput());
    for (int i = 0; i < c.frames; ++i) step(c.key);
    step();
    press(kRankA);
    ASSERT_TRUE(stepUntil([] { return !dmRankStageSelectFind()->busy; }));
    EXPECT_TRUE(dmRankStageSelectFind()->result);
    EXPECT_EQ(dmRankSelectGet()->stage, c.to);
  }
  // Row i plays the clips 12i + 0, 6, 5, 11, 4, 10, 1, 8, 3.
  dmRankStageSelect* ss = dmRankStageSelectFind();
  ss->Start(0);
  step();
  ASSERT_EQ(ss->list.RowCount(), 6);
  const int32_t offsets[kDmRowStates] = {0, 6, 5, 11, 4, 10, 1, 8, 3};
  for (int r = 0; r < 6; ++r) {
    for (int st = 0; st < kDmRowStates; ++st) EXPECT_EQ(ss->list.Row(r).items[1].tracks[st], 12 * r + offsets[st]);
  }
  ss->cancel = true;
  step();
  uint32_t g = 0, item = 0;
  for (int32_t s = 0; s < 25; ++s) {
    dmRankGroupOf(s, &g, &item);
    EXPECT_EQ(dmRankStageOf(g, item), s);
  }
  EXPECT_EQ(dmRankGroupCount(4), 2u);
  EXPECT_EQ(dmRankGroupCount(5), 7u);

  // Cancelling writes stage 0.
  dmRankSelectGet()->stage = 9;
  dmRankStageSelectFind()->Start(0);
  ASSERT_TRUE(toStageInput());
  press(kRankB);
  ASSERT_TRUE(stepUntil([] { return !dmRankStageSelectFind()->busy; }));
  EXPECT_FALSE(dmRankStageSelectFind()->result);
  EXPECT_EQ(dmRankSelectGet()->stage, 0u);
}

TEST_F(RankMenuTest, ModeSelectEndsInTheSameFrameOnACancelRequest) {
  writeArchives();
  // The menu kit (whose highlight shows the panel) runs.
  dmPreloaderGet()->StartSet(8);
  ASSERT_TRUE(stepUntil([] { return dmPreloaderGet()->IsSetReady(8) != 0; }));
  dmRankModeSelect* m = dmRankModeSelectGet();
  m->SetLoad();
  ASSERT_TRUE(stepUntil([m] { return m->IsLoaded(); }));
  m->SetBuild();
  ASSERT_TRUE(stepUntil([m] { return m->IsOpened(); }));
  // The panel is built on first use, from the mode select's layouts.
  m->Start(0);
  ASSERT_TRUE(stepUntil([m] { return in(m, &dmRankModeSelect::StepOpen); }));
  step();
  EXPECT_EQ(dmRankPanelGet()->state, uint32_t(dmRankPanel::kFirstSet));
  EXPECT_EQ(dmRankPanelGet()->sets[0].entries[3][2].node, 45);
  EXPECT_EQ(dmRankPanelGet()->sets[1].entries[1][0].node, 42);
  ASSERT_EQ(m->list.RowCount(), 2);
  const int32_t tracks[2][kDmRowStates] = {{0, 6, 5, 11, 4, 10, 1, 8, 3}, {12, 18, 17, 23, 16, 22, 13, 20, 15}};
  for (int r = 0; r < 2; ++r) {
    EXPECT_EQ(m->list.Row(r).focusedHeight, 85.0f);
    EXPECT_EQ(m->list.Row(r).unfocusedHeight, 60.0f);
    for (int k = 0; k < kDmRowItems; ++k) {
      for (int st = 0; st < kDmRowStates; ++st) EXPECT_EQ(m->list.Row(r).items[k].tracks[st], tracks[r][st]);
    }
  }
  m->cancel = true;
  step();
  EXPECT_FALSE(m->busy);
  EXPECT_FALSE(m->result);
  m->Start(0);
  ASSERT_TRUE(toModeInput());
  m->cancel = true;
  step();
  EXPECT_FALSE(m->busy);
  EXPECT_FALSE(m->result);
  // Confirming stores the row under the cursor.
  m->Start(0);
  ASSERT_TRUE(toModeInput());
  press(kRankUp);  // wraps to mode 1
  press(kRankA);
  ASSERT_TRUE(stepUntil([m] { return !m->busy; }));
  EXPECT_TRUE(m->result);
  EXPECT_EQ(dmRankSelectGet()->mode, 1u);
  m->SetRelease();
  ASSERT_TRUE(stepUntil([m] { return m->IsClosed(); }));
}

// --- the board --------------------------------------------------------------------

class RankBoardTest : public RankMenuTest {
 protected:
  // The board opened without the bookkeeping: every fetch ends at once and
  // the board keeps the rows it holds.
  void open() {
    writeArchives();
    board = dmRankBoardGet();
    dmRankPanelGet();
    board->SetLoad();
    ASSERT_TRUE(stepUntil([this] { return board->IsLoaded(); }));
    board->SetBuild();
    ASSERT_TRUE(stepUntil([this] { return board->IsOpened(); }));
    board->Start(0);
    ASSERT_TRUE(toBoardMain());
  }
  // Rows at positions first, first + 1, ... of the board's current query.
  void seedRows(uint32_t first, uint32_t count) {
    dmRankFetch& f = board->fetch;
    f.changed = false;
    f.first = first;
    f.count = count;
    for (uint32_t i = 0; i < count; ++i) {
      DM_RANK_FETCH_ROW& r = f.rows[i];
      r.position = int32_t(first + i);
      r.rank = first + i;
      std::snprintf(r.name, sizeof r.name, "P%u", first + i);
      r.score = int32_t(100 + i);
      r.user = plOnlineUserId(500 + i);
    }
  }
  dmRankBoard* board = nullptr;
};

TEST_F(RankBoardTest, ButtonsChangeTheBoardWithTheirTransitions) {
  ASSERT_NO_FATAL_FAILURE(open());
  dmRankSelect* sel = dmRankSelectGet();
  struct Case {
    const char* what;
    uint16_t key;
    int32_t transition, settle;
  };
  const Case cases[] = {{"Y", kRankY, 8, 4}, {"X", kRankX, 8, 4}, {"LB", kRankLb, 8, 4},
                        {"RB", kRankRb, 7, 3}, {"left", kRankLeft, 8, 4}, {"right", kRankRight, 7, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const uint32_t score = sel->scoreFlag, kind = sel->kindSelector, stage = sel->stage;
    const int32_t view = board->view;
    step(c.key);
    EXPECT_TRUE(in(board, &dmRankBoard::StepAnimate));
    EXPECT_EQ(board->AnimType(), c.transition);
    bool settled = false;
    ASSERT_TRUE(stepUntil([&] {
      settled = settled || (in(board, &dmRankBoard::StepAnimate) && board->AnimType() == c.settle);
      return in(board, &dmRankBoard::StepMain);
    }));
    EXPECT_TRUE(settled);
    EXPECT_EQ(sel->scoreFlag, c.key == kRankY ? score ^ 1 : score);
    EXPECT_EQ(sel->kindSelector, c.key == kRankX ? (kind + 1) % 3 : kind);
    EXPECT_EQ(sel->stage, c.key == kRankLb ? (stage + 24) % 25 : c.key == kRankRb ? (stage + 1) % 25 : stage);
    EXPECT_EQ(board->view, c.key == kRankLeft ? (view + 2) % 3 : c.key == kRankRight ? (view + 1) % 3 : view);
    EXPECT_EQ(board->cursor, 0u);
    step();
  }
  // From stage 0, LB walked to 24 and RB back to 0; X does nothing on a
  // special stage.
  EXPECT_EQ(sel->stage, 0u);
  sel->stage = 20;
  const uint32_t kind = sel->kindSelector;
  press(kRankX);
  EXPECT_TRUE(in(board, &dmRankBoard::StepMain));
  EXPECT_EQ(sel->kindSelector, kind);
  // The view wraps both ways.
  board->view = 0;
  step(kRankLeft);
  EXPECT_EQ(board->view, 2);
  EXPECT_EQ(board->fetch.friends, false);  // fetched on the refresh
  ASSERT_TRUE(toBoardMain());
  EXPECT_EQ(board->fetch.friends, true);
  // Back to the top list on the same board: the held friends list is not
  // taken for it, the board is asked for again.
  board->fetch.changed = false;  // as after a friends query
  step(kRankRight);
  ASSERT_TRUE(stepUntil([this] { return in(board, &dmRankBoard::StepRefresh); }));
  step();
  EXPECT_EQ(board->view, 0);
  EXPECT_FALSE(board->fetch.friends);
  EXPECT_TRUE(board->fetch.changed);
  ASSERT_TRUE(toBoardMain());
}

TEST_F(RankBoardTest, PagingStopsAtTheEndsAndBackOpensTheProfile) {
  ASSERT_NO_FATAL_FAILURE(open());
  // Page up from page start 5: page start 0, the cursor on row 8.
  seedRows(5, 9);
  board->pageStart = 5;
  board->cursor = 0;
  press(kRankUp);
  ASSERT_TRUE(toBoardMain());
  EXPECT_EQ(board->fetch.requested, 0);
  EXPECT_EQ(board->cursor, 8u);
  // Down on row 8 of the last page: the page start stays at 999990.
  seedRows(kDmRankPageLast, 9);
  board->pageStart = kDmRankPageLast;
  board->cursor = 8;
  press(kRankDown);
  ASSERT_TRUE(toBoardMain());
  EXPECT_EQ(board->fetch.requested, kDmRankPageLast);
  EXPECT_EQ(board->pageStart, kDmRankPageLast);
  // A page down from 0 asks for 9; the rows that come put the cursor after
  // the old last row.
  seedRows(0, 9);
  board->pageStart = 0;
  board->cursor = 8;
  step(kRankDown);
  seedRows(9, 9);
  ASSERT_TRUE(toBoardMain());
  EXPECT_EQ(board->fetch.requested, 9);
  EXPECT_EQ(board->pageStart, 9);
  EXPECT_EQ(board->cursor, 0u);
  // Down within a short page stops on its last row.
  seedRows(0, 3);
  board->pageStart = 0;
  board->cursor = 1;
  press(kRankDown);
  press(kRankDown);
  EXPECT_EQ(board->cursor, 2u);

  // BACK on a row opens the profile of its player; on an empty row nothing.
  const size_t before = world->c(0).overlays().size();
  press(kRankBack);
  board->cursor = 2;
  board->fetch.count = 2;  // row 2 is empty now
  press(kRankBack);
  const auto& shown = world->c(0).overlays();
  ASSERT_EQ(shown.size(), before + 1);
  EXPECT_EQ(shown.back().dialog, "steamid");
  EXPECT_EQ(shown.back().id, plOnlineUserId(502));
}

TEST_F(RankBoardTest, RowTextIsDrawnFromTheGlyphSheet) {
  ASSERT_NO_FATAL_FAILURE(open());
  seedRows(0, 2);
  std::snprintf(board->fetch.rows[0].name, 20, "ABCDEFGHIJKLMNOPQRS");
  board->fetch.rows[0].rank = 12345678;  // prints 9999999
  board->cursor = 0;
  dmRankSelectGet()->scoreFlag = 1;
  step();
  // Row 0: rank (7), name (16) and score (9) glyphs, spaces not drawn.
  std::vector<const uitest::PrimDraw*> glyphs;
  for (const uitest::PrimDraw& d : uitest::gDraws) {
    if (d.is3D && d.texList == board->TexList(2)->list.texList) glyphs.push_back(&d);
  }
  ASSERT_FALSE(glyphs.empty());
  // The first glyph: '9' at x 132 of row 0, cut from the sheet cell of '9'.
  const uitest::PrimDraw& first = *glyphs.front();
  const DM_RANK_GLYPH_UV uv = dmRankBoardGlyphUv('9');
  ASSERT_GE(first.uv.size(), 2u);
  EXPECT_FLOAT_EQ(first.uv[0], uv.u0);
  EXPECT_FLOAT_EQ(first.uv[1], uv.v0);
  // Rows: 7 + 16 + 9 glyphs for row 0; row 1 "      2", "P1", 9 digits.
  EXPECT_EQ(glyphs.size(), size_t(7 + 16 + 9 + 1 + 2 + 9));
  // The cursor row at full colour, the other at half.
  EXPECT_EQ(glyphs.front()->colour[0], 0xFFFFFFFFu);
  EXPECT_NE(glyphs.back()->colour[0], 0xFFFFFFFFu);
}

TEST(RankBoardHeader, TabsIndicatorKindPictureArrowsAndStagePlate) {
  struct Case {
    int32_t view;
    uint32_t score, mode, selector;
    bool keyboard;
    float tab0, tab2, indicator0, indicator1, prompt, kind;
  };
  const Case cases[] = {
      {0, 0, 0, 0, false, 1.5f, 0.5f, 0.5f, 1.5f, 1.5f, 0.5f}, {2, 1, 0, 1, true, 0.5f, 1.5f, 1.5f, 0.5f, 3.0f, 1.5f},
      {1, 1, 0, 2, false, 0.5f, 0.5f, 1.5f, 0.5f, 1.5f, 2.5f}, {0, 0, 1, 1, false, 1.5f, 0.5f, 0.5f, 1.5f, 1.5f, 1.5f},
      {0, 0, 1, 2, false, 1.5f, 0.5f, 0.5f, 1.5f, 1.5f, 4.5f}, {0, 0, 1, 0, false, 1.5f, 0.5f, 0.5f, 1.5f, 1.5f, 3.5f},
  };
  for (const Case& c : cases) {
    const DM_RANK_HEADER h = dmRankBoardHeaderTimes(c.view, c.score, c.mode, c.selector, c.keyboard);
    EXPECT_EQ(h.tab[0], c.tab0);
    EXPECT_EQ(h.tab[2], c.tab2);
    EXPECT_EQ(h.markShown[c.view], true);
    EXPECT_EQ(h.markShown[(c.view + 1) % 3], false);
    EXPECT_EQ(h.indicator[0], c.indicator0);
    EXPECT_EQ(h.indicator[1], c.indicator1);
    EXPECT_EQ(h.prompt, c.prompt);
    EXPECT_EQ(h.kind, c.kind) << c.mode << " " << c.selector;
  }
  const float plates[][3] = {{0, 0.5f, 0.5f}, {6, 1.5f, 2.5f}, {15, 3.5f, 3.5f}, {16, 4.5f, 0.5f},
                             {17, 4.5f, 3.5f}, {18, 5.5f, 4.5f}, {24, 5.5f, 10.5f}};
  for (const auto& p : plates) {
    float zone = 0, act = 0;
    dmRankBoardStagePlate(uint32_t(p[0]), &zone, &act);
    EXPECT_EQ(zone, p[1]) << p[0];
    EXPECT_EQ(act, p[2]) << p[0];
  }
  EXPECT_FALSE(dmRankBoardCanMoveUp(0, 0));
  EXPECT_TRUE(dmRankBoardCanMoveUp(0, 9));
  EXPECT_TRUE(dmRankBoardCanMoveDown(8, kDmRankPageLast, 9));
  EXPECT_FALSE(dmRankBoardCanMoveDown(8, 999991, 9));
  EXPECT_FALSE(dmRankBoardCanMoveDown(2, 0, 3));
  EXPECT_TRUE(dmRankBoardCanMoveDown(1, 0, 3));
}

// A cancel while the fetcher runs waits for it before the board closes.
TEST_F(RankBoardTest, ACancelDuringAFetchWaitsForTheFetcher) {
  ASSERT_NO_FATAL_FAILURE(open());
  dmRankSysCreate(0);
  ASSERT_TRUE(stepUntil([] { return dmRankSysGet()->state == dmRankSys::kIdle; }));
  // The bookkeeping is busy: the fetcher waits in its start.
  dmRankSysGet()->state = dmRankSys::kFetching;
  step(kRankRight);
  ASSERT_TRUE(stepUntil([this] { return in(board, &dmRankBoard::StepRefresh); }));
  step();
  ASSERT_TRUE(board->fetch.Running());
  press(kRankB);
  for (int i = 0; i < 20; ++i) step();
  EXPECT_TRUE(board->busy);
  EXPECT_TRUE(in(board, &dmRankBoard::StepClosing));
  dmRankSysGet()->state = dmRankSys::kIdle;
  ASSERT_TRUE(stepUntil([this] { return !board->busy; }));
  EXPECT_FALSE(board->fetch.Running());
  dmRankSysRequestClose();
  ASSERT_TRUE(stepUntil([] { return dmRankSysGet() == nullptr; }));
}

// The board over the bookkeeping: a top page from the service.
TEST_F(RankMenuTest, TheBoardShowsTheServicesRows) {
  writeArchives();
  // The player's own time on stage 0, mode 0, sent by the query.
  GS_SAVE_RESULT& r = gsSysRecord.save.player[0].stage[0][0].result[0];
  r.score = 4321;
  r.time |= kGsScoreValid;
  dmRankSelectGet()->stage = 0;
  dmRankMenuStart(0, 1);
  ASSERT_TRUE(toModeInput());
  press(kRankA);
  ASSERT_TRUE(toStageInput());
  press(kRankA);
  ASSERT_TRUE(toBoardMain());
  // Score board of the second record (kind selector 2 = best of the stage).
  ASSERT_TRUE(stepUntil([] { return dmRankBoardFind()->fetch.count > 0; }));
  const dmRankFetch& f = dmRankBoardFind()->fetch;
  EXPECT_STREQ(f.rows[0].name, "Alice");
  EXPECT_EQ(f.rows[0].score, 4321);
  EXPECT_EQ(f.rows[0].position, 0);
  EXPECT_EQ(dmRankSelectGet()->scoreFlag, 1u);
  press(kRankB);
  ASSERT_TRUE(toStageInput());
  press(kRankB);
  ASSERT_TRUE(toModeInput());
  press(kRankB);
  ASSERT_TRUE(toIdle());
}

}  // namespace
