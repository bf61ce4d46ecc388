// A small menu built the way the front end's menus are, from the menu common
// kit and the menu input, on fixture archives: two pages of three rows in a
// sliding panel, the selection frame on the current row, the page mark and
// the counter. Scripted pad input moves the cursor, turns the page and
// confirms; the test checks the cues played, the frame's place, the page
// mark and the result.
#include <gtest/gtest.h>

#include "framework/kyPad.h"
#include "shell/gsSysSettings.h"
#include "tests/support/writers/stages/clipArchiveWriter.h"
#include "tests/ui/dmMenuTestSupport.h"
#include "ui/dmClipHolder.h"
#include "ui/dmMenuCommon.h"
#include "ui/dmMenuInput.h"
#include "ui/dmPreload.h"
#include "ui/dmProgram.h"

namespace {

constexpr int kRows = 3;
constexpr int kPages = 2;
constexpr const char* kPanelArchive = "DEMO/TESTMENU/D_TESTMENU.KYB";

// The fixture menu: a program that waits for its resources, shows its panel
// and reads the pads each frame.
class TestMenu final : public dmStateProgram<TestMenu> {
 public:
  TestMenu() { state.Set(&TestMenu::StateLoad); }

  // The frame's place for a row: each row sits 10 time units further down
  // the frame's shape.
  static float RowTime(int row) { return 10.0f * float(row + 1); }

  DM_MENU_INPUT input{0};
  dmClipHolderN<4> clips;  // the panel's enter, leave, back and forward animations
  dmMenuPanel panel;
  int32_t row = 0, page = 0;
  int32_t result = -2;  // -2 while open; -1 cancelled; else page * rows + row
  bool done = false;

 private:
  void StateLoad() {
    clips.LoadStep(kPanelArchive);
    if (!clips.IsReady() || !dmMenuKitIsReady()) return;
    panel.ForEachSet([&](DM_CLIP_SET* set, int i) { dmClipSetBind(set, clips.Clip(i), nullptr, nullptr, 0); });
    dmMenuCursorGet()->PushAndShow(&panel, RowTime(row), 0, 1, -1, -1);
    dmMenuPager* pager = dmMenuPagerGet();
    pager->SetStyle(0);
    pager->Play0();
    dmMenuCounter* counter = dmMenuCounterGet();
    counter->SetFirst(page + 1);
    counter->SetSecond(kPages);
    counter->Play0();
    input.active = 1;
    state.Set(&TestMenu::StateRun);
  }

  void StateRun() {
    const uint16_t pressed = dmMenuPadPressed(&input);
    const uint16_t repeat = dmMenuPadRepeat(&input);
    dmMenuCursor* cursor = dmMenuCursorGet();
    if (pressed & gsButtonDecide) {
      gsSndPlayCue(nullptr, "Ok", 0);
      result = page * kRows + row;
      Leave();
      return;
    }
    if (pressed & gsButtonCancel) {
      gsSndPlayCue(nullptr, "Cancel", 0);
      result = -1;
      Leave();
      return;
    }
    int moved = row;
    if ((repeat & gsButtonUp) && row > 0) --moved;
    if ((repeat & gsButtonDown) && row < kRows - 1) ++moved;
    if (moved != row) {
      row = moved;
      gsSndPlayCue(nullptr, "Cursol", 0);
      cursor->Show(RowTime(row), 0, 1, -1, -1);
    }
    int turned = page;
    if ((pressed & gsButtonRight) && page < kPages - 1) ++turned;
    if ((pressed & gsButtonLeft) && page > 0) --turned;
    if (turned != page) {
      page = turned;
      row = 0;
      gsSndPlayCue(nullptr, "Page", 0);
      dmMenuPagerGet()->SetMode(page);
      dmMenuCounterGet()->SetFirst(page + 1);
      dmMenuCounterGet()->Play0();
      cursor->Show(RowTime(row), 0, 1, -1, -1);
    }
  }

  void Leave() {
    input.active = 0;
    dmMenuCursorGet()->Close();
    dmMenuPagerGet()->Play1();
    dmMenuCounterGet()->Play1();
    state.Set(&TestMenu::StateLeave);
  }

