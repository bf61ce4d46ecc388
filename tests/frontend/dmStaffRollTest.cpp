// The staff roll: the page layout (item heights, alphas, the text row and
// its glyph cells, the wide pictures by mode and region), and both modes run
// as their callers run them (the options page with its fade, music, START
// and end marker; the ending with placed pages, kind 7 and the reset).
#include <gtest/gtest.h>

#include <vector>

#include "framework/kyRender.h"
#include "tests/frontend/dmOptionsTestSupport.h"
#include "tests/support/writers/common/kybWriter.h"
#include "tests/support/writers/media/txbWriter.h"
#include "ui/dmFade.h"

namespace fetest {
namespace {

std::vector<DM_STAFF_QUAD> layout(const std::vector<uint8_t>& file, uint32_t line, int32_t mode, int32_t frames,
                                  int32_t region = 0) {
  DM_STAFF_LIST list;
  dmStaffListOpen(file.data(), static_cast<uint32_t>(file.size()), &list);
  std::vector<DM_STAFF_QUAD> quads;
  dmStaffPageLayout(DM_STAFF_PAGE{list, line, mode, frames, 480, 360, region},
                    [](void* user, const DM_STAFF_QUAD& q) { static_cast<std::vector<DM_STAFF_QUAD>*>(user)->push_back(q); },
                    &quads);
  return quads;
}

TEST(StaffPage, ItemHeightsAndTheFadeOfAPage) {
  const float heights[] = {26, 32, 8, 24, 64, 128, 272, 128, 32, 0};
  for (uint32_t k = 0; k < 10; ++k) EXPECT_FLOAT_EQ(dmStaffItemHeight(k), heights[k]) << k;
  EXPECT_FLOAT_EQ(dmStaffItemHeight(10), 0);
  // A 300-frame page: rising, opaque from 20 to 280, falling.
  EXPECT_EQ(dmStaffAlpha(0, 300, 20), 0);
  EXPECT_EQ(dmStaffAlpha(10, 300, 20), 63);  // (10/20)^2 * 255
  EXPECT_EQ(dmStaffAlpha(19, 300, 20), 230);
  for (int f : {20, 150, 279, 280}) EXPECT_EQ(dmStaffAlpha(f, 300, 20), 255) << f;
  EXPECT_EQ(dmStaffAlpha(290, 300, 20), 191);  // 255 - (10/20)^2 * 255
  EXPECT_EQ(dmStaffAlpha(300, 300, 20), 0);
  EXPECT_EQ(dmStaffAlpha(400, 300, 20), 0);
  // The wide pictures over 32 frames.
  EXPECT_EQ(dmStaffAlpha(16, 300, 32), 63);
  EXPECT_EQ(dmStaffAlpha(32, 300, 32), 255);
}

TEST(StaffPage, TextRowsAreCentredGlyphByGlyph) {
  EXPECT_FLOAT_EQ(dmStaffTextWidth("ABC"), 60.0f);  // 21 + 18 + 21
  EXPECT_FLOAT_EQ(dmStaffTextStart("ABC", 480.0f), 460.5f);
  // Characters without a glyph are skipped; a space advances.
  EXPECT_EQ(dmStaffGlyph('~'), -1);
  EXPECT_EQ(dmStaffAdvance('~'), -1);
  EXPECT_EQ(dmStaffAdvance(' '), 16);
  EXPECT_EQ(dmStaffAdvance('7'), 19);
  EXPECT_EQ(dmStaffGlyph('z'), 51);
  EXPECT_EQ(dmStaffGlyph('\x03'), 82);

  // One line: a cyan row of "ABC" over a gap; the block is centred on (480, 360).
  const std::vector<uint8_t> file = ysdWrite({.lines = {{.word = 300, .items = {{0, "ABC"}, {2}}}}});
  const std::vector<DM_STAFF_QUAD> quads = layout(file, 0, 1, 10);
  ASSERT_EQ(quads.size(), 3u);
  const float rowCentre = 360.0f - 17.0f + 13.0f;  // block of 34, first item 26 high
  EXPECT_FLOAT_EQ(quads[0].x + 16.0f, 460.5f);
  EXPECT_FLOAT_EQ(quads[0].y + 16.0f, rowCentre);
  EXPECT_FLOAT_EQ(quads[1].x + 16.0f, 460.5f + 19.5f);  // (21 + 18) / 2 on
  EXPECT_FLOAT_EQ(quads[0].w, 32.0f);
  EXPECT_EQ(quads[0].color, 0x00FFFF00u | 63u);  // cyan at the page's alpha
  // Glyph cells: B is glyph 1, column 1 of row 0.
  EXPECT_FLOAT_EQ(quads[1].u, 0.0625f);
  EXPECT_FLOAT_EQ(quads[1].v, 0.0f);
  EXPECT_FLOAT_EQ(quads[1].uw, 0.0625f);
  EXPECT_FLOAT_EQ(quads[1].vh, 0.17f);
  // '0' is glyph 52: column 4, row 3.
  const std::vector<DM_STAFF_QUAD> digit = layout(ysdWrite({.lines = {{.word = 9, .items = {{1, "0"}}}}}), 0, 1, 100);
  ASSERT_EQ(digit.size(), 1u);
  EXPECT_FLOAT_EQ(digit[0].u, 0.25f);
  EXPECT_FLOAT_EQ(digit[0].v, 0.5f);
}

TEST(StaffPage, PicturesByKindModeAndRegion) {
  const std::vector<uint8_t> file = ysdWrite({.lines = {{.word = 300, .items = {{4}, {5}, {6}, {7}}}}});
  struct Case {
    int32_t mode, region, wide;
  };
  for (const Case c : {Case{1, 0, 4}, Case{1, 1, 5}, Case{0, 0, 2}, Case{0, 3, 3}}) {
    const std::vector<DM_STAFF_QUAD> q = layout(file, 0, c.mode, 16, c.region);
    ASSERT_EQ(q.size(), 4u);
    EXPECT_EQ(q[0].picture, 1);
    EXPECT_FLOAT_EQ(q[0].w, 256);
    EXPECT_FLOAT_EQ(q[0].h, 64);
    EXPECT_FLOAT_EQ(q[0].vh, 0.5f);  // the top half
    EXPECT_EQ(q[1].picture, 6);
    EXPECT_EQ(q[2].picture, c.wide);
    EXPECT_FLOAT_EQ(q[2].w, 512);
    EXPECT_FLOAT_EQ(q[2].h, 272);
    EXPECT_EQ(q[2].color & 0xFF, 63u);   // 16 of 32 frames
    EXPECT_EQ(q[1].color & 0xFF, 163u);  // 16 of 20 frames
    EXPECT_EQ(q[3].picture, 7);
    // Stacked top to bottom around the centre: 64 + 128 + 272 + 128 = 592.
    EXPECT_FLOAT_EQ(q[0].y, 360.0f - 296.0f);
    EXPECT_FLOAT_EQ(q[3].y + 128.0f, 360.0f + 296.0f);
  }
}

TEST(StaffPage, AnUnterminatedTextDrawsNothing) {
  const std::vector<uint8_t> file =
      ysdWrite({.lines = {{.word = 300, .items = {{1, "AB"}, {1, "CD"}}}}, .lastTextUnterminated = true});
  const std::vector<DM_STAFF_QUAD> q = layout(file, 0, 1, 100);
  EXPECT_EQ(q.size(), 2u);  // "AB" only
  const std::vector<uint8_t> outside = ysdWrite({.lines = {{.word = 300, .items = {{1, "", 100000}}}}});
  EXPECT_TRUE(layout(outside, 0, 1, 100).empty());
}

// --- the roll ----------------------------------------------------------------------------------

int gMenuReleases = 0, gMenuReleaseSteps = 0, gMainMenuKindLoaded = 0;

class StaffRoll : public OptionsFrame {
 protected:
  void SetUp() override {
    OptionsFrame::SetUp();
    // A texture archive: its bundle a member of the archive itself.
    writeFile(kDmStaffTextureArchive, kybWrite({.members = {{.name = "STAFFROLL.TXB", .data = txbWrite({})}}}));
    gMenuReleases = gMenuReleaseSteps = gMainMenuKindLoaded = 0;
  }
  void TearDown() override {
    dmFadeEnd();
    OptionsFrame::TearDown();
  }
  // A kind 7 that loads at once and takes three release steps.
  static void fakeMenuKind() {
    dmPreloadSetDescribe(kDmKindMainMenu, [](DM_PRELOAD_KIND* k) {
      k->create = [] { gMainMenuKindLoaded = 1; };
      k->isReady = [] { return gMainMenuKindLoaded; };
      k->release = [] {
        ++gMenuReleaseSteps;
        if (gMenuReleaseSteps >= 3) gMainMenuKindLoaded = 0, ++gMenuReleases;
      };
      k->isReleased = [] { return gMainMenuKindLoaded ? 0 : 1; };
    });
  }
  bool filesLoaded() {
    return frameUntil([] {
      dmStaffFilesCreate();
      return dmStaffFilesReady() == 1;
    });
  }
};

TEST_F(StaffRoll, TheOptionsPageFadesInPlaysItsPagesAndGoesBackToTheMenuMusic) {
  writeFile(kDmStaffListFile, ysdWrite({.lines = {{.word = 30, .items = {{1, "ABC"}}}, {.word = 500, .items = {{9}}},
                                                   {.word = 25, .items = {{2}, {9}}}}}));
  ASSERT_TRUE(soundReady());
  ASSERT_TRUE(filesLoaded());
  dmStaffRollMenuCreate();
  EXPECT_EQ(dmStaffRollMenuGone(), 0);
  frame();
  ASSERT_EQ(dmStaffRollStage(), kDmStaffStageFadeIn);
  const int fadeStart = frames;
  ASSERT_TRUE(frameUntil([] { return dmStaffRollStage() == kDmStaffStagePage; }));
  EXPECT_GE(frames - fadeStart, kDmStaffFadeFrames);
  EXPECT_EQ(started(kDmStaffMenuMusic), 1);
  EXPECT_EQ(dmTitleMusicFlag, 1u);
  // Page 0 centred, over a black clear; its three glyphs drawn by the
  // render pass from the roll's font.
  uitest::gDraws.clear();
  frame();
  int glyphs = 0;
  for (const uitest::PrimDraw& d : uitest::gDraws)
    glyphs += d.is3D && d.texList == dmStaffFilesTextures()->holder.list.texList && d.texIndex == kDmStaffFontPicture;
  EXPECT_EQ(glyphs, 3);
  DM_STAFF_PAGE page;
  ASSERT_EQ(dmStaffRollDrawn(&page), 1);
  EXPECT_EQ(page.line, 0u);
  EXPECT_FLOAT_EQ(page.x, 480.0f);
  EXPECT_FLOAT_EQ(page.y, 360.0f);
  const KY_COLOR_BYTES clear = kyRenderClearColor();
  EXPECT_EQ(clear.a, 0xff);
  EXPECT_EQ(clear.r | clear.g | clear.b, 0);
  // Page 1 starts with the end marker: over at once. Page 2's marker is not first.
  ASSERT_TRUE(frameUntil([] { return dmStaffRollPageNo() == 2; }, 40));
  const int page2 = frames;
  ASSERT_TRUE(frameUntil([] { return dmStaffRollStage() == kDmStaffStageEnd1; }, 60));
  EXPECT_GE(frames - page2, 24);
  ASSERT_TRUE(frameUntil([] { return dmStaffRollMenuGone() == 1; }, 100));
  EXPECT_EQ(started(kDmStaffBackMusic), 1);
}

TEST_F(StaffRoll, StartOfEitherPlayerSkipsToTheEnd) {
  writeFile(kDmStaffListFile, ysdWrite({.lines = {{.word = 1000, .items = {{1, "A"}}}, {.word = 1000}}}));
  gsSubPadIndex = 1;
  ASSERT_TRUE(filesLoaded());
  dmStaffRollMenuCreate();
  ASSERT_TRUE(frameUntil([] { return dmStaffRollStage() == kDmStaffStagePage; }));
  press(1, 0x10);
  frame();
  releaseAll();
  EXPECT_EQ(dmStaffRollStage(), kDmStaffStageEnd1);
  ASSERT_TRUE(frameUntil([] { return dmStaffRollMenuGone() == 1; }, 100));
  // The title sound was not ready when the roll was made: no menu music.
  EXPECT_EQ(started(kDmStaffBackMusic), 0);
  gsSubPadIndex = -1;
}

TEST_F(StaffRoll, TheEndingPlacesItsPagesAndReleasesKindSevenBeforeItEnds) {
  fakeMenuKind();
  writeFile(kDmStaffListFile,
            ysdWrite({.lines = {{.word = 5, .position = (300u << 16) | 200u, .items = {{9}, {1, "A"}}},
                                {.word = 5000, .position = (100u << 16) | 50u}}}));
  ASSERT_TRUE(soundReady());
  ASSERT_TRUE(filesLoaded());
  dmStaffRollPreload();
  ASSERT_TRUE(frameUntil([] { return dmStaffRollIsLoaded() == 1; }));
  dmStaffRollCreate();
  ASSERT_TRUE(frameUntil([] { return dmStaffRollStage() == kDmStaffStagePage; }));
  EXPECT_EQ(started(kDmStaffEndingMusic), 1);
  // The end marker does not end a page of the ending.
  frame();
  DM_STAFF_PAGE page;
  ASSERT_EQ(dmStaffRollDrawn(&page), 1);
  EXPECT_EQ(page.mode, 0);
  EXPECT_FLOAT_EQ(page.x, 300.0f);
  EXPECT_FLOAT_EQ(page.y, 200.0f);
  ASSERT_TRUE(frameUntil([] { return dmStaffRollPageNo() == 1; }, 10));
  frame();
  ASSERT_EQ(dmStaffRollDrawn(&page), 1);
  EXPECT_FLOAT_EQ(page.x, 100.0f);
  // The script cuts it short: the end stage releases kind 7 and the roll
  // ends only once it is released.
  dmStaffRollResetStage();
  EXPECT_EQ(dmStaffRollStage(), kDmStaffStageEnd0);
  EXPECT_EQ(dmTitleMusicFlag, 0u);
  frame();
  EXPECT_EQ(dmStaffRollMenuGone(), 0);
  ASSERT_TRUE(frameUntil([] { return dmStaffRollMenuGone() == 1; }, 20));
  EXPECT_EQ(gMenuReleases, 1);
  EXPECT_EQ(gMenuReleaseSteps, 3);
}

TEST_F(StaffRoll, AFileThatIsNoStaffListHasNoPages) {
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
  };
  const std::vector<Case> cases = {
      {"not YSD", ysdWrite({.lines = {{.word = 100}}, .tag = "KYA"})},
      {"lines past the end", ysdWrite({.lines = {{.word = 100}}, .count = 50})},
      {"items past the end", ysdWrite({.lines = {{.word = 100, .itemCount = 1000, .itemOffset = 40}}})},
      {"item offset past the end", ysdWrite({.lines = {{.word = 100, .itemCount = 1, .itemOffset = 0xFFFFFFF0u}}})},
  };
  for (const Case& c : cases) {
    DM_STAFF_LIST list;
    EXPECT_EQ(dmStaffListOpen(c.file.data(), uint32_t(c.file.size()), &list), 0) << c.what;
    EXPECT_EQ(list.lineCount, 0u) << c.what;
  }
  writeFile(kDmStaffListFile, cases[2].file);
  ASSERT_TRUE(filesLoaded());
  EXPECT_EQ(dmStaffFilesList().lineCount, 0u);
  dmStaffRollCreate();
  frame();
  EXPECT_EQ(dmStaffRollStage(), kDmStaffStageEnd0);
  ASSERT_TRUE(frameUntil([] { return dmStaffRollMenuGone() == 1; }, 5));
}

TEST_F(StaffRoll, ItsFilesWaitForTheRollsEndBeforeTheyGo) {
  writeFile(kDmStaffListFile, ysdWrite({.lines = {{.word = 1000, .items = {{1, "A"}}}}}));
  ASSERT_TRUE(filesLoaded());
  dmStaffRollCreate();
  ASSERT_TRUE(frameUntil([] { return dmStaffRollStage() == kDmStaffStagePage; }));
  dmStaffFilesRelease();
  EXPECT_EQ(dmStaffRollStage(), kDmStaffStageEnd0);
  EXPECT_EQ(dmStaffFilesGone(), 0);
  ASSERT_TRUE(frameUntil([] {
    dmStaffFilesRelease();
    return dmStaffFilesGone() == 1;
  }));
  EXPECT_EQ(dmStaffRollMenuGone(), 1);
}

TEST_F(StaffRoll, MissingFilesCountAsLoaded) {
  ASSERT_TRUE(filesLoaded());
  writeFile(kDmStaffListFile, ysdWrite({.lines = {{.word = 10}}}));
  ASSERT_TRUE(frameUntil([] {
    dmStaffFilesRelease();
    return dmStaffFilesGone() == 1;
  }));
  std::filesystem::remove(cwd.path() + "/" + kDmStaffTextureArchive);
  ASSERT_TRUE(filesLoaded());
  EXPECT_EQ(dmStaffFilesList().lineCount, 1u);
}

}  // namespace
}  // namespace fetest
