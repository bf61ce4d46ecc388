// The option screens' common shape on a fixture screen of four rows: the
// picture's load and release, its binding, collection, drawing and cleared
// instances; the chain's end without a state; the visual states; the preload
// kind; the cursor's hold and wrap; cancel during the open animation.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "frontend/options/dmOptionScreen.h"
#include "tests/frontend/dmFrontTestSupport.h"
#include "ui/dmLayout.h"

namespace fetest {
namespace {

constexpr const char* kPictureArchive = "DEMO/FIXTURE/D_FIXTURE.KYB";
constexpr int kRows = 4;
constexpr int kSets = 4;
constexpr uint32_t kRowLength = 6;

const DM_OPTION_SCREEN_DESC kDesc = {.preloadSet = 8,
                                     .cursorSize = 181.0f,
                                     .cursorScroll = 1,
                                     .cursorArrow2 = -1,
                                     .cursorArrow1 = -1,
                                     .ownerGate = 1,
                                     .clearOnClose = 1};

// Row r's set s plays clip r * 4 + s of the picture.
class FixtureScreen final : public dmOptionScreen {
 public:
  FixtureScreen() : dmOptionScreen(kDesc) {
    for (int r = 0; r < kRows; ++r)
      for (int s = 0; s < kSets; ++s)
        dmClipSetBind(&rows[r].sets[s], picture.Clip(r * kSets + s), nullptr, nullptr, 0);
  }
  int PictureCount() override { return 1; }
  dmPicture* Picture(int) override { return &picture; }
  const char* PicturePath(int) override { return kPictureArchive; }
  int RowCount() override { return kRows; }
  DM_MENU_ROW_VIEW Row(int i) override { return dmMenuRowView(&rows[i]); }
  int32_t RowSet(int, DM_ROW_SET which) override { return which; }

