// The pause menu of a stage played from a script: help and options opened
// and left again, the stage played on to its goal; the end row with stage 1
// open, which leaves for the world map; and a close while the pause's
// question is showing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/shell/gsGameRunFixture.h"
#include "tests/shell/gsPlayFixture.h"
#include "tests/support/userConfigWriter.h"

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

std::vector<std::string> afterStart(std::vector<std::string> rest) {
  std::vector<std::string> all = kStageZero;
  all.insert(all.end(), rest.begin(), rest.end());
  return all;
}

// Back pauses; on the menu down twice to help and options, A; B leaves it;
// B on the menu again continues, and right is held to the goal.
TEST(PlayPause, HelpAndOptionsAndBackThenTheStagePlaysOn) {
  ScopedTempCwd cwd;
  writeStageZero(cwd.path());
  GameOutput r = runScript(cwd.path(),
                           "0 0 -\n"
                           "stage\n60 0 back\n"
                           "on pause menu takes input\n2 0 down\n4 0 down\n6 0 a\n"
                           "on help and options takes input\n2 0 b\n"
                           "on pause menu takes input\n2 0 b\n"
                           "on pause menu closed\n0+ 0 right\n"
                           "scene 5\n0 quit\n",
                           "--stage=0");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  expectCleanClose(r.output);
  EXPECT_EQ(traceEvents(r.output),
            afterStart({"pause menu takes input", "pause menu closed: help and options", "help and options takes input",
                        "pause back from help and options", "pause menu takes input", "pause menu closed: continue",
                        "goal reached on stage 0", "stage 0 end (exit code 0)",
                        "scene 5 dmSaveScene (from 6, exit code 0)"}))
      << r.output;
}

// The end row (the fifth) asks first: up to "yes" and A. Stage 1 is open,
// so the stage ends for the save step and the world map, which announces
// what the save opened (A closes each notice) and takes input on the
// stage's window.
TEST(PlayPause, TheEndRowWithStageOneOpenGoesToTheWorldMap) {
  ScopedTempCwd cwd;
  writeStageZero(cwd.path());
  GameOutput r = runScript(cwd.path(),
                           "0 0 -\n"
                           "stage\n60 0 back\n"
                           "on pause menu takes input\n2 0 down\n4 0 down\n6 0 down\n8 0 down\n10 0 a\n"
                           "on message box\n10 0 up\n14 0 a\n"
                           "on message box 32\n10 0 a\n"
                           "on message box 11\n10 0 a\n"
                           "on world map takes input\n30 quit\n",
                           "--stage=0");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  expectCleanClose(r.output);
  EXPECT_EQ(traceEvents(r.output),
            afterStart({"pause menu takes input", "message box 3 shown", "pause menu closed: end",
                        "stage 0 end (exit code 0)", "scene 5 dmSaveScene (from 6, exit code 0)",
                        "message box 32 shown", "message box 95 shown", "message box 11 shown",
                        "world map takes input: the stage window"}))
      << r.output;
}

// The program closed (as the window is) while the end row's question shows:
// the pause menu gives back its box and parts before the stage's unload, and
// the device is released with nothing still referenced.
TEST(PlayPause, AClosedProgramWhileThePauseAsksLeavesNothing) {
  ScopedTempCwd cwd;
  writeStageZero(cwd.path());
  GameOutput r = runScript(cwd.path(),
                           "0 0 -\n"
                           "stage\n60 0 back\n"
                           "on pause menu takes input\n2 0 down\n4 0 down\n6 0 down\n8 0 down\n10 0 a\n"
                           "on message box\n30 quit\n",
                           "--stage=0");
  EXPECT_EQ(r.exitCode, 0) << r.output;
  expectCleanClose(r.output);
  EXPECT_EQ(traceEvents(r.output), afterStart({"pause menu takes input", "message box 3 shown"})) << r.output;
}

}  // namespace

namespace {

// The program closed while the save step after the stage shows its
// announcement (a message box, before the world map): the announcement
// gives back its box before the device goes.
TEST(PlayPause, AClosedProgramWhileTheSaveStepAnnouncesLeavesNothing) {
  ScopedTempCwd cwd;
  writeStageZero(cwd.path());
  GameOutput r = runScript(cwd.path(),
                           "0 0 -\n"
                           "stage\n60 0 back\n"
                           "on pause menu takes input\n2 0 down\n4 0 down\n6 0 down\n8 0 down\n10 0 a\n"
                           "on message box\n10 0 up\n14 0 a\n"
                           "on message box 32\n30 quit\n",
                           "--stage=0");
  EXPECT_EQ(r.exitCode, 0) << r.output;
  expectCleanClose(r.output);
  EXPECT_EQ(traceEvents(r.output).back(), "message box 32 shown") << r.output;
}

}  // namespace
