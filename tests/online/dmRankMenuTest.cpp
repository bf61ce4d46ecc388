// The ranking menus on the message box's frame with one signed-in client of
// the in-memory service: the controller's requests and its chain of the mode
// select, the stage select and the board; what stays resident after a
// preloaded start and what goes after a cold one; the cancels from outside;
// the two selects' input; the board's views, paging, toggles and row text.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/kyTask.h"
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
#include "tests/platform/online/plOnlineTestSupport.h"
#include "tests/support/clipArchiveWriter.h"
#include "tests/ui/dmMsgBoxTestSupport.h"
#include "ui/dmLayout.h"
#include "ui/dmMenuCommon.h"
#include "ui/dmPreload.h"

namespace {

constexpr uint16_t kA = kPlPadA, kB = kPlPadB, kX = kPlPadX, kY = kPlPadY, kUp = kPlPadUp, kDown = kPlPadDown,
                   kLeft = kPlPadLeft, kRight = kPlPadRight, kLb = kPlPadLeftShoulder, kRb = kPlPadRightShoulder,
                   kBack = kPlPadBack;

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
    stepLimit = 600;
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
    for (int i = 0; i < 200 && dmPreloaderFind(); ++i) step();
    for (int i = 0; i < 100 && !dmMenuKitIsReleased(); ++i) {
      dmMenuKitRelease();
      step();
    }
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
  void writeArchives() {
    const auto kyb = clipArchiveWrite({.objects = 100, .length = 4});
    for (const char* p :
         {"DEMO/RANKMENU/D_RANK01.KYB", "DEMO/RANKMENU/D_RANK01_PIC.KYB", "DEMO/RANKMENU/D_RANK01_EN.KYB",
          "DEMO/RANKMENU/D_RANK02.KYB", "DEMO/RANKMENU/D_RANK02_PIC.KYB", "DEMO/RANKMENU/D_RANK02_EN.KYB",
          "DEMO/RANKMENU/D_RANK03.KYB", "DEMO/RANKMENU/D_RANK03_EN.KYB", "DEMO/USER_FONT/D_USER_FONT.KYB"})
      msgFixtureStore(data.root.string(), {p, kyb});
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
  dmRankMenuStart(0, 1);
  EXPECT_EQ(dmRankMenuIsBusy(), 1);
  EXPECT_EQ(dmRankMenuIsIdle(), 0);
  ASSERT_TRUE(toModeInput());
  EXPECT_NE(dmRankSysGet(), nullptr);
  press(kB);
  ASSERT_TRUE(toIdle());
  step();
  EXPECT_EQ(dmRankMenuFind(), nullptr);
  EXPECT_EQ(dmRankBoardFind(), nullptr);
  EXPECT_EQ(dmRankSysGet(), nullptr);
  EXPECT_EQ(aoNetRankGet(), nullptr);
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
  press(kB);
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
  press(kB);
  ASSERT_TRUE(toIdle());
  for (int i = 0; i < 5; ++i) step();
  ASSERT_NE(dmRankMenuFind(), nullptr);
  EXPECT_TRUE(dmRankModeSelectFind()->IsLoaded());
  EXPECT_EQ(dmRankMenuAllClosed(), 1);
}

// The chain: mode select -> stage select -> board; each screen's cancel
// goes back one screen, the mode select's leaves; re-entering shows the
// last choice.
TEST_F(RankMenuTest, EachScreensCancelGoesBackOneScreen) {
  writeArchives();
  dmRankMenuStart(0, 1);
  ASSERT_TRUE(toModeInput());
  press(kDown);
  press(kA);
  ASSERT_TRUE(toStageInput());
  EXPECT_EQ(dmRankSelectGet()->mode, 1u);
  // Stage select's cancel: back to the mode select, the cursor on mode 1;
  // the stage is 0 again.
  press(kDown);
  press(kB);
  ASSERT_TRUE(toModeInput());
  EXPECT_EQ(dmRankSelectGet()->stage, 0u);
  EXPECT_EQ(dmRankModeSelectFind()->list.cursor.current, 1);
  EXPECT_EQ(dmRankMenuIsBusy(), 1);
  press(kA);
  ASSERT_TRUE(toStageInput());
  press(kDown);  // group 1: stage 4
  press(kRight);  // stage 5
  press(kA);
  ASSERT_TRUE(toBoardMain());
  EXPECT_EQ(dmRankSelectGet()->stage, 5u);
  EXPECT_EQ(dmRankSelectGet()->scoreFlag, 1u);
  EXPECT_EQ(dmRankSelectGet()->kindSelector, 2u);
  // RB on the board: stage 6; the stage select then opens on it.
  step(kRb);
  ASSERT_TRUE(toBoardMain());
  EXPECT_EQ(dmRankSelectGet()->stage, 6u);
  press(kB);
  ASSERT_TRUE(toStageInput());
  EXPECT_EQ(dmRankStageSelectFind()->group, 1u);
  EXPECT_EQ(dmRankStageSelectFind()->items[1], 2u);
  press(kB);
  ASSERT_TRUE(toModeInput());
  press(kB);
  ASSERT_TRUE(toIdle());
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
      press(kA);
      ASSERT_TRUE(toStageInput());
    }
    if (c.where >= 2) {
      press(kA);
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
      {24, kRight, 1, 18}, {0, kLeft, 1, 3}, {16, kLeft, 1, 17}, {17, kRight, 1, 16}, {3, kRight, 1, 0},
      {12, kDown, 1, 16},  // group 4 keeps its own item (0)
      {18, kUp, 1, 16},    // up from the special stages to group 4, item 0
      {0, kUp, 1, 18},     // the groups wrap too
      // Held: the first press and six repeats, 1 + 6 steps right of 18.
      {18, kRight, 1 + 30 + 5 * 5, 18},
  };
  dmRankPanelGet();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " key " << c.key);
    dmRankSelectGet()->stage = c.from;
    dmRankStageSelectGet()->Start(0);
    ASSERT_TRUE(toStageInput());
    for (int i = 0; i < c.frames; ++i) step(c.key);
    step();
    press(kA);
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
  press(kB);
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
  press(kUp);  // wraps to mode 1
  press(kA);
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
  const Case cases[] = {{"Y", kY, 8, 4}, {"X", kX, 8, 4}, {"LB", kLb, 8, 4},
                        {"RB", kRb, 7, 3}, {"left", kLeft, 8, 4}, {"right", kRight, 7, 3}};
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
    EXPECT_EQ(sel->scoreFlag, c.key == kY ? score ^ 1 : score);
    EXPECT_EQ(sel->kindSelector, c.key == kX ? (kind + 1) % 3 : kind);
    EXPECT_EQ(sel->stage, c.key == kLb ? (stage + 24) % 25 : c.key == kRb ? (stage + 1) % 25 : stage);
    EXPECT_EQ(board->view, c.key == kLeft ? (view + 2) % 3 : c.key == kRight ? (view + 1) % 3 : view);
    EXPECT_EQ(board->cursor, 0u);
    step();
  }
  // From stage 0, LB walked to 24 and RB back to 0; X does nothing on a
  // special stage.
  EXPECT_EQ(sel->stage, 0u);
  sel->stage = 20;
  const uint32_t kind = sel->kindSelector;
  press(kX);
  EXPECT_TRUE(in(board, &dmRankBoard::StepMain));
  EXPECT_EQ(sel->kindSelector, kind);
  // The view wraps both ways.
  board->view = 0;
  step(kLeft);
  EXPECT_EQ(board->view, 2);
  EXPECT_EQ(board->fetch.friends, false);  // fetched on the refresh
  ASSERT_TRUE(toBoardMain());
  EXPECT_EQ(board->fetch.friends, true);
  // Back to the top list on the same board: the held friends list is not
  // taken for it, the board is asked for again.
  board->fetch.changed = false;  // as after a friends query
  step(kRight);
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
  press(kUp);
  ASSERT_TRUE(toBoardMain());
  EXPECT_EQ(board->fetch.requested, 0);
  EXPECT_EQ(board->cursor, 8u);
  // Down on row 8 of the last page: the page start stays at 999990.
  seedRows(kDmRankPageLast, 9);
  board->pageStart = kDmRankPageLast;
  board->cursor = 8;
  press(kDown);
  ASSERT_TRUE(toBoardMain());
  EXPECT_EQ(board->fetch.requested, kDmRankPageLast);
  EXPECT_EQ(board->pageStart, kDmRankPageLast);
  // A page down from 0 asks for 9; the rows that come put the cursor after
  // the old last row.
  seedRows(0, 9);
  board->pageStart = 0;
  board->cursor = 8;
  step(kDown);
  seedRows(9, 9);
  ASSERT_TRUE(toBoardMain());
  EXPECT_EQ(board->fetch.requested, 9);
  EXPECT_EQ(board->pageStart, 9);
  EXPECT_EQ(board->cursor, 0u);
  // Down within a short page stops on its last row.
  seedRows(0, 3);
  board->pageStart = 0;
  board->cursor = 1;
  press(kDown);
  press(kDown);
  EXPECT_EQ(board->cursor, 2u);

  // BACK on a row opens the profile of its player; on an empty row nothing.
  const size_t before = world->c(0).overlays().size();
  press(kBack);
  board->cursor = 2;
  board->fetch.count = 2;  // row 2 is empty now
  press(kBack);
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

