// The lobby's data and windows on the message box's frame: the asset
// catalogue, texture slots and backdrop over fixture archives, the notice
// box's one waiting request, the list menu, the settings window, the lobby
// list window and the two rooms.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/kyArchive.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/base/gmGameGlobals.h"
#include "online/lobby/dmLobby.h"
#include "shell/gsSysRecord.h"
#include "tests/support/writers/stages/clipArchiveWriter.h"
#include "tests/support/writers/media/msgFileWriter.h"
#include "tests/ui/dmMsgBoxTestSupport.h"
#include "ui/dmLayout.h"

namespace {

// Every clip the windows play is a track of these layouts.
constexpr int kObjects = 90;
// Length given to the fixture clips. The tests that count updates until a clip has played use
// kLength - 1, here 9, as their lower bound.
constexpr uint32_t kLength = 10;

// Fixture with two sources of layouts: tests of the loaded data and the rooms call writeArchives
// and then load, while the menu and window tests take a layout built in memory from layout(),
// which needs no archive.
class LobbyWindowsTest : public uitest::MsgBoxFrame {
 protected:
  // The base set-up runs first, then the relocator is registered under "KYA". It is the same
  // function that layout() calls by hand on its in-memory bytes.
  void SetUp() override {
    MsgBoxFrame::SetUp();
    kyDataRelocateRegister("KYA", dmLayoutRelocate);
  }
  // Releases in the reverse order of load: the texture lists point into the archives' bytes, so
  // the files may go only once the lists report that they are released.
  void TearDown() override {
    // The predicate does the work itself: each call asks again for the release and returns false,
    // so that another frame runs before the state is looked at again.
    stepUntil([&] {
      if (tex.IsReleased() && files.IsReleased()) return true;
      tex.Release();
      if (tex.IsReleased()) files.Release();
      return false;
    });
    // The list window's test sets the wide flag in this global; clearing it keeps the flag out of
    // the next test.
    gmGameFlags = 0;
    MsgBoxFrame::TearDown();
  }
  // The four lobby archives: three of layout and texture archive pairs
  // (entries 0 to 5), the font of one pair.
  void writeArchives() {
    // Three pairs make six entries, enough for the highest entry the catalogue test asks of these
    // archives, which is 5.
    const auto pairs = clipArchiveWrite({.objects = kObjects, .length = kLength, .pairs = 3});
    // All three paths get the same bytes, so only the address of the loaded data tells one archive
    // from another. The language path is null for an unknown language, so this helper needs
    // gsLanguage to be a known one.
    for (const char* p : {dmLobbyPathMain(), dmLobbyPathLanguage(), dmLobbyPathPicture()})
      msgFixtureStore(data.root.string(), {p, pairs});
    msgFixtureStore(data.root.string(),
                    {dmLobbyPathFont(), clipArchiveWrite({.objects = 2, .length = kLength})});
  }
  // A failed ASSERT returns from this helper only, which is why tests wrap the call in
  // ASSERT_NO_FATAL_FAILURE. The files must be ready before the texture lists are given them.
  // Ready means settled: it is reached with missing archives too.
  void load() {
    files.Load();
    ASSERT_TRUE(stepUntil([&] { return files.IsReady(); }));
    tex.SetFiles(&files);
    tex.Load();
    ASSERT_TRUE(stepUntil([&] { return tex.IsReady(); }));
  }
  // Returns a layout relocated in place inside a buffer the fixture owns. The buffers are held by
  // unique_ptr, so a further call may grow the vector without moving bytes that a window already
  // points to. The pointer is good until the fixture is destroyed, after the test's own locals.
  const DM_LAYOUT_FILE* layout() {
    owned.push_back(std::make_unique<RegionBytes>(clipLayoutWrite({.objects = kObjects, .length = kLength})));
    RegionBytes& b = *owned.back();
    EXPECT_EQ(dmLayoutRelocate(b.data(), b.size()), 1);
    return b.as<DM_LAYOUT_FILE>();
  }
  // Fills one row's items, all alike: the same layout, and for state s the track base +
  // dmLobbyRowTrackOffsets[s]. With base 0 an item's clip is the offset itself, which the list
  // menu test relies on.
  void items(DM_MENU_ITEM_DESC (&out)[kDmRowItems], const DM_LAYOUT_FILE* file, int32_t base) {
    for (DM_MENU_ITEM_DESC& d : out) {
      d.entry = file;
      for (int s = 0; s < kDmRowStates; ++s) d.tracks[s] = base + dmLobbyRowTrackOffsets[s];
    }
  }

