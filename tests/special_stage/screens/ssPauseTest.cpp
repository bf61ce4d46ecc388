// The special stage's pause on its own (no game loop): the capture before the
// menu, each menu item's way out (fades, results, help and options, rankings,
// reopening), the loop's close request, and a fade cut by the restart.

#include <gtest/gtest.h>

#include "game/manager/base/gmGameHooks.h"
#include "game/manager/screens/gmPauseMenu.h"
#include "game/manager/screens/gmPauseMenuObj.h"
#include "game/manager/effects/gmSnap.h"
#include "framework/kyRenderTarget.h"
#include "special_stage/draw/ssGfxPasses.h"
#include "special_stage/online/ssHooks.h"
#include "special_stage/screens/ssPause.h"
#include "special_stage/draw/ssSpeedEffect.h"
#include "tests/special_stage/ssTestFixture.h"
#include "ui/dmFade.h"
#include "ui/dmPreload.h"
#include "ui/dmScreenCapture.h"

namespace {

// What the front end and the rankings would do, scripted.
struct Screens {
  int helpOpens = 0;
  int helpForceCloses = 0;
  int helpChain = 0;  // 1 while the visit's chain runs
  int helpCanOpen = 1;
  int rankStarts = 0;
  int32_t rankMode = -1;
  int rankBusy = 0;
  int rankQuits = 0;
  int32_t drawing = -1;  // the loop's drawing as the pause last switched it
};
Screens gScreens;

void drawSwitch(int32_t on) {
  gScreens.drawing = on;
}

class SsPause : public sstest::SsFrame {
 protected:
  void SetUp() override {
    SsFrame::SetUp();
    gScreens = Screens{};
    gmStageNo = 18;
    gmPauseMenuObjChoice = kGmPauseContinue;
    GM_GAME_HOOKS game{};
    game.helpOptOpen = [] {
      ++gScreens.helpOpens;
      gScreens.helpChain = 1;
    };
    game.helpOptProgramNew = [] { ++gScreens.helpForceCloses; };
    game.rankMenuStart = [](int32_t mode) {
      ++gScreens.rankStarts;
      gScreens.rankMode = mode;
      gScreens.rankBusy = 1;
    };
    game.rankMenuIsBusy = [] { return gScreens.rankBusy; };
    game.rankMenuQuit = [] { ++gScreens.rankQuits; };
    gmGameHooksSet(game);
    SS_HOOKS ss{};
    ss.helpOptChain = []() -> const void* { return gScreens.helpChain ? &gScreens : nullptr; };
    ss.helpOptCanOpen = [] { return gScreens.helpCanOpen; };
    ssHooksSet(ss);
  }

