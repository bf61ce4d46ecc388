#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "framework/gsTask.h"
#include "tests/ui/uiDrawHarness.h"
#include "ui/dmFade.h"

namespace {

using uitest::gDraws;
using uitest::gLog;

class Fade : public uitest::DrawHarness {
 protected:
  void SetUp() override {
    DrawHarness::SetUp();
    gsPauseLevel = -1;
  }
  void TearDown() override {
    dmFadeEnd();
    kyTaskManagerRun(kyDefaultTaskManager);  // the ended task goes back to the pool
    gsPauseLevel = -1;
    DrawHarness::TearDown();
  }
  static uint32_t shownColour() { return dmFadeRecord()->bank[dmFadeRecord()->bankIndex][0].color; }
  // The colour word after each of n frames.
  static std::vector<uint32_t> colours(int n) {
    std::vector<uint32_t> out;
    for (int i = 0; i < n; ++i) {
      gameFrame();
      out.push_back(shownColour());
    }
    return out;
  }
};

TEST_F(Fade, TheScreenFadeIsOneTaskWithItsKeyAndPriority) {
  EXPECT_EQ(dmFadeIsDone(), 1);  // no fade yet
  dmFadeStart(kDmFadeOutToBlack, 0, 30);
  GS_TASK_HEAD* head = dmFadeTask();
  ASSERT_NE(head, nullptr);
  EXPECT_STREQ(head->task->name, "IZ_FADE_SYS");
  EXPECT_EQ(head->task->priority, 4096);
  EXPECT_EQ(head->task->userA, 1u);  // group 0
  EXPECT_EQ(head->task->userB, 2u);
  EXPECT_EQ(head->pauseLevel, 0);
  EXPECT_EQ(dmFadeRecord()->key, 15u);
  EXPECT_EQ(dmFadeRecord()->priority, 0xefff);
  EXPECT_EQ(dmFadeIsDone(), 0);

  // Later starts reuse the task and keep its pause level.
  dmFadeStartEx(kDmFadeInFromBlack, kDmFadeNoPause, 0, 30);
  EXPECT_EQ(dmFadeTask(), head);
  EXPECT_EQ(head->pauseLevel, 0);

  for (int i = 0; i < 29; ++i) gameFrame();
  EXPECT_EQ(dmFadeIsDone(), 0);
  gameFrame();
  EXPECT_EQ(dmFadeIsDone(), 1);

  // The frame's DRAW task runs at 0xefff and draws the key's blended batch
  // through the sorted list: a strip over the whole 2D frame.
  for (int i = 0; i < kKyDrawListCount; ++i) renderPass();  // the newest list
  ASSERT_EQ(kyDrawTaskManager()->inUse, 0);  // ran and gone
  ASSERT_EQ(gDraws.size(), 1u);
  EXPECT_EQ(gDraws[0].mode, 1);
  EXPECT_EQ(gDraws[0].xy, (std::vector<float>{-1, 0, -1, 720, 1280, 0, 1280, 720}));
  EXPECT_EQ(gDraws[0].colour, (std::vector<uint32_t>(4, 0x00000000u)));  // faded in: transparent
  EXPECT_NE(std::find(gLog.begin(), gLog.end(), "p2 begin 1 1"), gLog.end());
  EXPECT_NE(std::find(gLog.begin(), gLog.end(), "p2 blend 770 771 32774"), gLog.end());
  // Afterwards the 2D primitive state is back at its defaults.
  const std::vector<std::string> defaults = {"p2 alphatest 0", "p2 zwrite 1", "p2 ztest 1", "p2 zfunc 515",
                                             "p2 blend 770 771 32774"};
  ASSERT_GE(gLog.size(), defaults.size());
  EXPECT_EQ(std::vector<std::string>(gLog.end() - 5, gLog.end()), defaults);
}

TEST_F(Fade, KindsFadeInAndOutInBlackAndWhiteWithRounding) {
  struct Case {
    int kind;
    std::vector<uint32_t> words;  // after each of 4 frames, then held
  };
  // Alpha 255 * t rounded half up: 63.75 -> 64, 127.5 -> 128, 191.25 -> 191.
  const Case cases[] = {
      {kDmFadeInFromBlack, {0x000000bf, 0x00000080, 0x00000040, 0x00000000, 0x00000000}},
      {kDmFadeOutToBlack, {0x00000040, 0x00000080, 0x000000bf, 0x000000ff, 0x000000ff}},
      {kDmFadeInFromWhite, {0xffffffbf, 0xffffff80, 0xffffff40, 0xffffff00, 0xffffff00}},
      {kDmFadeOutToWhite, {0xffffff40, 0xffffff80, 0xffffffbf, 0xffffffff, 0xffffffff}},
  };
  for (const Case& c : cases) {
    dmFadeStart(c.kind, 0, 4);
    EXPECT_EQ(colours(5), c.words) << "kind " << c.kind;
  }
}

TEST_F(Fade, ModeOneContinuesFromTheColourShown) {
  dmFadeStart(kDmFadeOutToBlack, 0, 10);
  colours(5);
  EXPECT_EQ(dmFadeRecord()->current[3], 127.5f);
  // Mode 1: from the half-dark colour back to transparent.
  dmFadeStart(kDmFadeInFromBlack, kDmFadeContinue, 10);
  EXPECT_EQ(colours(1)[0], 0x00000073u);  // 127.5 * 0.9 = 114.75
  // Any other mode jumps to opaque black first.
  dmFadeStart(kDmFadeOutToBlack, 0, 10);
  colours(5);
  dmFadeStart(kDmFadeInFromBlack, 0, 10);
  EXPECT_EQ(colours(1)[0], 0x000000e6u);  // 255 * 0.9 = 229.5
}

TEST_F(Fade, ALengthOfZeroOrLessRunsOneFrame) {
  for (float frames : {0.0f, -5.0f}) {
    dmFadeStart(kDmFadeOutToWhite, 0, frames);
    EXPECT_EQ(dmFadeRecord()->length, 1.0f);
    EXPECT_EQ(dmFadeIsDone(), 0);
    EXPECT_EQ(colours(1)[0], 0xffffffffu);
    EXPECT_EQ(dmFadeIsDone(), 1);
  }
  // A record of one's own, as some bosses keep.
  DM_FADE own;
  std::memset(&own, 0xcd, sizeof own);
  dmFadeInit(&own, 0x100, 40, 0, 0, 0, 0, 0, 0, 0, 0, 255, 0.0f, 0, 0);
  dmFadeStep(&own);
  EXPECT_EQ(own.bank[own.bankIndex][3].color, 0x000000ffu);
}

TEST_F(Fade, PauseLevelDecidesWhetherTheFadeRunsWhilePaused) {
  dmFadeStart(kDmFadeOutToBlack, 0, 10);
  gsPauseLevel = kGsPauseMenuLevel;
  colours(3);
  EXPECT_EQ(dmFadeRecord()->elapsed, 0.0f);
  gsPauseLevel = -1;
  colours(3);
  EXPECT_EQ(dmFadeRecord()->elapsed, 3.0f);

  dmFadeEnd();
  dmFadeStartEx(kDmFadeOutToBlack, kDmFadeNoPause, 0, 10);
  gsPauseLevel = kGsPauseMenuLevel;
  colours(3);
  EXPECT_EQ(dmFadeRecord()->elapsed, 3.0f);
}

TEST_F(Fade, AListDrawnLateShowsTheColourOfItsOwnFrame) {
  dmFadeStart(kDmFadeOutToBlack, 0, 4);
  gameFrame();
  renderPass();
  gameFrame();
  gameFrame();
  gameFrame();
  // The render thread takes frame 3's list and draws it while the game
  // thread runs frame 5, whose step writes frame 3's vertex bank again.
  renderAcquire();
  gameFrame();
  renderRun();
  ASSERT_EQ(gDraws.size(), 1u);
  EXPECT_EQ(gDraws[0].colour, (std::vector<uint32_t>(4, 0x000000bfu)));  // frame 3
  EXPECT_EQ(shownColour(), 0x000000ffu);  // what that bank holds now
}

TEST_F(Fade, ARetiredFadeEndsAndTheNextStartMakesANewTask) {
  dmFadeStart(kDmFadeOutToBlack, 0, 4);
  gameFrame();
  GS_TASK_HEAD* old = dmFadeTask();
  KY_TCB* oldTask = old->task;
  const int32_t blocks = kyHeapBlocksInUse();
  dmFadeRetire();
  EXPECT_EQ(dmFadeTask(), nullptr);
  EXPECT_EQ(dmFadeIsDone(), 1);
  gameFrame();
  EXPECT_NE(oldTask->main, kyTaskEndedMain());
  gameFrame();  // elapsed passes 1: the task ends and its record goes
  EXPECT_EQ(kyHeapBlocksInUse(), blocks - 1);
  dmFadeStart(kDmFadeInFromBlack, 0, 4);
  ASSERT_NE(dmFadeTask(), nullptr);
  EXPECT_EQ(dmFadeRecord()->start[3], 255.0f);  // a fresh record, not continued
}

}  // namespace