  // Declared before tex, so that it is destroyed after it.
  dmLobbyFiles files;
  dmLobbyTexLists tex;
  std::vector<std::unique_ptr<RegionBytes>> owned;
};

// --- data -------------------------------------------------------------------------------

TEST_F(LobbyWindowsTest, TheCatalogueTheTextureSlotsAndTheBackdrop) {
  // The archives have to be on disk before load asks for them.
  writeArchives();
  EXPECT_EQ(files.Asset(4), nullptr);  // not ready
  ASSERT_NO_FATAL_FAILURE(load());
  // Archive and entry by asset number; entry -1 stands for the whole archive. Asset 12, for
  // example, is {1, 2}: entry 2 of archive 1.
  const int8_t want[24][2] = {{0, -1}, {1, -1}, {2, -1}, {3, -1}, {0, 0}, {0, 1}, {1, 0}, {1, 1},
                              {2, 0},  {2, 1},  {0, 2},  {0, 3},  {1, 2}, {1, 3}, {2, 2}, {2, 3},
                              {3, 0},  {3, 1},  {0, 4},  {0, 5},  {1, 4}, {1, 5}, {2, 4}, {2, 5}};
  for (int n = 0; n < 24; ++n) {
    void* file = files.File(want[n][0]).Data();
    ASSERT_NE(file, nullptr);
    void* expect = want[n][1] < 0 ? file
                                  : kyArchiveEntry(static_cast<const KY_ARCHIVE*>(file),
                                                   static_cast<uint32_t>(want[n][1]), nullptr);
    EXPECT_EQ(files.Asset(n), expect) << n;
    // Without this check, a null on both sides of the comparison above would pass.
    EXPECT_NE(expect, nullptr) << n;
  }
  // One past each end of the catalogue gives null, not a neighbouring asset.
  EXPECT_EQ(files.Asset(24), nullptr);
  EXPECT_EQ(files.Asset(-1), nullptr);
  for (int s = 0; s < kDmLobbyTexSlotCount; ++s) {
    EXPECT_EQ(tex.SlotState(s), kDmLobbyTexLoaded) << s;
    EXPECT_NE(tex.TexList(s), nullptr) << s;
    // Slot s holds the bundle inside its asset.
    EXPECT_EQ(tex.Slot(s)->list.archive, files.Asset(dmLobbyTexAsset[s])) << s;
  }
  dmLobbyBackdrop backdrop;
  backdrop.Load(files, tex);
  ASSERT_TRUE(backdrop.IsLoaded());
  // Two groups of four clips: 0 to 3 come from asset 4 and slot 0, 4 to 7 from asset 6 and slot 1.
  // Clip 5 is therefore asset 6, index 24 + 5 % 4 = 25.
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(backdrop.clips[i].file, files.Asset(i < 4 ? 4 : 6)) << i;
    EXPECT_EQ(backdrop.clips[i].index, 24 + i % 4);
    EXPECT_EQ(backdrop.clips[i].texList, tex.TexList(i < 4 ? 0 : 1));
  }
  // Clips of each panel set, -1 for none. Set g takes clips g + 1 and (g + 5) % 8, so the last set
  // wraps round to clip 0.
  const int idx[4][3] = {{-1, 1, 5}, {-1, 2, 6}, {-1, 3, 7}, {-1, 4, 0}};
  for (int g = 0; g < 4; ++g)
    for (int k = 0; k < 3; ++k)
      EXPECT_EQ(backdrop.panel.sets[g].clip[k], idx[g][k] < 0 ? nullptr : &backdrop.clips[idx[g][k]]) << g << k;
  // Released here, while the texture lists and files it was loaded from still exist; the fixture
  // lets go of those afterwards.
  backdrop.Release();
  EXPECT_FALSE(backdrop.IsLoaded());
}