  static bool inStep(void (ss::CPause::*step)()) {
    return ssPauseInst && ssPauseInst->CurrentStep() == gm::CStepTask::StepOf(step);
  }
  // Makes the pause and runs it to its menu.
  void open() {
    ssPauseCreate(drawSwitch);
    ASSERT_NE(ssPauseInst, nullptr);
    EXPECT_TRUE(gmPauseMenuObjGet()->IsOpen());  // opened by the constructor
    ASSERT_TRUE(frameUntil([] { return inStep(&ss::CPause::StepMenu); }));
    EXPECT_EQ(gScreens.drawing, 0);  // the captured picture stands in
  }
  // The menu closed as if the item had been chosen.
  static void choose(int32_t choice) {
    gmPauseMenuObjChoice = choice;
    gmPauseMenuObjGet()->RequestClose();
  }
  bool gone() {
    return frameUntil([] { return ssPauseInst == nullptr; });
  }
};

TEST_F(SsPause, EachItemLeavesItsResultThroughItsFade) {
  struct Case {
    int32_t choice;
    int32_t result;
    int fadeKind;  // -1: none
  };
  const Case cases[] = {
      {kGmPauseContinue, kSsPauseResume, -1},
      {kGmPauseRetry, kSsPauseRestart, kSsPauseRestartFade},
      {kGmPauseEndA, kSsPauseQuit, kSsPauseQuitFade},
      {kGmPauseEndB, kSsPauseQuit, kSsPauseQuitFade},
      {7, kSsPauseResume, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.choice);
    ssPauseResult = -1;
    dmFadeEnd();
    ASSERT_NO_FATAL_FAILURE(open());
    choose(c.choice);
    if (c.fadeKind >= 0) {
      ASSERT_TRUE(frameUntil([] { return !inStep(&ss::CPause::StepMenu); }));
      frame();  // the fade starts with the step's first run
      const DM_FADE* fade = dmFadeRecord();
      ASSERT_NE(fade, nullptr);
      EXPECT_FLOAT_EQ(fade->length, kSsPauseFadeFrames);
      const float end = c.fadeKind == kSsPauseRestartFade ? 255.0f : 0.0f;  // white or black
      EXPECT_FLOAT_EQ(fade->end[0], end);
      EXPECT_FLOAT_EQ(fade->end[3], 255.0f);
      // The result waits for the fade.
      for (int f = 0; f < 25; ++f) frame();
      EXPECT_EQ(ssPauseResult, -1);
    }
    ASSERT_TRUE(gone());
    EXPECT_EQ(ssPauseResult, c.result);
    EXPECT_EQ(gScreens.drawing, 1);
    EXPECT_EQ(dmScreenCaptureGet()->flags & kDmCaptureSetUp, 0u);
  }
}

TEST_F(SsPause, ARestartCutsAFadeThatIsStillRunning) {
  dmFadeStart(kDmFadeOutToBlack, 0, 1000.0f);
  frame();
  ASSERT_FALSE(dmFadeIsDone());
  ASSERT_NO_FATAL_FAILURE(open());
  choose(kGmPauseRetry);
  ASSERT_TRUE(frameUntil([] { return inStep(&ss::CPause::StepRestart); }));
  frame();
  EXPECT_FLOAT_EQ(dmFadeRecord()->length, kSsPauseFadeFrames);
  EXPECT_FLOAT_EQ(dmFadeRecord()->end[1], 255.0f);
  ASSERT_TRUE(frameUntil([] { return ssPauseInst == nullptr; }, 60));
  EXPECT_EQ(ssPauseResult, kSsPauseRestart);
}

TEST_F(SsPause, TheLoopsCloseRequestClosesTheMenuWithResultZero) {
  ASSERT_NO_FATAL_FAILURE(open());
  gmPauseMenuObjChoice = kGmPauseRetry;  // whatever the menu holds
  ssPauseRequestClose();
  ASSERT_TRUE(gone());
  EXPECT_EQ(ssPauseResult, kSsPauseResume);
  EXPECT_FALSE(gmPauseMenuObjGet()->IsOpen());
}

TEST_F(SsPause, HelpRankingsAndTheIdleItemReopenTheMenu) {
  ASSERT_NO_FATAL_FAILURE(open());
  // Help and options: open until its chain ends, then the preloader lets go.
  choose(kGmPauseHelp);
  ASSERT_TRUE(frameUntil([] { return inStep(&ss::CPause::StepHelp); }));
  for (int f = 0; f < 5; ++f) frame();
  EXPECT_EQ(gScreens.helpOpens, 1);
  EXPECT_TRUE(inStep(&ss::CPause::StepHelp));
  gScreens.helpChain = 0;
  ASSERT_TRUE(frameUntil([] { return inStep(&ss::CPause::StepMenu); }));
  EXPECT_TRUE(gmPauseMenuObjGet()->IsOpen());
  EXPECT_EQ(dmPreloaderFind(), nullptr);
  // Rankings in mode 1, waited for while busy.
  choose(kGmPauseRanking);
  ASSERT_TRUE(frameUntil([] { return inStep(&ss::CPause::StepRanking); }));
  for (int f = 0; f < 5; ++f) frame();
  EXPECT_EQ(gScreens.rankStarts, 1);
  EXPECT_EQ(gScreens.rankMode, 1);
  EXPECT_TRUE(inStep(&ss::CPause::StepRanking));
  gScreens.rankBusy = 0;
  ASSERT_TRUE(frameUntil([] { return inStep(&ss::CPause::StepMenu); }));
  EXPECT_TRUE(gmPauseMenuObjGet()->IsOpen());
  // Item 3 only reopens.
  choose(3);
  ASSERT_TRUE(frameUntil([] { return !gmPauseMenuObjGet()->IsOpen(); }));
  ASSERT_TRUE(frameUntil([] { return gmPauseMenuObjGet()->IsOpen(); }, 5));
  EXPECT_NE(ssPauseInst, nullptr);
  choose(kGmPauseContinue);
  ASSERT_TRUE(gone());
  EXPECT_EQ(ssPauseResult, kSsPauseResume);
}

TEST_F(SsPause, ACloseRequestDuringHelpOrRankingsEndsThem) {
  ASSERT_NO_FATAL_FAILURE(open());
  choose(kGmPauseHelp);
  ASSERT_TRUE(frameUntil([] { return inStep(&ss::CPause::StepHelp); }));
  frame();
  gScreens.helpCanOpen = 0;
  ssPauseRequestClose();
  frame();
  EXPECT_EQ(gScreens.helpForceCloses, 1);
  for (int f = 0; f < 5; ++f) frame();
  EXPECT_TRUE(inStep(&ss::CPause::StepHelp));  // until help and options can open again
  gScreens.helpCanOpen = 1;
  gScreens.helpChain = 0;
  ASSERT_TRUE(gone());
  EXPECT_EQ(ssPauseResult, kSsPauseResume);

  ASSERT_NO_FATAL_FAILURE(open());
  choose(kGmPauseRanking);
  ASSERT_TRUE(frameUntil([] { return inStep(&ss::CPause::StepRanking); }));
  frame();
  ssPauseRequestClose();
  frame();
  EXPECT_GE(gScreens.rankQuits, 1);
  gScreens.rankBusy = 0;
  ASSERT_TRUE(gone());
  EXPECT_EQ(ssPauseResult, kSsPauseResume);
}

TEST_F(SsPause, WithoutASnapshotTargetNoSnapshotStarts) {
  ASSERT_NO_FATAL_FAILURE(open());
  EXPECT_EQ(ssSnapCapRequested(), 0);
  EXPECT_EQ(ssSnapCapBusy(), 0);
  EXPECT_NE(dmScreenCaptureGet()->flags & kDmCaptureActive, 0u);  // the captured image is shown
  choose(kGmPauseContinue);
  ASSERT_TRUE(gone());
}

TEST_F(SsPause, TheCapturedPictureGoesToTheSnapshotOnlyWhenNoneRuns) {
  ssGfxPassesFill();
  GM_SNAP_TARGET* t = gmSnapTargetInit();
  ASSERT_NE(t, nullptr);
  ssGfxPasses().snapLoad(t);
  // One runs already: the pause leaves it and waits for it to end.
  KY_RENDER_TARGET other{};
  ASSERT_EQ(ssSnapCapStart(&other), 1);
  ssPauseCreate(drawSwitch);
  ASSERT_TRUE(frameUntil([] { return ssPauseInst->SubStep() == 2; }));
  for (int f = 0; f < 3; ++f) frame();
  EXPECT_EQ(t->destination, &other);
  EXPECT_TRUE(inStep(&ss::CPause::StepCapture));
  ssGfxPasses().snapRelease(t);
  ASSERT_TRUE(frameUntil([] { return inStep(&ss::CPause::StepMenu); }));
  choose(kGmPauseContinue);
  ASSERT_TRUE(gone());
  // None runs: the pause starts one from its captured texture.
  ssGfxPasses().snapLoad(t);
  ssPauseCreate(drawSwitch);
  ASSERT_TRUE(frameUntil([] { return ssSnapCapBusy() != 0; }));
  EXPECT_EQ(t->destination, ssCaptureTexture(dmScreenCaptureGet()));
  EXPECT_NE(t->destination, nullptr);
  ssGfxPasses().snapRelease(t);
  ASSERT_TRUE(frameUntil([] { return inStep(&ss::CPause::StepMenu); }));
  choose(kGmPauseContinue);
  ASSERT_TRUE(gone());
  kyTaskManagerRun(kyDefaultTaskManager);
  gmSnapTargetDestroy();
}

}  // namespace
