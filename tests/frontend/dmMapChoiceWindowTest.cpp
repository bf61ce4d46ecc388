// The world map's choice window on the map's own archives and texture lists:
// opening, moving between options with the wrap rules, confirm and cancel,
// the sub player's input in online play, the highlights and the name plates.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/kyPad.h"
#include "frontend/worldmap/dmMapChoiceWindow.h"
#include "tests/frontend/dmWorldMapTestSupport.h"
#include "tests/support/harness/wallWait.h"
#include "ui/dmLayout.h"

namespace {

constexpr uint16_t kLeft = 0x4, kRight = 0x8, kDecide = 0x1000, kCancel = 0x2000;
constexpr uint32_t kWindowClipLength = 10;

class ChoiceWindow : public maptest::MapFrame {
 protected:
  void SetUp() override {
    MapFrame::SetUp();
    writeArchives({}, kWindowClipLength);
    ASSERT_NO_FATAL_FAILURE(loadAssets(assets));
    ASSERT_NO_FATAL_FAILURE(loadLists(assets, lists));
    gsMainPadIndex = 0;
    gsSubPadIndex = 1;
    ASSERT_EQ(window.Build(&assets, &lists), 1);
    ASSERT_TRUE(stepUntil([&] { return window.IsReady(); }));
  }
  void TearDown() override {
    releaseAll();
    window.Release();
    EXPECT_TRUE(stepUntil([&] { return window.IsReleased(); }));
    unload(assets, lists);
    MapFrame::TearDown();
  }

  // One frame with the window's Update and Draw, as its owner runs them.
  void step() {
    window.Update();
    window.Draw();
    frame();
  }
  // Steps until done holds, within the wall-time bound (loads), or within
  // `frames` frames where the window counts them.
  template <class F>
  bool stepUntil(F done) {
    return testwait::stepUntil(done, [this] { step(); });
  }
  template <class F>
  bool stepUntil(F done, int frames) {
    for (int i = 0; i < frames && !done(); ++i) step();
    return done();
  }
  // Buttons of a pad in the next frame: freshly pressed (and repeating), or
  // held and repeating without a fresh press.
  void tap(int pad, uint16_t buttons) {
    press(pad, buttons);
    step();
    releaseAll();
  }
  void holdRepeat(int pad, uint16_t buttons) {
    kyPads[pad].held = kyPads[pad].repeat = buttons;
    kyPads[pad].pressed = 0;
    step();
    releaseAll();
  }
  void openAt(int current, int upper = 2) {
    ASSERT_TRUE(window.Open(0, upper, current));
    ASSERT_TRUE(stepUntil([&] { return window.IsOpen(); }));
  }
  bool shown(int clip) const { return !(window.Clip(clip).flags & er::script::kLayoutHidden); }
  float timeOf(int clip) const { return window.Clip(clip).Tree()->time; }
  static int started(const std::string& cue) {
    int n = 0;
    for (const std::string& c : cuesPlayed()) n += c == cue ? 1 : 0;
    return n;
  }

