// A stage played through from the boot, as a player does it with a pad:
// Start on the title, the main menu's start row, the opening cut-scene,
// stage 0 run to its goal panel, the act-clear results' next-stage prompt
// answered, and the next stage's scene into stage 1.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "shell/gsSaveData.h"
#include "tests/app/gsGameRunFixture.h"
#include "tests/app/gsPlayFixture.h"
#include "tests/support/writers/system/userConfigWriter.h"

namespace {

TEST(PlayStage, FromTheBootThroughStageZeroToTheNextStage) {
  ScopedTempCwd cwd;
  playWriteTitle(cwd.path());
  playWriteStage(cwd.path(), 0, StageCourseDesc{});
  playWriteStage(cwd.path(), 1, StageCourseDesc{});
  playWriteResultScreen(cwd.path());
  // Right is held from the stage's start to its goal; Y answers the
  // results' "next stage" prompt once the goal is reached.
  GameOutput r = runScript(cwd.path(),
                           std::string(kPlayScriptIntoStageZero) +
                               "stage\n0+ 0 right\n"
                               "on goal reached\n0+ 0 y pulse\n"
                               "scene 14\n"
                               "stage\n0 quit\n",
                           "");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  expectCleanClose(r.output);
  EXPECT_EQ(traceEvents(r.output),
            traceThen(kPlayTraceIntoStageZero,
                      {"goal reached on stage 0", "stage 0 end (exit code 7)",
                       "scene 14 dmNextStageScene (from 6, exit code 7)", "scene 6 gmGameStart (from 14, exit code 0)",
                       "stage 1 start", "stage 1 end (the program closes)"}))
      << r.output;
  // The clear was saved: the player's story has reached stage 1.
  const std::vector<uint8_t> save = saveFileLoad(cwd.path() + "/ky_game_save.dat");
  ASSERT_EQ(save.size(), 1420u);
  EXPECT_EQ(save[12] & 0xF, 1);
  // A normal run's results store the tally's total (the act's score, 0
  // here, plus the ring and time bonuses of the writer's table: no rings,
  // 30000 less the clock in hundredths), not the time, which only a time
  // attack stores: stage 0's offline result 0 has a valid score and no time.
  GS_SAVE_DATA record{};
  ASSERT_TRUE(gsSaveDataRead(save.data(), save.size(), &record));
  const GS_SAVE_RESULT& result = record.stage[0][0].result[0];
  EXPECT_EQ(result.time & kGsScoreValid, kGsScoreValid);
  // The run to the goal takes a few seconds, well under 100.
  EXPECT_GT(result.score, 20000u) << r.output;
  EXPECT_LE(result.score, 30000u);
  EXPECT_EQ(result.time & kGsTimeValid, 0u);
  EXPECT_EQ(result.time & kGsTimeMask, kGsTimeMax) << "the reset time stays";
}

}  // namespace
