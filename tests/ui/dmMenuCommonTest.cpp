// The menu common kit on fixture archives: its two archives (the text one by
// the kit's own language suffixes), loading and releasing as preloader kind
// 1, the glyph tables (+8 on the keyboard), the frame's glide, panels (at
// most four, shifted by 20 when pushed back or brought forward again), the
// counter's digits, the pager, the cursor's arrows, and the kit program
// handing the clips to the shared clip list.
#include <gtest/gtest.h>

#include "framework/kyInput.h"
#include "shell/gsSysSettings.h"
#include "tests/support/writers/stages/clipArchiveWriter.h"
#include "tests/ui/dmMenuTestSupport.h"
#include "ui/dmClipHolder.h"
#include "ui/dmMenuCommon.h"
#include "ui/dmPreload.h"

namespace {

// Every node id a widget of the kit reads, on every object of both archives.
const std::vector<uint32_t> kNodes = {14, 15, 18, 20, 22, 23, 24, 28, 29, 30, 31, 39, 40};

std::vector<uint8_t> menuArchive(const char* name, uint32_t length = 20) {
  return clipArchiveWrite(
      {.objects = kDmMenuKitClips, .length = length, .nodes = std::vector(kDmMenuKitClips, kNodes), .name = name});
}

void setKeyboard(bool keyboard) {
  KY_INPUT_CONFIG config{};
  KY_KEY_ROW rows[kKyKeyRowCount];
  kyInputConfigDefaults(&config, rows);
  config.padIndex[0] = keyboard ? -1 : 0;
  kyInputConfigSet(config, rows);
}

// The time of the first node showing id in a clip's instance (-1: none).
float nodeTime(const DM_LAYOUT_CLIP* clip, uint32_t id) {
  if (!clip || !clip->instance) return -1.0f;
  const DM_LAYOUT_NODE* n = dmLayoutFindNode(clip->instance, id);
  return n ? n->time : -1.0f;
}

class MenuKit : public uitest::MenuKitFrame {
 protected:
  void SetUp() override {
    MenuKitFrame::SetUp();
    gsLanguage = 1;
    gsButtonLayout = 1;
    setKeyboard(false);
  }
  void TearDown() override {
    MenuKitFrame::TearDown();
    setKeyboard(false);
  }