TEST_F(LobbyWindowsTest, MissingArchivesAndAnUnknownLanguageSettle) {
  // Language 9 has no path at all, and no archive is written in this test, so the null path and
  // the absent files are both covered by one load.
  gsLanguage = 9;
  EXPECT_EQ(dmLobbyPathLanguage(), nullptr);
  ASSERT_NO_FATAL_FAILURE(load());
  for (int n = 0; n < 24; ++n) EXPECT_EQ(files.Asset(n), nullptr);
  for (int s = 0; s < kDmLobbyTexSlotCount; ++s) EXPECT_EQ(tex.SlotState(s), kDmLobbyTexEmpty);
  // The language is a global that outlives the test, so it is put back for those that follow.
  gsLanguage = kGsLangEnglish;
}

TEST_F(LobbyWindowsTest, TheNoticeBoxKeepsOneWaitingRequest) {
  for (const char* kind : {"ONLINE001", "ONLINE003", "ONLINE015", "ONLINE016"})
    msgFixtureStore(data.root.string(), {msgFilePath(kind, kGsLangEnglish), msgFileWrite({.width = 200, .height = 40})});
  // Requests go by number, looked up from the kind's name; an unknown name gives -1.
  const int32_t a = dmLobbyMsgKind("ONLINE001"), b = dmLobbyMsgKind("ONLINE003"), c = dmLobbyMsgKind("ONLINE015"),
                d = dmLobbyMsgKind("ONLINE016");
  EXPECT_EQ(dmLobbyMsgKind("NOT_A_KIND"), -1);
  dmLobbyNotice n;
  n.box.Build();
  // The box is built over several frames, and the requests below start from a built, idle box.
  ASSERT_TRUE(stepUntil([&] { return n.box.IsBuilt(); }));
  // Idle: at once.
  n.Show(a, 0);
  EXPECT_TRUE(n.Busy());
  // Nothing waits, because an idle box takes the request directly; the pending slot is used only
  // while it is busy.
  EXPECT_FALSE(n.HasPending());
  ASSERT_TRUE(stepUntil([&] { return n.IsShown(); }));
  EXPECT_EQ(n.box.MessageKind(), a);
  // Two within one frame while busy: only the second opens.
  n.Show(b, 0);
  n.Show(c, 0);
  // The slot holds a single request, so c has overwritten b.
  EXPECT_EQ(n.pending.kind1, c);
  bool sawB = false;
  ASSERT_TRUE(stepUntil([&] {
    // Looked at on every pass, since b could otherwise open briefly and be gone by the time c is
    // shown.
    sawB = sawB || n.box.MessageKind() == b;
    return n.IsShown();
  }));
  EXPECT_FALSE(sawB);
  EXPECT_EQ(n.box.MessageKind(), c);
  // A close from the lobby drops the waiting request.
  n.Show(d, 0);
  // d is waiting behind c at this point. The close has to clear the slot as well as shut c, or d
  // would open as soon as the box was free.
  n.Close();
  EXPECT_FALSE(n.HasPending());
  ASSERT_TRUE(stepUntil([&] {
    EXPECT_NE(n.box.MessageKind(), d);
    return n.IsClosed();
  }));
  // The notice is a local, so its box is released and stepped to the end before it goes out of
  // scope.
  n.box.Release();
  ASSERT_TRUE(stepUntil([&] { return n.box.IsReleased(); }));
}

// --- the list menu ----------------------------------------------------------------------