  void StateLeave() {
    if (!dmMenuCursorGet()->IsIdle() || !dmMenuPagerGet()->IsDone()) return;
    done = true;
    state.Set(nullptr);
  }
};

class Menu : public uitest::MenuKitFrame {
 protected:
  void SetUp() override {
    MenuKitFrame::SetUp();
    gsLanguage = 1;
    const std::vector<uint32_t> nodes = {14, 15, 18, 20, 22, 23, 24, 28, 29, 30, 31, 39, 40};
    for (const char* name : {"D_MENU_CMN", "D_MENU_CMN_US"}) {
      writeFile(std::string("DEMO/MENU_CMN/") + name + ".KYB",
                clipArchiveWrite({.objects = kDmMenuKitClips, .length = 12, .nodes = std::vector(kDmMenuKitClips, nodes),
                                  .name = name}));
    }
    writeFile(kPanelArchive, clipArchiveWrite({.objects = 4, .length = 12, .name = "D_TESTMENU"}));
    gsMainPadIndex = 0;
    gsSubPadIndex = 1;
  }
  void TearDown() override {
    if (menu) {
      menu->clips.ReleaseStep();
      frameUntil([&] {
        menu->clips.ReleaseStep();
        return menu->clips.IsReleased() != 0;
      });
      delete menu;
    }
    MenuKitFrame::TearDown();
  }

  // The frame with the kit kinds loading as the preloader would.
  void menuFrame() {
    clipList.create();
    if (!kit.isReady()) kit.create();
    frame();
  }
  // One frame with buttons pressed on a pad, then a frame with none.
  void tap(int pad, uint16_t buttons) {
    press(pad, buttons);
    menuFrame();
    releaseAll();
    for (int i = 0; i < 12; ++i) menuFrame();
  }

  TestMenu* menu = nullptr;
};

TEST_F(Menu, CursorMovesAPageChangeAndAConfirmation) {
  menu = new (4096) TestMenu();
  ASSERT_NE(menu, nullptr);
  ASSERT_TRUE(frameUntil([&] {
    menuFrame();
    return menu->input.active != 0;
  }));
  for (int i = 0; i < 12; ++i) menuFrame();
  dmMenuCursor* cursor = dmMenuCursorGet();
  const DM_LAYOUT_CLIP* frameClip = dmMenuKitResGet()->pictures->Clip(0);
  EXPECT_EQ(cursor->panels->Count(), 1);
  EXPECT_EQ(cursor->frame->IsArrived(), 1);
  EXPECT_FLOAT_EQ(frameClip->time, TestMenu::RowTime(0));
  EXPECT_EQ(dmMenuPagerGet()->IsIn(), 1);
  EXPECT_TRUE(cuesPlayed().empty());

  tap(0, gsButtonDown);
  tap(0, gsButtonDown);
  tap(0, gsButtonDown);  // the last row: nothing moves, no cue
  EXPECT_EQ(menu->row, 2);
  EXPECT_FLOAT_EQ(frameClip->time, TestMenu::RowTime(2));
  // Nothing pressed on the main player's pad: the sub player's is read.
  tap(1, gsButtonUp);
  EXPECT_EQ(menu->row, 1);
  EXPECT_FLOAT_EQ(frameClip->time, TestMenu::RowTime(1));

  tap(0, gsButtonRight);
  EXPECT_EQ(menu->page, 1);
  EXPECT_EQ(menu->row, 0);
  EXPECT_FLOAT_EQ(frameClip->time, TestMenu::RowTime(0));
  EXPECT_EQ(dmMenuPagerGet()->Mode(), 1);
  EXPECT_EQ(dmMenuMarkGet()->glyphType, 4);  // mode 1: page mark 4
  const DM_LAYOUT_CLIP* digits = dmMenuKitResGet()->pictures->Clip(11);
  ASSERT_NE(digits->instance, nullptr);
  EXPECT_EQ(dmLayoutFindNode(digits->instance, 29)->time, 2.0f);  // page 2 of 2

  tap(0, gsButtonDown);
  tap(0, gsButtonDecide);
  EXPECT_EQ(menu->result, kRows + 1);
  ASSERT_TRUE(frameUntil([&] {
    menuFrame();
    return menu->done;
  }));
  EXPECT_EQ(cursor->panels->Count(), 0);
  EXPECT_EQ(cursor->frame->Shown(), 0);

  const std::vector<std::string> expected = {"Cursol", "Cursol", "Cursol", "Page", "Cursol", "Ok"};
  EXPECT_EQ(cuesPlayed(), expected);
}

TEST_F(Menu, AnInactiveMenuIgnoresThePadsAndCancelLeaves) {
  menu = new (4096) TestMenu();
  ASSERT_NE(menu, nullptr);
  ASSERT_TRUE(frameUntil([&] {
    menuFrame();
    return menu->input.active != 0;
  }));
  menu->input.active = 0;
  tap(0, gsButtonDown | gsButtonDecide);
  EXPECT_EQ(menu->row, 0);
  EXPECT_EQ(menu->result, -2);
  menu->input.active = 1;
  tap(0, gsButtonCancel);
  EXPECT_EQ(menu->result, -1);
  ASSERT_TRUE(frameUntil([&] {
    menuFrame();
    return menu->done;
  }));
  EXPECT_EQ(cuesPlayed(), std::vector<std::string>{"Cancel"});
}

}  // namespace