  dmPictureN<kRows * kSets> picture{1};
  DM_MENU_ROW_N<kSets> rows[kRows];
};

DM_OPTION_SCREEN_GLOBALS gScreen{};
int gEnds = 0;
dmOptionScreen* makeScreen() {
  return new (kDmScreenPriority) FixtureScreen();
}
void endScreen() {
  ++gEnds;
  dmOptionScreenEnd(&gScreen);
}
FixtureScreen* screen() {
  return static_cast<FixtureScreen*>(gScreen.program);
}

class OptionScreen : public FrontFrame {
 protected:
  void SetUp() override {
    FrontFrame::SetUp();
    gScreen = {};
    gEnds = 0;
    writeKit();
    writeFile(kPictureArchive, clipArchiveWrite({.objects = kRows * kSets, .length = kRowLength, .name = "FIX"}));
  }
  void TearDown() override {
    if (gScreen.chain) endScreen();
    frameUntil([] { return dmOptionScreenRelease(&gScreen) == 1; });
    FrontFrame::TearDown();
  }
  bool opened() {
    return frameUntil([] { return screen() && screen()->active && screen()->accepting; }, 300);
  }
};

TEST_F(OptionScreen, ThePictureWalksItsHolderStatesAndBindsObjectTracks) {
  dmPictureN<3> picture(1);
  std::vector<int32_t> states{picture.Textures().state};
  ASSERT_TRUE(frameUntil([&] {
    picture.LoadStep(kPictureArchive);
    if (states.back() != picture.Textures().state) states.push_back(picture.Textures().state);
    return picture.IsReady() == 1;
  }));
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(picture.Clip(k)->index, k);
    EXPECT_EQ(picture.Clip(k)->object, 1);
    EXPECT_NE(picture.Clip(k)->texList, nullptr);
  }
  // Each enabled clip once, however often it is collected.
  picture.Enable(0) = picture.Enable(2) = 1;
  DM_LAYOUT_CLIP* storage[8];
  DM_CLIP_LIST list;
  dmClipListInit(&list, storage, 8);
  picture.Collect(&list);
  picture.Collect(&list);
  EXPECT_EQ(list.count, 2);
  // Drawn at 0x3000 with the clip layer put back afterwards.
  picture.Advance();
  dmLayoutCommandMode = 7;
  picture.Draw();
  EXPECT_EQ(dmLayoutCommandMode, 7);
  EXPECT_EQ(dmLayoutDrawPriority, 0x3000);
  dmLayoutCommandMode = 0;
  // Cleared instances keep layout and track.
  ASSERT_NE(picture.Clip(0)->instance, nullptr);
  dmPictureClearInstances(&picture);
  EXPECT_EQ(picture.Clip(0)->instance, nullptr);
  EXPECT_FLOAT_EQ(picture.Clip(0)->time, 0.0f);
  EXPECT_EQ(picture.Clip(0)->index, 0);
  EXPECT_NE(picture.Clip(0)->file, nullptr);
  ASSERT_TRUE(frameUntil([&] {
    picture.ReleaseStep();
    if (states.back() != picture.Textures().state) states.push_back(picture.Textures().state);
    return picture.IsReleased() == 1;
  }));
  EXPECT_EQ(states, (std::vector<int32_t>{2, 4, 8, 16, 32}));
  // The title's pictures bind plain tracks.
  dmPictureN<2> plain(0);
  ASSERT_TRUE(frameUntil([&] {
    plain.LoadStep(kPictureArchive);
    return plain.IsReady() == 1;
  }));
  EXPECT_EQ(plain.Clip(1)->object, 0);
  EXPECT_EQ(plain.Clip(1)->index, 1);
  ASSERT_TRUE(frameUntil([&] {
    plain.ReleaseStep();
    return plain.IsReleased() == 1;
  }));
}

TEST_F(OptionScreen, AChainStartedWithoutAStateEndsAndRunsItsEndFunction) {
  gScreen.chain = dmChainProgramNew(0, 0, endScreen);
  ASSERT_NE(gScreen.chain, nullptr);
  dmChainProgramStart(gScreen.chain, nullptr);
  frame();
  EXPECT_EQ(gEnds, 1);
  EXPECT_EQ(dmOptionScreenIsClosed(&gScreen), 1);
}

TEST_F(OptionScreen, OpensMovesClosesAndStaysLoadedUntilItsKindIsReleased) {
  // The cues play on the title sound holder.
  writeSounds();
  ASSERT_TRUE(frameUntil([] {
    dmTitleSoundLoad();
    return dmTitleSoundLoaded() == 1;
  }));
  EXPECT_EQ(dmOptionScreenGone(&gScreen), 1);
  dmOptionScreenOpen(&gScreen, makeScreen, endScreen);
  EXPECT_EQ(dmOptionScreenIsClosed(&gScreen), 0);
  ASSERT_TRUE(opened());
  EXPECT_EQ(dmOptionScreenReady(&gScreen), 1);
  // The idle visual state never ends by itself.
  for (int i = 0; i < 30; ++i) frame();
  EXPECT_EQ(screen()->VisualIdle(), 0);
  // Down three times to the last row, each move with "Cursol".
  for (int i = 0; i < 3; ++i) tap(gsButtonDown);
  EXPECT_EQ(screen()->current, 3);
  EXPECT_EQ(started("Cursol"), 3);
  EXPECT_EQ(screen()->rows[3].current, kDmRowSelect);
  EXPECT_EQ(screen()->rows[0].current, kDmRowDeselect);
  // Held on the last row it stays; a fresh press wraps to the first.
  hold(gsButtonDown);
  EXPECT_EQ(screen()->current, 3);
  tap(gsButtonDown);
  EXPECT_EQ(screen()->current, 0);
  hold(gsButtonUp);
  EXPECT_EQ(screen()->current, 0);
  tap(gsButtonUp);
  EXPECT_EQ(screen()->current, 3);
  EXPECT_EQ(started("Cursol"), 5);
  // Cancel closes: the close animation, the cursor's close, the end.
  tap(gsButtonCancel);
  EXPECT_EQ(started("Cancel"), 1);
  ASSERT_TRUE(frameUntil([] { return dmOptionScreenIsClosed(&gScreen) == 1; }));
  EXPECT_EQ(gEnds, 1);
  EXPECT_EQ(gScreen.owner, nullptr);
  EXPECT_EQ(screen()->active, 0);
  EXPECT_EQ(screen()->picture.Clip(0)->instance, nullptr);  // cleared at the close
  // The program lives on until its kind is released.
  ASSERT_NE(gScreen.program, nullptr);
  EXPECT_EQ(dmOptionScreenGone(&gScreen), 0);
  ASSERT_TRUE(frameUntil([] { return dmOptionScreenRelease(&gScreen) == 1; }));
  EXPECT_EQ(dmOptionScreenGone(&gScreen), 1);
}

TEST_F(OptionScreen, CancelDuringTheOpenAnimationHasNoEffect) {
  dmOptionScreenCreate(&gScreen, makeScreen);
  ASSERT_TRUE(frameUntil([] {
    dmOptionScreenCreate(&gScreen, makeScreen);
    return dmOptionScreenReady(&gScreen) == 1;
  }));
  dmOptionScreenOpen(&gScreen, makeScreen, endScreen);
  ASSERT_TRUE(frameUntil([] { return screen()->rows[0].current == kDmRowOpen; }, 100));
  tap(gsButtonCancel);
  EXPECT_EQ(started("Cancel"), 0);
  ASSERT_TRUE(opened());
  for (int i = 0; i < 10; ++i) frame();
  EXPECT_EQ(dmOptionScreenIsClosed(&gScreen), 0);
  // The idle state keeps the open sets; only a move replays a row.
  EXPECT_EQ(screen()->rows[0].current, kDmRowOpen);
  EXPECT_EQ(screen()->rows[1].current, kDmRowOpen);
}

TEST_F(OptionScreen, TheOpenVisualStateEndsAtPhaseTwoOnceTheRowsHaveOpened) {
  dmOptionScreenOpen(&gScreen, makeScreen, endScreen);
  ASSERT_TRUE(frameUntil([] { return screen()->rows[0].current == kDmRowOpen; }, 100));
  const int start = frames;
  ASSERT_TRUE(frameUntil([] { return screen()->accepting == 1; }, 100));
  // The open sets ran their length, then the input state took over.
  EXPECT_GE(frames - start, static_cast<int>(kRowLength));
  EXPECT_LE(frames - start, static_cast<int>(kRowLength) + 3);
}

}  // namespace
}  // namespace fetest
