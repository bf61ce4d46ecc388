// The boot notices and logos before the title (warning, rating logo, product
// logo, the notice chosen by the language, the first boot notice) and the
// maker logo, as the sequencer enters them, on the front end's
// preload kinds: their timings as a table, the product logo's cut hold, the
// rating logo's archive by language, the players' reset, the maker logo's
// cue and its region archive, and screens whose archive is missing.
#include <gtest/gtest.h>

#include "frontend/boot/dmLogoScreen.h"
#include "frontend/boot/dmMakerLogo.h"
#include "frontend/dmFrontScenes.h"
#include "shell/gsMain.h"
#include "tests/frontend/dmFrontTestSupport.h"

namespace fetest {
namespace {

constexpr uint16_t kLogoStartButton = 0x0010;
constexpr uint32_t kLogoLength = 20;

class LogoScreens : public FrontFrame {
 protected:
  void SetUp() override {
    FrontFrame::SetUp();
    DM_KIT_HOOKS hooks{};
    dmFrontKitHooksFill(&hooks);
    hooks.invitePending = [] { return 0; };
    dmKitSetHooks(hooks);
  }
  void TearDown() override {
    if (dmPreloadIface* p = dmPreloaderGet()) p->ReleaseAll();
    frameUntil([] { return dmPreloaderFind() == nullptr; });
    FrontFrame::TearDown();
  }
  // Enters a scene as the sequencer does.
  void enter(int scene, void (*create)(void*)) {
    gsSeqState.current = &gsSeqTable[scene];
    gsSeqState.currentNo = static_cast<int16_t>(scene);
    gsSeqState.armed = 0;
    gsSeqState.pendingNo = -1;
    create(nullptr);
  }
  // Frames until the scene armed the switch; -1 past the limit.
  int framesToSwitch(int limit = 1200) {
    for (int n = 0; n < limit; ++n) {
      if (gsSeqState.armed) return n;
      frame();
    }
    return -1;
  }
};

struct LogoRow {
  int scene;
  void (*create)(void*);
  int kind;
  int next;
  int frames;  // fade in + hold + fade out
  bool pictured = true;  // the first boot notice has no archive
};

// Each screen, installed in its sequence entry, runs its fades and hold and
// ends with exit code 0 into its successor; the picture of its kind is
// loaded by its own set; both players start reset.
TEST_F(LogoScreens, RunTheirTimingsIntoTheirSuccessor) {
  writeFile(kDmWarningArchive, clipArchiveWrite({.objects = 1, .length = kLogoLength}));
  writeFile(dmRatingArchive(1), clipArchiveWrite({.objects = 2, .length = kLogoLength}));
  writeFile(kDmProductArchive, clipArchiveWrite({.objects = 2, .length = kLogoLength}));
  const LogoRow rows[] = {
      {19, dmWarningScreen, kDmKindLegal, 2, 30 + 240 + 30},
      {10, dmRatingLogo, kDmKindBootNotice2, 2, 60 + 240 + 60},
      {9, dmProductLogo, kDmKindProductLogo, 3, 60 + 120 + 60},
      {11, dmLanguageNotice, kDmKindBootNotice2, 2, 60 + 240 + 60},
      {12, dmBootNotice, kDmKindBootNotice, 10, 60 + 240 + 60, false},
  };
  dmFrontScenesInstall();
  for (const LogoRow& row : rows) {
    SCOPED_TRACE(row.scene);
    EXPECT_EQ(gsSeqTable[row.scene].create, row.create);
    gsMainPadIndex = 2;
    gsSubPadIndex = 1;
    enter(row.scene, row.create);
    EXPECT_EQ(gsMainPadIndex, -1);
    EXPECT_EQ(gsSubPadIndex, -1);
    ASSERT_TRUE(dmLogoScreenRunning(row.scene));
    bool shown = false;
    int n = 0;
    for (; n < 1200 && !gsSeqState.armed; ++n) {
      frame();
      dmPicture* p = dmLogoPicture(row.kind);
      if (p && p->IsReady() && p->Enable(0) == 1) shown = true;
    }
    EXPECT_EQ(shown, row.pictured);
    // The preload takes a few frames; the fades and the hold take theirs.
    EXPECT_GE(n, row.frames);
    EXPECT_LE(n, row.frames + 10);
    EXPECT_EQ(gsSeqState.lastExit, 0);
    EXPECT_EQ(gsSeqState.pendingNo, row.next);
    EXPECT_FALSE(dmLogoScreenRunning(row.scene));
    if (!row.pictured) {
      EXPECT_EQ(dmLogoPicture(row.kind), nullptr);
      continue;
    }
    // The picture stays with the preloader until a later set releases it.
    ASSERT_NE(dmLogoPicture(row.kind), nullptr);
    EXPECT_EQ(dmLogoPicture(row.kind)->Enable(0), 0);
  }
}

// Confirm or Start cuts the product logo's hold only from its 30th frame,
// and the fade-out then takes 10 frames; nothing cuts the other screens.
TEST_F(LogoScreens, TheProductLogoIsCutOnlyFromItsThirtiethFrame) {
  struct Case {
    const char* name;
    int pressFrom, pressTo;  // frames of the scene with Start pressed
    int frames;
    int skipped;
  };
  // The preload settles in its first frames; the fade-in takes 60.
  const Case cases[] = {
      {"never", -1, -1, 60 + 120 + 60, 0},
      {"during the first 30 frames of the hold only", 62, 85, 60 + 120 + 60, 0},
      {"held throughout", 0, 10000, 60 + 30 + 10, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    enter(9, dmProductLogo);
    int n = 0;
    for (; n < 1000 && !gsSeqState.armed; ++n) {
      if (n >= c.pressFrom && n <= c.pressTo) press(1, kLogoStartButton);
      frame();
      releaseAll();
    }
    EXPECT_GE(n, c.frames);
    EXPECT_LE(n, c.frames + 6);
    EXPECT_EQ(dmProductLogoSkipped(), c.skipped);
    EXPECT_EQ(gsSeqState.pendingNo, 3);
  }
  // The warning's hold is not cut.
  enter(19, dmWarningScreen);
  int n = 0;
  for (; n < 1000 && !gsSeqState.armed; ++n) {
    press(0, kLogoStartButton);
    frame();
    releaseAll();
  }
  EXPECT_GE(n, 300);
}

TEST_F(LogoScreens, TheRatingLogoUsesTheAmericanArchiveButForFrenchAndSpanish) {
  const char* us = "DEMO/LOGO/D_LOGO_ESRB_US.KYB";
  const char* expected[] = {us, us, "DEMO/LOGO/D_LOGO_ESRB_FR.KYB", us, us, "DEMO/LOGO/D_LOGO_ESRB_SP.KYB", us};
  for (int language = 0; language <= 6; ++language) EXPECT_STREQ(dmRatingArchive(language), expected[language]);
  EXPECT_STREQ(dmMakerLogoArchive(0), "DEMO/LOGO/D_LOGO_TAVO_JP.KYB");
  EXPECT_STREQ(dmMakerLogoArchive(1), "DEMO/LOGO/D_LOGO_TAVO_US_EU.KYB");
  EXPECT_STREQ(dmMakerLogoArchive(2), "DEMO/LOGO/D_LOGO_TAVO_US_EU.KYB");
}

// Without its archive a screen still runs its timings: the picture gives up
// once, with one line naming the file.
TEST_F(LogoScreens, AMissingArchiveIsSettledAndTheScreenRunsWithoutIt) {
  enter(19, dmWarningScreen);
  const int n = framesToSwitch();
  EXPECT_GE(n, 300);
  EXPECT_LE(n, 308);
  EXPECT_EQ(gsSeqState.pendingNo, 2);
  const std::string out = plDebugCaptureEnd();
  plDebugCaptureBegin();
  EXPECT_NE(out.find("D_WARN_COPYRIGHT.KYB"), std::string::npos) << out;
}

// The maker logo: 225 frames of its run, the cue once at frame 33, a
// 60-frame fade to white, exit 0 into the product logo; no press skips it.
TEST_F(LogoScreens, TheMakerLogoRunsItsFramesAndPlaysItsCueOnce) {
  writeSounds();
  plAudioScriptCue(kDmMakerLogoCue, {kPlPlayerPlaying});
  writeFile(dmMakerLogoArchive(gsRegion), clipArchiveWrite({.objects = kDmMakerLogoClips, .length = kLogoLength}));
  enter(2, dmMakerLogo);
  int cueAt = -1, n = 0;
  for (; n < 1000 && !gsSeqState.armed; ++n) {
    press(0, kLogoStartButton | gsButtonDecide);
    frame();
    releaseAll();
    if (cueAt < 0 && started(kDmMakerLogoCue) > 0) cueAt = dmMakerLogoCounter();
  }
  EXPECT_EQ(cueAt, kDmMakerLogoCueFrame);
  EXPECT_EQ(started(kDmMakerLogoCue), 1);
  EXPECT_GE(n, 225 + 60);
  EXPECT_LE(n, 225 + 60 + 8);
  EXPECT_EQ(gsSeqState.pendingNo, 9);
  ASSERT_NE(dmMakerLogoPicture(), nullptr);
  EXPECT_TRUE(dmMakerLogoPicture()->IsReady());
  // The product logo's set releases it.
  enter(9, dmProductLogo);
  EXPECT_TRUE(frameUntil([] { return dmMakerLogoPicture() == nullptr; }, 100));
  EXPECT_GT(framesToSwitch(), 0);
}

}  // namespace
}  // namespace fetest
