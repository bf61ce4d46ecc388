// The stage selection window: its moves over the navigation tables, which
// stages it offers, its states on the main player's pad and cues, and its
// slots and markers over fixture layouts.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "framework/kyPad.h"
#include "online/gmNetProgress.h"
#include "online/ranking/dmSelWin.h"
#include "tests/support/writers/stages/clipArchiveWriter.h"
#include "tests/support/writers/common/regionBytes.h"
#include "tests/ui/dmMsgBoxTestSupport.h"
#include "ui/dmLayout.h"

namespace {

// Drives the stage selection window without a running game: the tests set the two players' open
// masks, put buttons on pad 0 and step the window by calling Update themselves. The first two
// tests ask the movement and selection rules directly on a window that was never opened. The third
// goes through OpenWindow, input, answer and closing in exact frames. The last hands in layouts
// built in memory and reads back slots, colours and node times. The masks and the pad are globals
// shared with the window, so they are set before each step that reads them.
constexpr uint32_t kAllStages = 0x1FFFFFFu;

// Owns the layout bytes and the shared progress state for the tests. The windows and layout
// objects are locals of the test bodies, so they are gone before the bytes they point into.
class SelWinTest : public uitest::MsgBoxFrame {
 protected:
  void SetUp() override {
    MsgBoxFrame::SetUp();
    // Lets data tagged KYA be relocated as layouts. It is registered after the base SetUp and
    // before a test opens a window.
    kyDataRelocateRegister("KYA", dmLayoutRelocate);
    openMasks(kAllStages, kAllStages);
  }
  void TearDown() override {
    gmNetProgressReset();
    gmNetProgressFlags = GM_NET_PROGRESS_FLAGS{};
    MsgBoxFrame::TearDown();
  }
  // The pair's open masks after an exchange.
  static void openMasks(uint32_t own, uint32_t peer) {
    // The reset comes first because it would otherwise undo the masks. Entry 0 is this player and
    // entry 1 the peer, and bit n stands for stage n, so kAllStages opens stages 0 to 24.
    gmNetProgressReset();
    gmNetProgress[0].openMask = own;
    gmNetProgress[1].openMask = peer;
    gmNetProgressFlags.exchanged = 1;
  }
  // One update with these buttons on the main pad: pressed (fresh) and
  // repeating, or only repeating (held).
  static void pad(dmSelWin& w, uint16_t pressed, uint16_t repeat) {
    kyPads[0].pressed = pressed;
    // A fresh press shows in both fields and a held button in repeat alone, which is how the
    // window tells the two apart.
    kyPads[0].repeat = repeat | pressed;
    w.Update();
    // Cleared after the update so that one call stands for one frame of input and nothing leaks
    // into the next.
    kyPads[0].pressed = kyPads[0].repeat = 0;
  }
  static int count(const std::string& cue) {
    const std::vector<std::string> c = uitest::cuesStarted();
    return static_cast<int>(std::count(c.begin(), c.end(), cue));
  }
  const DM_LAYOUT_FILE* layout(const ClipArchiveDesc& d) {
    // Each file has its own allocation, so growing the vector moves the pointers but not the
    // bytes, and layouts returned earlier stay valid.
    files.push_back(std::make_unique<RegionBytes>(clipLayoutWrite(d)));
    RegionBytes& b = *files.back();
    // Relocation works in place and must come before the bytes are read as a layout. EXPECT is
    // used because ASSERT cannot return from a function with a result.
    EXPECT_EQ(dmLayoutRelocate(b.data(), b.size()), 1);
    return b.as<DM_LAYOUT_FILE>();
  }
  std::vector<std::unique_ptr<RegionBytes>> files;
};

TEST_F(SelWinTest, MovesFollowTheTwoTables) {
  struct Case {
    const char* what;
    uint32_t open;
    bool random;
    int32_t from, dir;
    bool fresh;
    int32_t to;
  };
  // The pairs of fresh and held cases show the edge rule: from 0, a fresh left wraps to 3, the end
  // of its row, while a held left stays on 0.
  const Case cases[] = {
      {"fresh left on 0 wraps", kAllStages, false, 0, kDmSelLeft, true, 3},
      {"held left on 0 stops", kAllStages, false, 0, kDmSelLeft, false, 0},
      {"held right on 17 stops", kAllStages, false, 17, kDmSelRight, false, 17},
      {"up from 0 walks through 36 to 18", kAllStages, false, 0, kDmSelUp, true, 18},
      {"up from 0 takes the random item", kAllStages, true, 0, kDmSelUp, true, 36},
      {"fresh down from 20 to the random item", kAllStages, true, 20, kDmSelDown, true, 36},
      {"held down from 20 stays", kAllStages, true, 20, kDmSelDown, false, 20},
      {"fresh down from 20 without it walks on to 0", kAllStages, false, 20, kDmSelDown, true, 0},
      {"a closed stage is skipped", kAllStages & ~(1u << 1), false, 0, kDmSelRight, true, 2},
      // 4 up reaches 0, closed: its row is searched leftwards (3, 2 ...).
      {"up searches the target's row leftwards", kAllStages & ~1u, false, 4, kDmSelUp, true, 3},
      {"down from 14 searches row 16-17", (1u << 14) | (1u << 16), false, 14, kDmSelDown, true, 16},
      {"nothing in seven steps leaves the cursor", 0, false, 9, kDmSelRight, true, 9},
      {"no move from the no-move marker", kAllStages, false, 37, kDmSelLeft, true, 37},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // With equal masks the co-op rule, which needs a stage open for both players, comes down to
    // the case's own mask.
    openMasks(c.open, c.open);
    dmSelWin w;
    w.flags = kDmSelWinCoopRules | (c.random ? kDmSelWinRandomItem : 0u);
    EXPECT_EQ(w.Move(c.from, c.dir, c.fresh), c.to);
  }
}

TEST_F(SelWinTest, SelectableStagesFollowTheCoopRulesOrTheOwnOpenMask) {
  openMasks(0b0111, 0b1101);
  dmSelWin w;
  w.flags = kDmSelWinCoopRules;
  EXPECT_TRUE(w.IsSelectable(0));
  EXPECT_FALSE(w.IsSelectable(1));  // closed for the peer
  EXPECT_TRUE(w.IsSelectable(2));
  EXPECT_FALSE(w.IsSelectable(3));
  EXPECT_FALSE(w.IsSelectable(36));
  // Zone numbers are not stage numbers: zone 3 passes here although stage 3 is closed for this
  // player.
  EXPECT_TRUE(w.ZoneSelectable(3));
  EXPECT_FALSE(w.ZoneSelectable(4));
  // Without the co-op rules the peer's mask no longer counts, so stage 1 opens up while stage 3
  // stays closed by the own mask.
  w.flags = 0;
  EXPECT_TRUE(w.IsSelectable(1));   // open for this player
  EXPECT_FALSE(w.IsSelectable(3));
}

TEST_F(SelWinTest, OpeningInputConfirmAndClosingOnTheMainPad) {
  struct Case {
    uint16_t answer;
    uint32_t cursor;
    uint8_t cancelled;
  };
  // Confirm on the random item gives 36; cancel gives the initial position
  // back (15) whatever the cursor showed.
  for (const Case c : {Case{kKyPadA, 36, 0}, Case{kKyPadB, 15, 1}}) {
    SCOPED_TRACE(c.answer);
    // Restarting the recording drops the previous pass's cues, so the counts below start from zero
    // for each answer.
    uitest::recordingAudioStop();
    uitest::recordingAudioStart();
    for (const char* cue : {"Window", "Ok", "Cancel", "Cursol"}) plAudioScriptCue(cue, {kPlPlayerPlaying});
    dmSelWin w;
    // The requests are set before opening, since OpenWindow turns them into the flags and the
    // starting cursor checked below.
    w.initial = 15;
    w.randomRequest = 1;
    w.coopRequest = 1;
    ASSERT_EQ(w.OpenWindow(), 1);
    EXPECT_EQ(count("Window"), 1);
    EXPECT_TRUE(w.IsShown());
    EXPECT_FALSE(w.IsClosed());
    EXPECT_EQ(w.flags, kDmSelWinOpen | kDmSelWinShown | kDmSelWinRandomItem | kDmSelWinCoopRules);
    EXPECT_EQ(w.cursor, 15u);
    // Presses during the opening frames are dropped, not queued: the cursor is still on 15
    // afterwards.
    for (int i = 0; i < kDmSelWinOpeningFrames; ++i) pad(w, kKyPadDown, 0);  // not read while opening
    EXPECT_EQ(w.cursor, 15u);
    pad(w, kKyPadDown, 0);  // 15 -> 17
    EXPECT_EQ(w.cursor, 17u);
    pad(w, kKyPadDown, 0);  // 17 -> 24
    pad(w, kKyPadDown, 0);  // 24 -> 36
    EXPECT_EQ(w.cursor, 36u);
    EXPECT_EQ(count("Cursol"), 3);
    pad(w, c.answer, 0);
    EXPECT_EQ(count(c.answer == kKyPadA ? "Ok" : "Cancel"), 1);
    // Four updates follow the answer: the wait, the change to closing and two closing frames.
    // IsClosed must still be false after the third.
    pad(w, 0, 0);  // the confirm's wait
    pad(w, 0, 0);  // to closing
    pad(w, 0, 0);  // closing, first frame
    EXPECT_FALSE(w.IsClosed());
    pad(w, 0, 0);  // second frame: closed
    EXPECT_TRUE(w.IsClosed());
    EXPECT_FALSE(w.IsShown());
    EXPECT_EQ(w.cursor, c.cursor);
    EXPECT_EQ(w.cancelled, c.cancelled);
    EXPECT_EQ(w.Selected(), static_cast<int32_t>(c.cursor));
    // Closing by input releases the window by itself, with no call to Release here.
    EXPECT_TRUE(w.IsReleased());
  }
}

TEST_F(SelWinTest, SlotsMarkersAndTabsOverTheOwnersLayouts) {
  openMasks(kAllStages & ~(1u << 5), kAllStages);
  const DM_LAYOUT_FILE* slots = layout({.objects = 148});
  std::vector<uint32_t> tabs = {66, 67, 68, 69, 70, 71, 72, 590};
  const DM_LAYOUT_FILE* main = layout({.objects = 1, .nodes = {tabs}, .nodeIds = 600});
  const DM_LAYOUT_FILE* cursor =
      layout({.objects = 1, .nodes = {{589, 590, 598, 601, 603, 605, 607}}, .nodeIds = 610});
  er::script::CLayoutObject mainLayout, cursorLayout;
  for (auto [l, f] : {std::pair{&mainLayout, main}, std::pair{&cursorLayout, cursor}}) {
    l->file = f;
    l->clip = 0;
    l->flags = er::script::kLayoutObjectTrack;
    ASSERT_TRUE(l->Restart());
  }
  // A colour other than white makes node 71's result differ from the untinted 0xFFFFFFFF, so the
  // tint checks can fail.
  mainLayout.mulColour = 0x80402010u;
  dmSelWin w;
  w.mainLayout = &mainLayout;
  w.cursorLayout = &cursorLayout;
  GM_SEL_WIN_SETTINGS s{};
  s.slots = 36;
  s.layout = slots;
  s.langLayout = slots;
  s.flag0 = 0;
  s.flag1 = 1;
  s.flagWord = kDmSelWinOwnerSubmits;
  w.Open(s);
  // The window starts on the random item even though it is not offered, which the marker checks
  // after the first Update rely on.
  EXPECT_EQ(w.initial, kDmSelWinRandom);
  EXPECT_NE(w.flags & kDmSelWinOwnerSubmits, 0u);
  // The table's places at z - 100; the stages enabled when selectable.
  EXPECT_FLOAT_EQ(w.slots[5].x, 480.0f);
  EXPECT_FLOAT_EQ(w.slots[6].x, 397.0f);
  EXPECT_FLOAT_EQ(w.slots[24].x, 769.0f);
  EXPECT_FLOAT_EQ(w.slots[24].y, 444.0f);
  EXPECT_FLOAT_EQ(w.slots[27].y, 476.0f);
  EXPECT_FLOAT_EQ(w.slots[29].x, 370.0f);
  EXPECT_FLOAT_EQ(w.slots[35].x, 796.0f);
  EXPECT_FLOAT_EQ(w.slots[35].y, 508.0f);
  EXPECT_FLOAT_EQ(w.slots[35].z, -150.0f);
  EXPECT_FLOAT_EQ(w.slots[0].z, -100.0f);
  EXPECT_EQ(w.slots[0].flags, kDmSelSlotOwnColour);
  EXPECT_EQ(w.slots[6].flags, kDmSelSlotPlaced | kDmSelSlotEnabled);
  EXPECT_EQ(w.slots[12].flags, kDmSelSlotPlaced);  // stage 5 closed for this player
  EXPECT_EQ(w.slots[2].clip.file, slots);
  for (int i = 0; i < kDmSelWinSlots; ++i) {
    // ASSERT stops here because the next line reads the clip's info, which needs a ready clip.
    ASSERT_TRUE(w.slots[i].clip.IsReady()) << i;
    EXPECT_EQ(w.slots[i].clip.ClipInfo().clip, dmSelWinRecords[i].track) << i;
  }
  EXPECT_FLOAT_EQ(w.slots[25].clip.Tree()->time, 4.0f);  // the final zone's header
  // Open places the slots; the tint and the markers are checked only after an Update.
  w.Update();
  // Node 71's colour on the slots without their own.
  const uint32_t colour = mainLayout.NodeColor(71);
  EXPECT_NE(colour, 0xFFFFFFFFu);
  EXPECT_EQ(w.slots[6].colour, colour);
  EXPECT_EQ(w.slots[6].clip.mulColour, colour);
  EXPECT_EQ(w.slots[0].clip.mulColour, 0xFFFFFFFFu);
  const auto node = [](er::script::CLayoutObject& l, uint32_t id) { return dmLayoutFindNode(l.Tree(), id); };
  // The cursor on the random item without the item offered.
  EXPECT_FLOAT_EQ(node(cursorLayout, 589)->time, 1.0f);
  EXPECT_NE(node(cursorLayout, 590)->flags & kDmNodeHidden, 0u);
  // Node 601's time carries the cursor's row: 6 for the random item, 5 for stage 22 and 4 for
  // stage 17.
  EXPECT_FLOAT_EQ(node(cursorLayout, 601)->time, 6.0f);
  EXPECT_NE(node(cursorLayout, 603)->flags & kDmNodeHidden, 0u);
  EXPECT_NE(node(cursorLayout, 605)->flags & kDmNodeHidden, 0u);
  EXPECT_EQ(node(cursorLayout, 607)->flags & kDmNodeHidden, 0u);
  // Time 0 marks the tab the cursor belongs to and time 1 another tab, so node 66 goes back to 1
  // once stage 22 selects node 72.
  EXPECT_FLOAT_EQ(node(mainLayout, 66)->time, 0.0f);
  EXPECT_FLOAT_EQ(node(mainLayout, 67)->time, 1.0f);
  // On stage 22: the special row, column 4 of seven, tab 5 (node 72).
  w.cursor = 22;
  w.Update();
  EXPECT_FLOAT_EQ(node(cursorLayout, 601)->time, 5.0f);
  EXPECT_NE(node(cursorLayout, 603)->flags & kDmNodeHidden, 0u);
  EXPECT_EQ(node(cursorLayout, 605)->flags & kDmNodeHidden, 0u);
  // The special row starts at stage 18, so stage 22 gives 22 - 18 = 4.
  EXPECT_FLOAT_EQ(node(cursorLayout, 605)->time, 4.0f);
  EXPECT_NE(node(cursorLayout, 607)->flags & kDmNodeHidden, 0u);
  EXPECT_FLOAT_EQ(node(mainLayout, 72)->time, 0.0f);
  EXPECT_FLOAT_EQ(node(mainLayout, 66)->time, 1.0f);
  // On stage 17: row 4, column 3 of four.
  w.cursor = 17;
  w.Update();
  EXPECT_FLOAT_EQ(node(cursorLayout, 601)->time, 4.0f);
  // Stage 17 sits in column 3, not in 17 % 4 = 1, which agrees with down from 15 landing on 17.
  EXPECT_FLOAT_EQ(node(cursorLayout, 603)->time, 3.0f);
  EXPECT_FLOAT_EQ(node(mainLayout, 71)->time, 0.0f);
  // The window is released before the two layouts it points to. Release closes it at once, without
  // the closing frames, and drops the slots' clips.
  w.Release();
  EXPECT_TRUE(w.IsClosed());
  EXPECT_FALSE(w.slots[6].clip.IsReady());
  mainLayout.Release();
  cursorLayout.Release();
}

}  // namespace