TEST_F(LobbyWindowsTest, ListMenuRowsCursorAndLayout) {
  const DM_LAYOUT_FILE* file = layout();
  dmListMenu m;
  DM_MENU_ITEM_DESC d[kDmRowItems];
  items(d, file, 0);
  m.AddRow(85, 60, d);  // not built: nothing
  EXPECT_EQ(m.RowCount(), 0);
  // Clear is what makes the menu accept rows, so it comes before the first AddRow as well as
  // between two sets of rows.
  m.Clear();
  for (int i = 0; i < 10; ++i) m.AddRow(85, 60, d);
  EXPECT_EQ(m.RowCount(), 9);  // a tenth row is ignored
  EXPECT_EQ(m.cursor.lower, 0);
  // The upper bound is exclusive: nine rows give 9, and the last valid cursor is 8.
  EXPECT_EQ(m.cursor.upper, 9);
  m.Clear();
  for (int i = 0; i < 3; ++i) m.AddRow(85, 60, d);
  EXPECT_EQ(m.cursor.upper, 3);
  EXPECT_EQ(m.Row(0).State(), kDmRowFocused);
  EXPECT_EQ(m.Row(1).State(), kDmRowUnfocused);
  EXPECT_TRUE(m.Row(0).items[0].built);
  // Heights by state.
  const float heights[9] = {85, 60, 85, 60, 85, 60, 85, 60, 85};
  for (int s = 0; s < 9; ++s) {
    m.Row(2).SetState(s);
    EXPECT_EQ(m.Row(2).Height(), heights[s]) << s;
    EXPECT_EQ(m.Row(2).items[1].object.clip, dmLobbyRowTrackOffsets[s]);
  }
  // The loop above left row 2 in state 8, which is 85 high. The positions below need it back at
  // 60, so opening has to set the rows' states afresh.
  m.Open();
  // Centred on 360: 85 + 60 + 60 = 205.
  m.Update();
  // The block starts at 360 - 102.5 = 257.5 and each row is placed by its middle: 300 for row 0,
  // 372.5 for row 1 and 432.5 for row 2.
  EXPECT_FLOAT_EQ(m.Row(0).items[0].y, 360 - 102.5f + 42.5f);
  EXPECT_FLOAT_EQ(m.Row(1).items[0].y, 360 - 102.5f + 85 + 30);
  EXPECT_FLOAT_EQ(m.Row(2).items[2].y, 360 - 102.5f + 145 + 30);
  // Wrap only with the flag.
  EXPECT_FALSE(m.MoveCursor(-1, false));
  EXPECT_EQ(m.cursor.current, 0);
  EXPECT_TRUE(m.MoveCursor(-1, true));
  EXPECT_EQ(m.cursor.current, 2);
  EXPECT_EQ(m.Row(0).State(), kDmRowLoseFocus);
  EXPECT_EQ(m.Row(2).State(), kDmRowGainFocus);
  EXPECT_FALSE(m.MoveCursor(1, false));
  EXPECT_TRUE(m.MoveCursor(4, true));  // 4 mod 3 = one step
  EXPECT_EQ(m.cursor.current, 0);
  // CloseOk waits for the chosen row's clips.
  for (int i = 0; i < 40; ++i) m.Update();
  ASSERT_TRUE(m.IsIdle());
  m.CloseOk();
  EXPECT_EQ(m.Row(0).State(), kDmRowChosen);
  EXPECT_FALSE(m.IsIdle());
  int frames = 0;
  // The cap of 100 turns a menu that never becomes idle into a failed state check below, not an
  // endless loop.
  while (!m.IsIdle() && frames < 100) {
    m.Update();
    ++frames;
  }
  EXPECT_GE(frames, static_cast<int>(kLength) - 1);
  EXPECT_EQ(m.Row(0).State(), kDmRowChosenRest);
  EXPECT_EQ(m.Row(1).State(), kDmRowOtherRest);
  m.CloseCancel();
  EXPECT_EQ(m.Row(0).State(), kDmRowClosing);
  EXPECT_EQ(m.Row(2).State(), kDmRowOtherClosing);
  m.Release();
  EXPECT_TRUE(m.IsIdle());
  EXPECT_EQ(m.RowCount(), 0);
}

// --- the settings window ------------------------------------------------------------------