  void writeArchives() {
    writeFile(kDmMenuKitArchive, menuArchive("D_MENU_CMN"));
    writeFile("DEMO/MENU_CMN/D_MENU_CMN_US.KYB", menuArchive("D_MENU_CMN_US"));
  }
  // Kind 1 (and the shared clip list, kind 2) loaded as the preloader does.
  bool load() {
    return frameUntil([&] {
      clipList.create();
      if (kit.isReady()) return true;
      kit.create();
      return false;
    });
  }
  // One frame of the kit program's work without the program (tests that
  // step the widgets themselves).
  static void update(int n = 1) {
    for (int i = 0; i < n; ++i) dmMenuKitUpdate();
  }

};

TEST(MenuKitFiles, TheTextArchiveFollowsTheKitsOwnLanguageSuffixes) {
  const char* expected[6] = {"DEMO/MENU_CMN/D_MENU_CMN_JP.KYB", "DEMO/MENU_CMN/D_MENU_CMN_US.KYB",
                             "DEMO/MENU_CMN/D_MENU_CMN_FR.KYB", "DEMO/MENU_CMN/D_MENU_CMN_IT.KYB",
                             "DEMO/MENU_CMN/D_MENU_CMN_GE.KYB", "DEMO/MENU_CMN/D_MENU_CMN_SP.KYB"};
  for (int l = 0; l < 6; ++l) EXPECT_STREQ(dmMenuKitTextArchive(l), expected[l]);
  EXPECT_STREQ(dmMenuKitTextArchive(6), expected[1]);
  EXPECT_STREQ(dmMenuKitTextArchive(-1), expected[1]);
  EXPECT_STREQ(kDmMenuKitArchive, "DEMO/MENU_CMN/D_MENU_CMN.KYB");
}

TEST_F(MenuKit, LoadsBothArchivesAsKindOneAndReleasesEverything) {
  writeFile(kDmMenuKitArchive, menuArchive("D_MENU_CMN"));
  // The message files' suffix is not the kit's: "_EN" is never read.
  writeFile("DEMO/MENU_CMN/D_MENU_CMN_EN.KYB", menuArchive("D_MENU_CMN_EN"));
  EXPECT_EQ(kit.isReleased(), 1);
  // The text holder gives up on its missing archive: the kit is settled
  // without the texts, so nobody waits for it for ever.
  EXPECT_TRUE(load());
  dmMenuKitRes* res = dmMenuKitResGet();
  EXPECT_EQ(res->pictures->IsReady(), 1);
  EXPECT_EQ(res->texts->IsReady(), 0);
  EXPECT_EQ(res->texts->Failed(), 1);
  EXPECT_EQ(kit.isReleased(), 0);
  // Its widgets play on the pictures alone.
  dmMenuGlyph* early = dmMenuPromptGet();
  early->glyphType = 0;
  early->Play0();
  EXPECT_NE(res->pictures->Clip(15)->instance, nullptr);
  EXPECT_EQ(res->texts->Clip(15)->instance, nullptr);
  frame();

  writeFile("DEMO/MENU_CMN/D_MENU_CMN_US.KYB", menuArchive("D_MENU_CMN_US"));
  std::filesystem::remove(std::filesystem::path(cwd.path()) / "DEMO/MENU_CMN/D_MENU_CMN_EN.KYB");
  // The text holder gave up on its first read; a fresh kit reads again.
  ASSERT_TRUE(frameUntil([&] { return releaseKitStep(); }));
  ASSERT_TRUE(load());
  res = dmMenuKitResGet();
  for (int i = 0; i < kDmMenuKitClips; ++i) {
    EXPECT_EQ(res->pictures->Clip(i)->index, i);
    EXPECT_EQ(res->texts->Clip(i)->index, i);
  }

  dmMenuGlyph* prompt = dmMenuPromptGet();
  prompt->glyphType = 0;
  prompt->Play0();
  EXPECT_NE(res->pictures->Clip(15)->instance, nullptr);
  ASSERT_TRUE(frameUntil([&] { return releaseKitStep(); }));
  // The widgets went first: a getter now makes a new one.
  EXPECT_NE(dmMenuPromptGet()->glyphType, 0);
}

TEST_F(MenuKit, GlyphNodesFollowTheTablesAndRiseBy8OnTheKeyboard) {
  writeArchives();
  ASSERT_TRUE(load());
  struct Case {
    dmMenuGlyph* (*get)();
    int32_t type;
    std::vector<uint32_t> nodes;
    float glyph;
    uint32_t label;     // 0: none
    float labelValue;
  } cases[] = {
      {dmMenuPromptGet, 1, {39, 40}, 2, 24, 1},
      {dmMenuPromptGet, 3, {39, 40}, 3, 24, 3},
      {dmMenuPromptGet, 5, {39, 40}, 0, 24, 5},
      {dmMenuArrow1Get, 4, {22}, 4, 14, 4},
      {dmMenuArrow1Get, 7, {22}, 2, 14, 7},
      {dmMenuArrow1Get, 1, {22}, 0, 14, 1},  // gsButtonLayout set
      {dmMenuArrow2Get, 2, {20}, 2, 15, 2},
      {dmMenuArrow2Get, 5, {20}, 6, 15, 4},  // label 4 for types 3 and 5
      {dmMenuArrow2Get, 4, {20}, 3, 15, 4},
      {dmMenuArrow2Get, 8, {20}, 0, 15, 8},
      {dmMenuMarkGet, 0, {39, 40}, 6, 23, 0},
      {dmMenuMarkGet, 7, {39, 40}, 2, 23, 7},
      {dmMenuMarkGet, 1, {39, 40}, 0, 23, 1},
      {dmMenuScrollGet, 1, {18}, 1, 0, 0},
      {dmMenuTagGet, 1, {24}, 3, 0, 0},
  };
  for (bool keyboard : {false, true}) {
    setKeyboard(keyboard);
    for (const Case& c : cases) {
      dmMenuGlyph* g = c.get();
      SCOPED_TRACE(testing::Message() << "kind " << g->Kind() << " type " << c.type << " keyboard " << keyboard);
      g->glyphType = c.type;
      g->Play0();
      for (uint32_t n : c.nodes) EXPECT_EQ(nodeTime(g->Picture(0), n), c.glyph + (keyboard ? 8.0f : 0.0f));
      if (c.label) {
        EXPECT_EQ(nodeTime(g->Text(0), c.label), c.labelValue);
      }
      g->StopPair();
    }
  }
  setKeyboard(false);
  gsButtonLayout = 0;
  dmMenuGlyph* a1 = dmMenuArrow1Get();
  a1->glyphType = 1;
  a1->Play0();
  EXPECT_EQ(nodeTime(a1->Picture(0), 22), 1.0f);
  dmMenuGlyph* scroll = dmMenuScrollGet();
  scroll->Play0();
  EXPECT_EQ(nodeTime(scroll->Picture(0), 18), 0.0f);
}

TEST_F(MenuKit, PairsPlayInOutAndRestartFromTheBeginning) {
  writeArchives();
  ASSERT_TRUE(load());
  dmMenuGlyph* mark = dmMenuMarkGet();
  mark->glyphType = 2;
  EXPECT_EQ(mark->IsDone(), 1);  // no pair
  mark->Play0();
  EXPECT_EQ(mark->CurrentPair(), 0);
  EXPECT_EQ(mark->IsIn(), 0);
  update(10);
  EXPECT_GT(mark->Picture(0)->time, 9.0f);
  mark->Play0();  // the current pair again: from time 0
  EXPECT_EQ(mark->Picture(0)->time, 0.0f);
  update(25);
  EXPECT_EQ(mark->IsIn(), 1);
  mark->Play1();
  EXPECT_EQ(mark->Picture(0)->instance, nullptr);  // the old pair put away
  EXPECT_EQ(mark->IsIn(), 0);
  update(25);
  EXPECT_EQ(mark->IsDone(), 1);
  EXPECT_EQ(mark->IsIn(), 0);
  mark->Play2();  // the third pair also leaves the widget in
  update(25);
  EXPECT_EQ(mark->IsIn(), 1);

  // Prompt and mark without a glyph type show nothing.
  dmMenuGlyph* prompt = dmMenuPromptGet();
  prompt->glyphType = -1;
  prompt->Play0();
  update(3);
  EXPECT_EQ(prompt->Picture(0)->instance, nullptr);
  EXPECT_EQ(prompt->Text(0)->instance, nullptr);
}

TEST_F(MenuKit, TheFrameGlidesToItsTargetsInTenFramesAndHidesAtZero) {
  writeArchives();
  ASSERT_TRUE(load());
  dmMenuFrame* f = dmMenuFrameGet();
  const DM_LAYOUT_CLIP* c0 = dmMenuKitResGet()->pictures->Clip(0);
  const DM_LAYOUT_CLIP* c1 = dmMenuKitResGet()->pictures->Clip(1);
  f->MoveTo(25, 5);
  EXPECT_EQ(f->Shown(), 1);
  for (int i = 0; i < 9; ++i) {
    update();
    EXPECT_EQ(f->IsArrived(), 0) << i;
  }
  update();
  EXPECT_EQ(f->IsArrived(), 1);
  EXPECT_FLOAT_EQ(c0->time, 25.0f);
  EXPECT_FLOAT_EQ(c1->time, 5.0f);
  // At double layout speed the glide takes five frames and lands exactly.
  dmLayoutSpeed = 2.0f;
  f->MoveTo(5, 5);
  update(5);
  EXPECT_EQ(f->IsArrived(), 1);
  EXPECT_FLOAT_EQ(c0->time, 5.0f);
  dmLayoutSpeed = 1.0f;
  // To the current place: still, and shown.
  f->MoveTo(5, 5);
  update(3);
  EXPECT_EQ(f->Shown(), 1);
  EXPECT_FLOAT_EQ(c0->time, 5.0f);
  // Back to zero: hidden once it has arrived.
  f->MoveTo(0, 0);
  update(9);
  EXPECT_EQ(f->Shown(), 1);
  update();
  EXPECT_EQ(f->IsArrived(), 1);
  EXPECT_EQ(f->Shown(), 0);
}

TEST_F(MenuKit, WithoutItsArchivesTheCursorIsIdleAtOnce) {
  // Both archives missing: the kit is settled and its widgets have nothing
  // to play, so a menu waiting for the cursor goes on.
  ASSERT_TRUE(frameUntil([&] {
    kit.create();
    return kit.isReady() == 1;
  }));
  dmMenuCursor* cursor = dmMenuCursorGet();
  cursor->Show(181, 181, 1, -1, -1);
  frame();
  EXPECT_EQ(cursor->frame->IsArrived(), 1);
  EXPECT_EQ(cursor->IsIdle(), 1);
}

TEST_F(MenuKit, PanelsStackUpToFourAndShiftWhenMovedTwice) {
  writeArchives();
  ASSERT_TRUE(load());
  dmMenuKitRes* res = dmMenuKitResGet();
  dmMenuPanel panels[5];
  for (int p = 0; p < 5; ++p) {
    panels[p].ForEachSet([&](DM_CLIP_SET* set, int i) {
      // Each set plays one clip of its own (clips 2 to 21).
      dmClipSetBind(set, res->pictures->Clip(2 + 4 * (p % 5) + i), nullptr, nullptr, 0);
    });
  }
  dmMenuPanelStack* stack = dmMenuPanelStackGet();
  EXPECT_EQ(stack->Mode(), -1);
  stack->Push(&panels[0]);
  EXPECT_EQ(panels[0].current, kDmPanelEnter);
  update(25);
  stack->Push(&panels[1]);
  EXPECT_EQ(panels[0].current, kDmPanelBack);
  EXPECT_EQ(panels[1].current, kDmPanelEnter);
  EXPECT_EQ(panels[0].xOffset, 0.0f);
  update(25);
  EXPECT_EQ(stack->IsIdle(), 1);
  // Pushed back again after its back animation finished: 20 further right.
  stack->Push(&panels[2]);
  EXPECT_EQ(panels[0].xOffset, 20.0f);
  EXPECT_EQ(panels[1].xOffset, 0.0f);
  stack->Push(&panels[3]);
  EXPECT_EQ(stack->Count(), 4);
  stack->Push(&panels[4]);  // no room
  EXPECT_EQ(stack->Count(), 4);
  EXPECT_EQ(panels[4].current, -1);

  update(25);
  stack->Pop();
  EXPECT_EQ(stack->Mode(), 1);
  EXPECT_EQ(panels[3].current, kDmPanelLeave);
  EXPECT_EQ(panels[0].current, kDmPanelForward);
  EXPECT_EQ(stack->Count(), 4);  // until the leave animation ends
  update(25);
  EXPECT_EQ(stack->Count(), 3);
  EXPECT_EQ(stack->Mode(), -1);
  // Brought forward again after its forward animation finished: 20 back left.
  stack->Pop();
  EXPECT_EQ(panels[0].xOffset, 0.0f);
  update(25);
  EXPECT_EQ(stack->Count(), 2);

  // The panel's clips are drawn shifted by its offset.
  panels[0].xOffset = 30;
  panels[0].Start(kDmPanelEnter);
  const DM_LAYOUT_CLIP* clip = panels[0].sets[kDmPanelEnter].clip[0];
  ASSERT_NE(clip->instance, nullptr);
  ASSERT_NE(clip->instance->item, nullptr);
  EXPECT_FLOAT_EQ(clip->instance->item->x, 130.0f);
}

TEST_F(MenuKit, TheCounterShowsTwoDigitsOfEachNumber) {
  writeArchives();
  ASSERT_TRUE(load());
  dmMenuCounter* counter = dmMenuCounterGet();
  counter->SetFirst(7);
  counter->SetSecond(12);
  counter->Play0();
  const DM_LAYOUT_CLIP* picture = dmMenuKitResGet()->pictures->Clip(11);
  EXPECT_EQ(nodeTime(picture, 28), 0.0f);
  EXPECT_EQ(nodeTime(picture, 29), 7.0f);
  EXPECT_EQ(nodeTime(picture, 30), 1.0f);
  EXPECT_EQ(nodeTime(picture, 31), 2.0f);
  EXPECT_EQ(counter->IsDone(), 0);
  update(25);
  EXPECT_EQ(counter->IsDone(), 1);
  counter->Play1();
  EXPECT_EQ(counter->CurrentPair(), 1);
  EXPECT_EQ(picture->instance, nullptr);
}

TEST_F(MenuKit, ThePagerShowsTheModesMarkWhileThePromptIsIn) {
  writeArchives();
  ASSERT_TRUE(load());
  dmMenuPager* pager = dmMenuPagerGet();
  EXPECT_EQ(pager->mark->glyphType, -1);
  EXPECT_EQ(pager->prompt->glyphType, -1);
  pager->SetStyle(0);
  EXPECT_EQ(pager->prompt->glyphType, 2);
  pager->SetStyle(7);  // changes nothing
  EXPECT_EQ(pager->prompt->glyphType, 2);
  pager->SetStyle(1);
  EXPECT_EQ(pager->prompt->glyphType, 3);
  pager->Play0();
  update(25);
  ASSERT_EQ(pager->IsIn(), 1);
  pager->mark->StopPair();
  // From -1 to a mode while the prompt is in: the mark comes in.
  pager->SetMode(2);
  EXPECT_EQ(pager->mark->glyphType, 5);
  EXPECT_EQ(pager->mark->CurrentPair(), 0);
  update(25);
  // Back to -1: the mark goes out, and loses its glyph once the prompt is done.
  pager->SetMode(-1);
  EXPECT_EQ(pager->mark->CurrentPair(), 1);
  update(1);
  EXPECT_EQ(pager->mark->glyphType, -1);
}

TEST_F(MenuKit, TheCursorShowsAndHidesItsArrows) {
  writeArchives();
  ASSERT_TRUE(load());
  dmMenuCursor* cursor = dmMenuCursorGet();
  dmMenuPanel panel;
  cursor->PushAndShow(&panel, 10, 0, 1, 3, 9);
  EXPECT_EQ(cursor->panels->Count(), 1);
  EXPECT_EQ(cursor->scroll->CurrentPair(), 0);
  EXPECT_EQ(cursor->arrow2->glyphType, 3);
  EXPECT_EQ(cursor->arrow2->CurrentPair(), 0);
  // Type 9 plays arrow 1 in without a glyph: its clips are not even made.
  EXPECT_EQ(cursor->arrow1->glyphType, -1);
  EXPECT_EQ(cursor->arrow1->CurrentPair(), 0);
  EXPECT_EQ(cursor->arrow1->Picture(0)->instance, nullptr);
  EXPECT_EQ(cursor->IsIdle(), 0);
  update(25);
  EXPECT_EQ(cursor->IsIdle(), 1);
  cursor->Show(20, 0, 1, -1, -1);  // both arrows go out; the scroll stays in
  EXPECT_EQ(cursor->arrow2->CurrentPair(), 1);
  EXPECT_EQ(cursor->arrow1->CurrentPair(), 1);
  EXPECT_EQ(cursor->scroll->CurrentPair(), 0);
  update(25);
  cursor->Close();  // the last panel: the frame goes home, the scroll out
  EXPECT_EQ(cursor->scroll->CurrentPair(), 1);
  update(25);
  EXPECT_EQ(cursor->panels->Count(), 0);
  EXPECT_EQ(cursor->frame->Shown(), 0);
}

TEST_F(MenuKit, TheKitProgramHandsLiveClipsToTheSharedClipList) {
  writeArchives();
  ASSERT_TRUE(load());
  DM_CLIP_LIST* list = dmPreloadClipList();
  ASSERT_NE(list, nullptr);
  dmMenuGlyph* tag = dmMenuTagGet();
  tag->Play0();
  dmMenuCounterGet()->Play0();
  // The kit program collects after the clip list drew last frame's clips;
  // the list is drawn and emptied each frame.
  int drawnFrames = 0;
  for (int i = 0; i < 5; ++i) {
    frame();
    bool quads = false;
    for (const uitest::PrimDraw& d : uitest::gDraws) quads |= d.is3D;
    drawnFrames += quads ? 1 : 0;
  }
  EXPECT_GE(drawnFrames, 4);
  // Advanced by the program, once per frame.
  EXPECT_GE(tag->Picture(0)->time, 4.0f);
  EXPECT_LE(tag->Picture(0)->time, 5.0f);
}

}  // namespace
