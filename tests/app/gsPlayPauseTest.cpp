// The pause menu of a stage played from a script: help and options opened
// and left again, the stage played on to its goal; the end row with stage 1
// open, which leaves for the world map; and a close while a question of the
// way out is showing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/app/gsGameRunFixture.h"
#include "tests/app/gsPlayFixture.h"
#include "tests/support/writers/system/userConfigWriter.h"

namespace {

// Stage 0 on its course, and a save whose player has reached stage 1 (the
// pause's end row then leaves for the world map), with the message box's
// files.
void writeStageZero(const std::string& dir) {
  playWriteStage(dir, 0, StageCourseDesc{});
  playWriteMessageBox(dir);
  SaveFileFixture save;
  save.state = 2;
  save.progress = 1;
  saveFileStore(dir + "/ky_game_save.dat", saveFileWrite(save));
}

const std::vector<std::string> kStageZero = {"scene 1 gsSysInitScene (from 0, exit code 0)",
                                             "scene 6 gmGameStart (from 1, exit code 5)", "stage 0 start"};

std::vector<std::string> afterStart(const std::vector<std::string>& rest) { return traceThen(kStageZero, rest); }

// Stage 0 played by the script, with its save and message box: the program
// ends on its own, closes clean, and traces the events after the start.
void expectStageZeroRun(const std::string& script, const std::vector<std::string>& events) {
  ScopedTempCwd cwd;
  writeStageZero(cwd.path());
  GameOutput r = runScript(cwd.path(), script, "--stage=0");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  expectCleanClose(r.output);
  EXPECT_EQ(traceEvents(r.output), afterStart(events)) << r.output;
}

// Back pauses; on the menu down four times to the end row (the fifth) and
// A, which asks first.
constexpr const char* kToTheEndRow =
    "0 0 -\n"
    "stage\n60 0 back\n"
    "on pause menu takes input\n2 0 down\n4 0 down\n6 0 down\n8 0 down\n10 0 a\n";

// Back pauses; on the menu down twice to help and options, A; B leaves it;
// B on the menu again continues, and right is held to the goal.
TEST(PlayPause, HelpAndOptionsAndBackThenTheStagePlaysOn) {
  expectStageZeroRun("0 0 -\n"
                     "stage\n60 0 back\n"
                     "on pause menu takes input\n2 0 down\n4 0 down\n6 0 a\n"
                     "on help and options takes input\n2 0 b\n"
                     "on pause menu takes input\n2 0 b\n"
                     "on pause menu closed\n0+ 0 right\n"
                     "scene 5\n0 quit\n",
                     {"pause menu takes input", "pause menu closed: help and options", "help and options takes input",
                      "pause back from help and options", "pause menu takes input", "pause menu closed: continue",
                      "goal reached on stage 0", "stage 0 end (exit code 0)",
                      "scene 5 dmSaveScene (from 6, exit code 0)"});
}

// The end row (the fifth) asks first: up to "yes" and A. Stage 1 is open,
// so the stage ends for the save step and the world map, which announces
// what the save opened (A closes each notice) and takes input on the
// stage's window.
TEST(PlayPause, TheEndRowWithStageOneOpenGoesToTheWorldMap) {
  expectStageZeroRun(std::string(kToTheEndRow) +
                         "on message box\n10 0 up\n14 0 a\n"
                         "on message box 32\n10 0 a\n"
                         "on message box 11\n10 0 a\n"
                         "on world map takes input\n30 quit\n",
                     {"pause menu takes input", "pause menu asks whether to end (the answer starts on no)",
                      "message box 3 shown", "pause menu answer: yes", "pause menu closed: end",
                      "stage 0 end (exit code 0)", "scene 5 dmSaveScene (from 6, exit code 0)",
                      "message box 32 shown", "message box 95 shown", "message box 11 shown",
                      "world map takes input: the stage window"});
}

// The end row's question declined: A on the answer it starts on ("no")
// takes the menu back to its input, and B then goes back to play. The trace
// tells the declined question from a row that does nothing.
TEST(PlayPause, ADeclinedQuestionGoesBackToTheMenu) {
  expectStageZeroRun(std::string(kToTheEndRow) +
                         "on message box\n14 0 a\n"
                         "on pause menu answer\n0 0 -\n"
                         "on pause menu takes input\n2 0 b\n"
                         "on pause menu closed\n30 quit\n",
                     {"pause menu takes input", "pause menu asks whether to end (the answer starts on no)",
                      "message box 3 shown", "pause menu answer: no", "pause menu takes input",
                      "pause menu closed: continue", "stage 0 end (the program closes)"});
}

// The program closed (as the window is) while a question shows: the pause's
// own (its menu gives back its box and parts before the stage's unload) and
// the announcement of the save step that follows the stage (a box before
// the world map). Each leaves the device with nothing still referenced.
TEST(PlayPause, AClosedProgramWhileAQuestionShowsLeavesNothing) {
  const struct {
    const char* rows;  // after the end row's A
    const char* last;  // the last event before the close
  } cases[] = {
      {"on message box\n30 quit\n", "message box 3 shown"},
      {"on message box\n10 0 up\n14 0 a\non message box 32\n30 quit\n", "message box 32 shown"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.last);
    ScopedTempCwd cwd;
    writeStageZero(cwd.path());
    GameOutput r = runScript(cwd.path(), std::string(kToTheEndRow) + c.rows, "--stage=0");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    expectCleanClose(r.output);
    // The last event before the close (a close inside the stage ends it).
    std::vector<std::string> events = traceEvents(r.output);
    if (!events.empty() && events.back() == "stage 0 end (the program closes)") events.pop_back();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), c.last) << r.output;
  }
}