TEST_F(LobbyWindowsTest, SettingsWindowValuesCentreAndThePrivateRow) {
  const DM_LAYOUT_FILE* file = layout();
  dmLobbyHostWin w;
  EXPECT_EQ(w.GetSettings().session.act, 0);  // not ready: zeros
  for (const DM_LAYOUT_FILE*& l : w.layouts) l = file;
  // Set before Open, which picks the starting values, the centre and the open rows by it.
  w.host = true;
  w.Open();
  const int32_t host[6] = {1, 1, 0, 1, 0, 1};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(w.values[i], host[i]);
  EXPECT_EQ(w.centre, 128.0f);
  EXPECT_EQ(w.cursor.upper, 7);
  // GetSettings translates the row values and does not copy them: the search values further down
  // are 0, 0, 36, 1, 0, 1, yet they give player 3 and act 26.
  DM_LOBBY_SETTINGS s = w.GetSettings();
  EXPECT_EQ(s.session.player, 0);
  EXPECT_EQ(s.session.change, 0);
  EXPECT_EQ(s.session.mode, 0);
  EXPECT_EQ(s.session.act, 0);
  EXPECT_EQ(s.session.range, 1);
  EXPECT_EQ(s.privateFlag, 0);
  w.cursor.current = 3;
  EXPECT_TRUE(w.MoveCursor(1, false));
  EXPECT_EQ(w.cursor.current, 4);  // the private row is open to a host
  // Released between the two roles so that the second Open starts over with the search defaults.
  w.Release();
  w.host = false;
  w.Open();
  const int32_t search[6] = {0, 0, 36, 1, 0, 1};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(w.values[i], search[i]);
  EXPECT_EQ(w.centre, 158.0f);
  EXPECT_TRUE(w.disabled[kDmHostWinPrivateRow]);
  s = w.GetSettings();
  EXPECT_EQ(s.session.player, 3);
  EXPECT_EQ(s.session.act, 26);
  w.cursor.current = 3;
  EXPECT_TRUE(w.MoveCursor(1, false));
  EXPECT_EQ(w.cursor.current, 5);  // stepped over
  // The disabled row is skipped in both directions, so one step up from 5 lands on 3.
  EXPECT_TRUE(w.MoveCursor(-1, false));
  EXPECT_EQ(w.cursor.current, 3);
  // Row 6 is the last, as the upper bound is 7; from there only a wrapping move succeeds.
  w.cursor.current = 6;
  EXPECT_FALSE(w.MoveCursor(1, false));
  EXPECT_TRUE(w.MoveCursor(1, true));
  EXPECT_EQ(w.cursor.current, 0);
  // The value times by row.
  struct Case {
    int32_t row, value;
    float time;
  };
  // The time is not simply the value: row 2 turns 24 into 25 but 36 into 0, and row 5 runs
  // backwards, 0, 1, 2 giving 2, 1, 0. A value of 5 in row 0 falls back to 0.
  const Case cases[] = {{0, 2, 2}, {0, 5, 0}, {1, 0, 2}, {1, 1, 0}, {1, 2, 1}, {2, 24, 25}, {2, 36, 0},
                        {3, 1, 1}, {4, 3, 0}, {5, 0, 2}, {5, 1, 1}, {5, 2, 0}};
  for (const Case& c : cases) EXPECT_EQ(dmHostWinValueTime(c.row, c.value), c.time) << c.row << " " << c.value;
}

// --- the lobby list window ----------------------------------------------------------------

