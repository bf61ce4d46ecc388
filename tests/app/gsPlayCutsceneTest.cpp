// A stage's cut-scene script played the way a player meets it: a new game
// from the main menu goes through the cut-scene mode into stage 0, whose
// load waits for the opening scene's script to give its start word.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/app/gsGameRunFixture.h"
#include "tests/app/gsPlayFixture.h"
#include "tests/support/writers/stages/aykAssembler.h"

namespace {

using namespace ayk;

void writeScene(const std::string& dir, const char* path, const std::vector<uint8_t>& bytes) {
  const std::filesystem::path file = std::filesystem::path(dir) / path;
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The opening scene: its start handler starts six actors and a director,
// then ends. Each actor works out its frame in a loop of about 99,000
// instructions (just inside a slice's budget) and waits for the next frame,
// so the actors together ask more than a frame's pass of the machine. The
// director counts 30 frames and then gives the start word. The stop handler
// keeps itself alone, gives the stop word and ends.
std::vector<uint8_t> busyActorsScene() {
  Asm a;
  a.L("main").CMP(M(0), I(0x10000002)).JZ("stop");
  for (int i = 0; i < 6; ++i) a.THREAD("actor", I(0));
  a.THREAD("director", I(0)).END();
  a.L("actor").MOV(R(0), I(24700));
  a.L("work").ADD(R(1), I(3)).DEC(R(0)).CMP(R(0), I(0)).JNZ("work");
  a.WAIT(I(1)).JMP("actor");
  a.L("director").MOV(R(2), I(30));
  a.L("count").WAIT(I(1)).DEC(R(2)).CMP(R(2), I(0)).JNZ("count");
  a.MOV(M(1), I(1));
  a.L("hold").WAIT(I(1)).JMP("hold");
  a.L("stop").SOLO().MOV(M(2), I(1)).END();
  return a.image({.entry = "main", .G = 36, .Z = 4060});
}

// Actors in front of the list that spend a whole pass every frame do not
// keep the director behind them from its frames: the start word comes, the
// stage starts with its script running, and the script is never given up.
TEST(PlayCutscene, BusyActorsInFrontDoNotStarveTheThreadThatGivesTheStartWord) {
  ScopedTempCwd cwd;
  playWriteTitle(cwd.path());
  playWriteStage(cwd.path(), 0, StageCourseDesc{});
  writeScene(cwd.path(), "CUTSCENE/SCENE01/SCRIPT.AYK", busyActorsScene());
  GameOutput r = runScript(cwd.path(), std::string(kPlayScriptIntoStageZero) + "stage\n0 quit\n", "");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  expectCleanClose(r.output);
  EXPECT_EQ(traceEvents(r.output), traceThen(kPlayTraceIntoStageZero, {"stage 0 end (the program closes)"}))
      << r.output;
  EXPECT_NE(r.output.find("erVm: pass stopped after"), std::string::npos) << "the actors spent whole passes";
  EXPECT_EQ(r.output.find("CManager:"), std::string::npos) << "the script was not given up: " << r.output;
}

// A scene whose actor places the camera at a value that is no number, every
// frame (a NaN made by its own arithmetic, 0 / 0): the command is refused
// with one line, the camera stays where it was and the stage plays on.
std::vector<uint8_t> nanCameraScene() {
  Asm a;
  a.L("main").CMP(M(0), I(0x10000002)).JZ("stop");
  a.THREAD("camera", I(0)).MOV(M(1), I(1)).END();
  a.L("camera").MOV(R(0), F(0.0f)).FDIV(R(0), F(0.0f));
  a.PUSH(R(0)).PUSH(F(100.0f)).PUSH(F(100.0f)).NATIVE(I(0xEF000011)).POP(R(1)).POP(R(1)).POP(R(1));
  a.WAIT(I(1)).JMP("camera");
  a.L("stop").SOLO().MOV(M(2), I(1)).END();
  return a.image({.entry = "main", .G = 36, .Z = 4060});
}

TEST(PlayCutscene, ACameraPlacedAtNoNumberIsRefusedOnceAndTheStagePlaysOn) {
  ScopedTempCwd cwd;
  playWriteTitle(cwd.path());
  playWriteStage(cwd.path(), 0, StageCourseDesc{});
  writeScene(cwd.path(), "CUTSCENE/SCENE01/SCRIPT.AYK", nanCameraScene());
  GameOutput r = runScript(cwd.path(), std::string(kPlayScriptIntoStageZero) + "stage\n60 quit\n", "");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  expectCleanClose(r.output);
  const std::string line = "script: camera command place refused: its value ";
  const size_t at = r.output.find(line);
  ASSERT_NE(at, std::string::npos) << r.output;
  EXPECT_NE(r.output.find("not a finite number; the camera stays as it was\n", at), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find(line, at + 1), std::string::npos) << "said more than once";
  EXPECT_EQ(traceEvents(r.output), traceThen(kPlayTraceIntoStageZero, {"stage 0 end (the program closes)"}))
      << r.output;
}

}  // namespace