  dmWorldMapAssets assets;
  dmWorldMapTexLists lists;
  dmMapChoiceWindow window;
};

TEST_F(ChoiceWindow, BuildsHiddenFromTheMapsLayouts) {
  EXPECT_EQ(window.IsShown(), window.IsReady());
  for (int i = 0; i < kDmChoiceClipCount; ++i) {
    ASSERT_TRUE(window.ClipBuilt(i)) << i;
    EXPECT_FALSE(shown(i)) << i;
    EXPECT_EQ(window.Clip(i).ClipInfo().clip, dmChoiceClipTable[i].clip) << i;
  }
  EXPECT_EQ(window.Icon(0).Player(), 0);
  EXPECT_EQ(window.Icon(1).Player(), 1);
  EXPECT_EQ(window.Build(&assets, &lists), 0);  // alive
}

TEST_F(ChoiceWindow, OpeningPlaysWindowAndWaitsForTheFrame) {
  ASSERT_TRUE(window.Open(0, 2, 0));
  EXPECT_FALSE(window.Open(0, 2, 1));  // busy: not again
  EXPECT_TRUE(window.IsBusy());
  EXPECT_EQ(started("Window"), 1);
  EXPECT_EQ(window.Result(), -1);
  EXPECT_TRUE(shown(kDmChoiceFrameClip));
  int framesClosed = 0;
  while (!window.IsOpen() && framesClosed < 100) {
    EXPECT_FALSE(shown(1));
    step();
    ++framesClosed;
  }
  EXPECT_GE(framesClosed, int(kWindowClipLength));  // the frame played to its end
  for (int i : {1, 2, 3, 4, 5, 6, 12, 13}) EXPECT_TRUE(shown(i)) << i;
  EXPECT_FALSE(shown(10));
  EXPECT_FLOAT_EQ(timeOf(8), 0.0f);  // option 0
  EXPECT_FLOAT_EQ(timeOf(9), 1.0f);
}

TEST_F(ChoiceWindow, LeftFromTheFirstOptionNeedsAFreshPressAndNeverWrapsTwice) {
  ASSERT_NO_FATAL_FAILURE(openAt(0));
  holdRepeat(0, kLeft);  // repeating, not fresh: no wrap
  EXPECT_EQ(window.Range().current, 0);
  EXPECT_EQ(started("Cursol"), 0);
  tap(0, kLeft);  // fresh: wraps to the last option
  EXPECT_EQ(window.Range().current, 1);
  EXPECT_EQ(started("Cursol"), 1);
  EXPECT_FLOAT_EQ(timeOf(8), 1.0f);
  EXPECT_FLOAT_EQ(timeOf(9), 0.0f);
  // Holding on: one step back to 0, then it stays there.
  for (int i = 0; i < 5; ++i) holdRepeat(0, kLeft);
  EXPECT_EQ(window.Range().current, 0);
  EXPECT_EQ(started("Cursol"), 2);
  // Right alike: from the last option only a fresh press wraps.
  tap(0, kRight);
  EXPECT_EQ(window.Range().current, 1);
  for (int i = 0; i < 5; ++i) holdRepeat(0, kRight);
  EXPECT_EQ(window.Range().current, 1);
  tap(0, kRight);
  EXPECT_EQ(window.Range().current, 0);
  // Right while left is held does nothing.
  kyPads[0].held = kLeft | kRight;
  kyPads[0].repeat = kRight;
  step();
  releaseAll();
  EXPECT_EQ(window.Range().current, 0);
}

TEST_F(ChoiceWindow, ConfirmKeepsTheWindowForMoreThanSixtyFrames) {
  ASSERT_NO_FATAL_FAILURE(openAt(1));
  tap(0, kDecide);
  EXPECT_EQ(window.Result(), 1);
  EXPECT_EQ(started("Ok"), 1);
  int busyFrames = 0;
  while (window.IsBusy() && busyFrames < 200) {
    EXPECT_TRUE(shown(kDmChoiceFrameClip));
    step();
    ++busyFrames;
  }
  EXPECT_GT(busyFrames, kDmChoiceConfirmFrames);
  EXPECT_FALSE(window.IsBusy());
  EXPECT_EQ(window.Clip(10).ClipInfo().clip, 17);
  EXPECT_EQ(window.Clip(12).ClipInfo().clip, 20);
  EXPECT_FALSE(shown(kDmChoiceCursorClip));
  // The next open starts from the table again.
  ASSERT_TRUE(window.Open(0, 2, 0));
  EXPECT_EQ(window.Clip(10).ClipInfo().clip, 15);
}

TEST_F(ChoiceWindow, CancelReturnsMinusOneAndHidesAtOnce) {
  ASSERT_NO_FATAL_FAILURE(openAt(0));
  tap(0, kCancel);
  EXPECT_EQ(window.Result(), -1);
  EXPECT_EQ(started("Cancel"), 1);
  EXPECT_FALSE(window.IsOpen());
  for (int i = 0; i < kDmChoiceClipCount; ++i) EXPECT_FALSE(shown(i)) << i;
  EXPECT_TRUE(window.IsBusy());
  EXPECT_TRUE(stepUntil([&] { return !window.IsBusy(); }, 40));
}

TEST_F(ChoiceWindow, TheSubPlayerCountsOnlyOnlineWithASubPlayer) {
  ASSERT_NO_FATAL_FAILURE(openAt(0));
  tap(1, kRight);
  tap(1, kDecide);
  EXPECT_EQ(window.Range().current, 0);
  EXPECT_TRUE(window.IsOpen());
  EXPECT_EQ(window.Result(), -1);

  gmOnlinePlay = 1;
  tap(1, kRight);
  EXPECT_EQ(window.Range().current, 1);
  // The main player's direction comes first.
  kyPads[0].pressed = kyPads[0].repeat = kyPads[0].held = kLeft;
  kyPads[1].pressed = kyPads[1].repeat = kyPads[1].held = kLeft;
  step();
  releaseAll();
  EXPECT_EQ(window.Range().current, 0);
  gsSubPadIndex = 4;  // no sub player
  tap(4 % kKyPadCount, kDecide);
  EXPECT_TRUE(window.IsOpen());
  gsSubPadIndex = 1;
  tap(1, kDecide);
  EXPECT_EQ(window.Result(), 0);
}

TEST_F(ChoiceWindow, NamesAreDrawnAtTheirNodesOnlyWhileTheChoiceShows) {
  maptest::gProgress.persona = "Main\xE9\x01Name";  // two bytes without glyphs: nothing drawn for them
  gsLanguage = 4;
  window.FillNames();
  EXPECT_STREQ(window.Name(0), "Main\xE9\x01Name");
  EXPECT_STREQ(window.Name(1), "GAST");
  step();
  EXPECT_EQ(window.Font().LastCount(), 0);  // not open: no names

  ASSERT_NO_FATAL_FAILURE(openAt(0));
  step();
  const dmMapFont& font = window.Font();
  ASSERT_EQ(font.LastCount(), 8 + 4);  // "MainName", "GAST"
  const er::script::CLayoutObject& frame = window.Clip(kDmChoiceFrameClip);
  struct Plate {
    int first, glyphs;
  };
  const Plate plates[2] = {{0, 8}, {8, 4}};
  for (int p = 0; p < 2; ++p) {
    const er::script::LAYOUT_POINT at = frame.NodePosition(kDmChoicePlateNodes[p], false);
    const DM_MAP_GLYPH_QUAD& q = font.LastQuad(plates[p].first);
    EXPECT_FLOAT_EQ(q.x, at.x - 0.5f * kDmMapFontCellWidth * plates[p].glyphs) << p;
    EXPECT_FLOAT_EQ(q.y, at.y - 0.5f * kDmMapFontCellHeight) << p;
    EXPECT_EQ(q.colour, frame.NodeColor(kDmChoicePlateNodes[p])) << p;
  }
  // The glyphs reach the render thread with the user font's list.
  bool drawnWithFont = false;
  for (const uitest::PrimDraw& d : uitest::gDraws) drawnWithFont |= d.texList == lists.TexList(kDmChoiceFontTexList);
  EXPECT_TRUE(drawnWithFont);

  // A name set by the owner is cut to 16 bytes as well.
  window.Plate(0).SetName(std::string(30, 'A').c_str());
  EXPECT_EQ(std::string(window.Name(0)), std::string(16, 'A'));
  step();
  EXPECT_EQ(font.LastCount(), 16 + 4);

  window.flags |= kDmLayerHidden;  // texts off
  step();
  EXPECT_EQ(font.LastCount(), 0);
  window.flags &= ~kDmLayerHidden;
  tap(0, kCancel);
  step();
  EXPECT_EQ(font.LastCount(), 0);
}

TEST(MapFont, EveryByteValueIsBounded) {
  dmMapFont font;
  int drawn = 0;
  for (int b = 0; b < 256; ++b) {
    const char c[2] = {static_cast<char>(b), 0};
    const DM_TEXT_DECODED d = font.Decode(c);
    EXPECT_EQ(d.next, c + 1);
    const int32_t expected = b == 0 ? kDmTextEnd : b == '\n' || b == '\r' ? kDmTextNewLine : b;
    EXPECT_EQ(d.code, expected) << b;  // never sign-extended
    font.DrawGlyph(d.code, DM_TEXT_POS{0, 0, 0});
    const bool glyph = b > 0x20 && b <= 0x7E;  // the space takes room but draws nothing
    EXPECT_EQ(font.Count(), glyph ? 1 : 0) << b;
    drawn += font.Count();
    font.Flush(0);  // no texture list: nothing queued, the record emptied
  }
  EXPECT_EQ(drawn, 0x7E - 0x20);
  for (int code : {-1000, -3, 256, 70000}) {
    font.DrawGlyph(code, DM_TEXT_POS{0, 0, 0});
    EXPECT_EQ(font.GlyphSize(code).width, 0.0f);
  }
  EXPECT_EQ(font.Count(), 0);
  EXPECT_EQ(font.GlyphSize(0xE9).width, 0.0f);
  EXPECT_EQ(font.GlyphSize(' ').width, kDmMapFontCellWidth);
}

}  // namespace