TEST_F(LobbyWindowsTest, ListWindowRowsMarksAndItsClosing) {
  const DM_LAYOUT_FILE* file = layout();
  EXPECT_EQ(dmLobbyListNodes[kDmListFirstRowNode].y, 370.0f);
  EXPECT_EQ(dmLobbyListNodes[kDmListNodeCount - 1].y, 594.0f);
  EXPECT_EQ(dmLobbyListNodes[7].build, dmLobbyNodeClipHidden);
  dmLobbyListWin w;
  w.primary = w.alternate = w.rowLayout = file;
  w.Open();
  EXPECT_TRUE(w.IsReady());
  // Open leaves the window busy although it is ready; the first Update clears the flag.
  EXPECT_EQ(w.flags & kDmLayerBusy, kDmLayerBusy);
  EXPECT_TRUE(w.nodes[kDmListFirstRowNode].IsReady());
  EXPECT_EQ(w.nodes[kDmListFirstRowNode].offsetX, 480.0f);
  EXPECT_NE(w.nodes[7].flags & er::script::kLayoutHidden, 0u);
  w.Update();
  EXPECT_EQ(w.flags & kDmLayerBusy, 0u);  // the entry step
  AO_LOBBY_INFO a{};
  aoNameCopy(a.name, kAoLobbyNameSize, "ABCDEFGHIJKLMNOPQRS");  // 19 characters
  a.region = 2;
  a.zero = 80;
  // Copied after region and zero are set, so the two records differ only in their names.
  AO_LOBBY_INFO b = a;
  aoNameCopy(b.name, kAoLobbyNameSize, "Bob's");
  w.SetRow(0, a);
  w.SetRow(1, b);
  // The choice is a plain field; the rows' clips are checked only after the Update that follows.
  w.selected = 0;
  w.Update();
  // Six nodes make up a row, so row 1 starts at kDmListFirstRowNode + 6. The selected row and the
  // others use separate sets of clips.
  const int32_t sel[6] = {121, 122, 137, 123, 138, 139}, other[6] = {126, 127, 140, 128, 141, 142};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(w.nodes[kDmListFirstRowNode + i].clip, sel[i]);
    EXPECT_EQ(w.nodes[kDmListFirstRowNode + 6 + i].clip, other[i]);
  }
  EXPECT_NE(w.nodes[kDmListFirstRowNode + 12].flags & er::script::kLayoutHidden, 0u);  // row 2: no record
  // Names: at most 16 text objects; the rest of a longer name is cut.
  auto shownText = [&](int row) {
    // Counts the row's text objects that are not hidden. Row r owns the slice that starts at r *
    // kDmListTextPerRow.
    int n = 0;
    for (int i = 0; i < kDmListTextPerRow; ++i)
      n += (w.rowObjects[row * kDmListTextPerRow + i].flags & er::script::kLayoutHidden) ? 0 : 1;
    return n;
  };
  EXPECT_EQ(shownText(0), 16);
  EXPECT_EQ(shownText(1), 5);
  EXPECT_EQ(shownText(2), 0);
  // Arrow marks only on a wide display.
  w.SetArrows(true, true);
  // Both arrows were asked for, but the request is dropped while the wide flag is clear.
  EXPECT_FALSE(w.arrowUp);
  gmGameFlags |= kGmGfWide;
  w.SetArrows(true, false);
  EXPECT_TRUE(w.arrowUp);
  EXPECT_FALSE(w.arrowDown);
  // Released on the third update after the closing starts.
  w.StartClosing();
  w.Update();
  w.Update();
  EXPECT_FALSE(w.IsReleased());
  w.Update();
  EXPECT_TRUE(w.IsReleased());
  // The release also invalidates the records, so a reopened window does not start with old
  // lobbies.
  EXPECT_EQ(w.rows[0].valid, 0);
  struct Case {
    int32_t k, v;
    float t;
  };
  // Kind 5 sorts its value into bands, tested on both sides of each edge: up to 25 gives 0, 26 to
  // 75 gives 1, 76 to 120 gives 2 and 121 gives 3.
  const Case cases[] = {{0, 0, 1}, {0, 1, 2}, {0, 2, 3}, {0, 3, 0}, {0, 9, 0},  {1, 0, 1},  {1, 25, 0},
                        {2, 1, 1}, {2, 7, 2}, {3, 1, 2}, {3, 2, 1}, {4, 0, 1},  {4, 5, 2},  {5, 25, 0},
                        {5, 26, 1}, {5, 75, 1}, {5, 76, 2}, {5, 120, 2}, {5, 121, 3}};
  for (const Case& c : cases) EXPECT_EQ(dmLobbyListValueTime(c.k, c.v), c.t) << c.k << " " << c.v;
}

// --- the rooms ----------------------------------------------------------------------------------