// A cancel while the fetcher runs waits for it before the board closes.
TEST_F(RankBoardTest, ACancelDuringAFetchWaitsForTheFetcher) {
  ASSERT_NO_FATAL_FAILURE(open());
  dmRankSysCreate(0);
  ASSERT_TRUE(stepUntil([] { return dmRankSysGet()->state == dmRankSys::kIdle; }));
  // The bookkeeping is busy: the fetcher waits in its start.
  dmRankSysGet()->state = dmRankSys::kFetching;
  step(kRight);
  ASSERT_TRUE(stepUntil([this] { return in(board, &dmRankBoard::StepRefresh); }));
  step();
  ASSERT_TRUE(board->fetch.Running());
  press(kB);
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
  press(kA);
  ASSERT_TRUE(toStageInput());
  press(kA);
  ASSERT_TRUE(toBoardMain());
  // Score board of the second record (kind selector 2 = best of the stage).
  ASSERT_TRUE(stepUntil([] { return dmRankBoardFind()->fetch.count > 0; }));
  const dmRankFetch& f = dmRankBoardFind()->fetch;
  EXPECT_STREQ(f.rows[0].name, "Alice");
  EXPECT_EQ(f.rows[0].score, 4321);
  EXPECT_EQ(f.rows[0].position, 0);
  EXPECT_EQ(dmRankSelectGet()->scoreFlag, 1u);
  press(kB);
  ASSERT_TRUE(toStageInput());
  press(kB);
  ASSERT_TRUE(toModeInput());
  press(kB);
  ASSERT_TRUE(toIdle());
}

}  // namespace