// Backspace (the default keys' back) pressed and let go between two frames,
// quicker than a frame lasts, still pauses: the press counts in the next
// frame. The player plays on the keyboard (no pad plugged in).
TEST(PlayPause, AKeyTapShorterThanAFramePauses) {
  ScopedTempCwd cwd;
  writeStageZero(cwd.path());
  GameOutput r = runScript(cwd.path(), "stage\n60 tap backspace\n180 quit\n", "--stage=0");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_EQ(traceMissing(traceEvents(r.output), afterStart({"pause menu takes input"})), "") << r.output;
}

// Without the message box's files the questions of the retry row (the
// second) and of the end row cannot be shown: each takes its default, "no",
// and the menu takes input again; nothing restarts or ends the stage until
// B goes back to play.
TEST(PlayPause, AQuestionThatCannotShowAnswersNo) {
  const struct {
    const char* rows;  // down presses to the row, then A
    const char* choice;
  } cases[] = {
      {"2 0 down\n4 0 a\n", "retry"},
      {"2 0 down\n4 0 down\n6 0 down\n8 0 down\n10 0 a\n", "end"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.choice);
    ScopedTempCwd cwd;
    playWriteStage(cwd.path(), 0, StageCourseDesc{});
    GameOutput r = runScript(cwd.path(),
                             std::string("0 0 -\nstage\n60 0 back\non pause menu takes input\n") + c.rows +
                                 "on pause menu answer\n0 0 -\n"
                                 "on pause menu takes input\n30 0 b\n"
                                 "on pause menu closed\n30 quit\n",
                             "--stage=0");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    expectCleanClose(r.output);
    EXPECT_EQ(traceEvents(r.output),
              afterStart({"pause menu takes input",
                          std::string("pause menu asks whether to ") + c.choice + " (the answer starts on no)",
                          "pause menu answer: no", "pause menu takes input", "pause menu closed: continue",
                          "stage 0 end (the program closes)"}))
        << r.output;
  }
}

// The key or button that paused also goes back to play, on the stages'
// menu (stage 0) and on the earlier campaign's layout menu (stage 28):
// Escape on the keyboard, Back on a pad. (Only B or Start used to close the
// menu, so a second Escape left the player in the pause.)
TEST(PlayPause, TheKeyThatPausedGoesBackToPlay) {
  const struct {
    int stage;
    const char* press;  // a script row's action, pressed twice
  } cases[] = {
      {0, "tap escape"},
      {0, "0 back"},
      {28, "tap escape"},
      {28, "0 back"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.stage) + ": " + c.press);
    ScopedTempCwd cwd;
    playWriteStage(cwd.path(), c.stage, StageCourseDesc{});
    const std::string press = c.press;
    GameOutput r = runScript(cwd.path(),
                             "0 0 -\nstage\n60 " + press + "\n61 0 -\non pause menu takes input\n10 " + press +
                                 "\n11 0 -\non pause menu closed\n90 quit\n",
                             "--stage=" + std::to_string(c.stage));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    expectCleanClose(r.output);
    const std::vector<std::string> events = traceEvents(r.output);
    const std::string stage = "stage " + std::to_string(c.stage);
    EXPECT_EQ(traceMissing(events, {stage + " start", "pause menu takes input", "pause menu closed: continue",
                                    stage + " end (the program closes)"}),
              "")
        << r.output;
    // The press that closed the menu did not open it again.
    EXPECT_EQ(std::count(events.begin(), events.end(), "pause menu takes input"), 1) << r.output;
  }
}

}  // namespace