TEST_F(LobbyWindowsTest, RoomsMarksBusyAndTheHostsView) {
  writeArchives();
  ASSERT_NO_FATAL_FAILURE(load());
  // Set before Open, because the host room's view takes its width and height from this record.
  gsSysRecord.viewWidth = 1280;
  gsSysRecord.viewHeight = 720;
  dmLobbyHostRoom host;
  host.SetHolders(&files, &tex);
  host.Open();
  ASSERT_TRUE(host.IsReady());
  EXPECT_EQ(host.view.height, 720.0f);
  EXPECT_EQ(host.view.width, 1280.0f);
  EXPECT_EQ(host.view.nearZ, -1.0f);
  EXPECT_EQ(host.view.farZ, 1.0f);
  // As an unsigned key this is 0xFFFE0002.
  EXPECT_EQ(host.view.key, static_cast<uint32_t>(-0x1fffe));
  EXPECT_TRUE(host.arrangement);
  EXPECT_EQ(host.frames[0].clip, 75);
  EXPECT_NE(host.frames[0].flags & er::script::kLayoutHidden, 0u);
  host.SetMarks(true, true, true);
  EXPECT_EQ(host.frames[11].clip, 83);
  EXPECT_EQ(host.frames[12].clip, 83);
  EXPECT_EQ(host.frames[11].flags & er::script::kLayoutHidden, 0u);
  host.SetMarks(false, true, false);
  EXPECT_EQ(host.frames[13].clip, 84);
  // With false as the first argument the name passed in is not kept: panel 1 ends up with an empty
  // name and region 3.
  host.SetPanel(false, "Guest", 7, 1);
  host.SetMarks(false, false, false);
  EXPECT_NE(host.frames[13].flags & er::script::kLayoutHidden, 0u);
  EXPECT_STREQ(host.panels[1].plate.Name(), "");
  EXPECT_EQ(host.panels[1].region, 3);
  // Busy until frame object 0's clip has played.
  host.SetSettings(DM_LOBBY_SETTINGS{});
  EXPECT_TRUE(host.IsBusy());
  int frames = 0;
  while (host.IsBusy() && frames < 100) {
    host.Update();
    ++frames;
  }
  EXPECT_GE(frames, static_cast<int>(kLength) - 1);
  // Closing hides frame object 15 at once; the release that follows takes further updates and
  // frames.
  host.Close();
  EXPECT_NE(host.frames[15].flags & er::script::kLayoutHidden, 0u);
  host.Release();
  // Both are needed for the release to finish: the room's own Update and the frames that stepUntil
  // runs between the passes.
  ASSERT_TRUE(stepUntil([&] {
    host.Update();
    return host.IsReleased();
  }));

  dmLobbyGuestRoom guest;
  guest.SetHolders(&files, &tex);
  guest.Open();
  guest.SetMarks(false, true, true);
  EXPECT_EQ(guest.frames[11].clip, 53);
  guest.SetMarks(true, true, false);
  EXPECT_EQ(guest.frames[9].clip, 48);
  AO_LOBBY_INFO info{};
  info.position = 5;
  // With false the record is not taken over: position stays 0 although info says 5.
  guest.ShowLobby(info, false);
  EXPECT_EQ(guest.lobby.position, 0);
  EXPECT_NE(guest.frames[2].flags & er::script::kLayoutHidden, 0u);  // not a quick match
  EXPECT_TRUE(guest.IsBusy());
  // Unlike the host's room, which stays busy for the length of a clip, the guest's is free again
  // after a single update.
  guest.Update();
  EXPECT_FALSE(guest.IsBusy());  // one update
  guest.Release();
  ASSERT_TRUE(stepUntil([&] {
    guest.Update();
    return guest.IsReleased();
  }));
  struct Case {
    uint32_t node;
    int32_t v;
    float t;
  };
  // The same value can give different times by node: 24 is 25 for node 678 but 24 for node 250.
  const Case cases[] = {{615, 1, 1}, {676, 0, 1}, {676, 1, 2}, {676, 3, 0}, {677, 0, 2}, {677, 1, 0}, {677, 3, 1},
                        {678, 24, 25}, {678, 26, 0}, {679, 1, 1}, {680, 0, 1}, {680, 1, 0}, {680, 3, 2},
                        {249, 1, 1}, {249, 2, 0}, {250, 24, 24}, {250, 36, 0}};
  for (const Case& c : cases) EXPECT_EQ(dmRoomValueTime(c.node, c.v), c.t) << c.node << " " << c.v;
  // Regions outside 0 to 3 share icon 3, so any number received maps to a valid icon.
  for (int r : {-1, 4, 9}) EXPECT_EQ(dmRoomRegionIcon(r), 3);
  for (int r = 0; r < 4; ++r) EXPECT_EQ(dmRoomRegionIcon(r), r);
}

}  // namespace
