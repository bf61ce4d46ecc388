// A bonus course booted with `--stage=18` and driven by an input script to
// the world map. The rings hang 12 units above the floor: jumping collects
// them and wins the emerald, running under them does not. The save already
// marks the help as seen, so play starts right after the opening. After a
// win the map opens its message 10 (A closes it) and takes input on the map;
// after a loss it takes input on the stage window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/gsSaveData.h"
#include "tests/app/gsGameRunFixture.h"
#include "tests/app/gsPlayFixture.h"
#include "tests/support/writers/system/userConfigWriter.h"

namespace {

// A state line of the course on stage 18 as the program traces it.
std::string courseState(const std::string& state) { return "special stage 18 state " + state; }

// The trace from the boot to the course's play state.
std::vector<std::string> bootToPlay() {
  return {"scene 1 gsSysInitScene (from 0, exit code 0)", "scene 7 gmSpecialStageEnter (from 1, exit code 6)",
          "scene 15 ssMainScene (from 7, exit code 6)", courseState("start sequence"), courseState("play")};
}

TEST(PlayBonusCourse, JumpingThroughTheRingsWinsRunningUnderThemFails) {
  const struct {
    const char* play;  // the rows from the play state on
    const char* outcome;
    const char* result;
    const char* answer;            // the rows that answer the world map's notice
    std::vector<std::string> map;  // the world map's boxes and where it takes input
  } cases[] = {
      {"0+ 0 a pulse\n",
       "emerald cleared",
       "result: cleared",
       "on message box 10\n10 0 a\n",
       {"message box 95 shown", "message box 10 shown", "world map takes input: the map"}},
      {"0+ 0 -\n",
       "emerald failed",
       "result: emerald failed",
       "",
       {"message box 95 shown", "world map takes input: the stage window"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.outcome);
    ScopedTempCwd cwd;
    playWriteSpecialStage(cwd.path(), 5, 12);
    playWriteMessageBox(cwd.path());
    GameOutput r = runScript(cwd.path(),
                             "0 0 -\non " + courseState("play") + "\n" + c.play + "on " + courseState("result") +
                                 "\n0 0 -\n" + c.answer + "on world map takes input\n30 quit\n",
                             "--stage=18");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    expectCleanClose(r.output);
    std::vector<std::string> path = bootToPlay();
    path.insert(path.end(),
                {courseState(c.outcome), courseState(c.result), "scene 5 dmSaveScene (from 15, exit code 2)"});
    path.insert(path.end(), c.map.begin(), c.map.end());
    EXPECT_EQ(traceEvents(r.output), path) << r.output;
  }
}

// Start held from the first frame through loading, entry and opening counts
// as no press: the pause never opens and the run reaches its result. Let go
// and pressed again during play, it pauses.
TEST(PlayBonusCourse, StartHeldThroughTheLoadingOpensNoPauseAFreshPressDoes) {
  const struct {
    std::string script;
    std::vector<std::string> tail;  // the events after the play state
  } cases[] = {
      {"0+ 0 start\non " + courseState("result") + "\n0 0 -\non world map takes input\n30 quit\n",
       {courseState("emerald failed"), courseState("result: emerald failed"),
        "scene 5 dmSaveScene (from 15, exit code 2)", "message box 95 shown",
        "world map takes input: the stage window"}},
      {"0+ 0 start\non " + courseState("play") + "\n0-59 0 start\n60-119 0 -\n120 0 start\n" +
           "on pause menu takes input\n30 quit\n",
       {"pause menu takes input"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    ScopedTempCwd cwd;
    playWriteSpecialStage(cwd.path(), 5, 12);
    playWriteMessageBox(cwd.path());
    GameOutput r = runScript(cwd.path(), c.script, "--stage=18");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    expectCleanClose(r.output);
    std::vector<std::string> path = bootToPlay();
    path.insert(path.end(), c.tail.begin(), c.tail.end());
    EXPECT_EQ(traceEvents(r.output), path) << r.output;
  }
}

// Two special stages in one run: stage 18 is open on the save, so after the
// first run fails the world map's stage window starts on it, and A with
// "yes" to the hint plays it again. The second run draws its course with the
// reflection of its own build, never with the first one's, whose target is
// freed (the sanitizers end the program on such a draw).
TEST(PlayBonusCourse, ASecondSpecialStageInOneRunPlaysToItsResult) {
  ScopedTempCwd cwd;
  playWriteSpecialStage(cwd.path(), 5, 12);
  playWriteMessageBox(cwd.path());
  SaveFileFixture save;
  save.state = 3;
  save.eventFlags = 1u << 18;
  save.progress = 1u << kGsSpecialLevelShift;  // special stage 18 open
  saveFileStore(cwd.path() + "/ky_game_save.dat", saveFileWrite(save));
  const std::string oneRun = "on " + courseState("play") + "\n0+ 0 -\non " + courseState("result") + "\n0 0 -\n";
  GameOutput r = runScript(cwd.path(),
                           "0 0 -\n" + oneRun +
                               "on message box 10\n10 0 a\n"
                               "on world map takes input: the map\n10 0 a\n"
                               "on world map takes input: the stage window\n10 0 a\n"
                               "on message box\n10 0 up\n14 0 a\n" +
                               oneRun + "on world map takes input\n30 quit\n",
                           "--stage=18");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  expectCleanClose(r.output);
  const std::vector<std::string> events = traceEvents(r.output);
  EXPECT_EQ(traceMissing(events, {courseState("result: emerald failed"), "scene 5 dmSaveScene (from 15, exit code 2)",
                                  "world map takes input: the stage window",
                                  "scene 7 gmSpecialStageEnter (from 5, exit code 1)",
                                  "scene 15 ssMainScene (from 7, exit code 1)", courseState("play"),
                                  courseState("result: emerald failed"),
                                  "scene 5 dmSaveScene (from 15, exit code 2)", "world map takes input"}),
            "")
      << r.output;
}

}  // namespace
