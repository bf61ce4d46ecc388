// A stage's cut-scene script played the way a player meets it: a new game
// from the main menu goes through the cut-scene mode into stage 0, whose
// load waits for the opening scene's script to give its start word.
#include <gtest/gtest.h>

#include <algorithm>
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

// The lines of out that start with prefix, each whole.
std::vector<std::string> linesStarting(const std::string& out, const std::string& prefix) {
  std::vector<std::string> lines;
  for (size_t at = out.find(prefix); at != std::string::npos; at = out.find(prefix, at + 1)) {
    if (at == 0 || out[at - 1] == '\n') lines.push_back(out.substr(at, out.find('\n', at) - at));
  }
  return lines;
}

TEST(PlayCutscene, ACameraPlacedAtNoNumberIsRefusedOnceAndTheStagePlaysOn) {
  ScopedTempCwd cwd;
  playWriteTitle(cwd.path());
  playWriteStage(cwd.path(), 0, StageCourseDesc{});
  writeScene(cwd.path(), "CUTSCENE/SCENE01/SCRIPT.AYK", nanCameraScene());
  GameOutput r = runScript(cwd.path(), std::string(kPlayScriptIntoStageZero) + "stage\n60 quit\n", "");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  expectCleanClose(r.output);
  // Said once; the refusals after it are only counted.
  const std::vector<std::string> lines = linesStarting(r.output, "script: command 0x011 camera place refused: its value 2 is ");
  ASSERT_FALSE(lines.empty()) << r.output;
  EXPECT_NE(lines[0].find(", not a finite number; nothing is changed"), std::string::npos) << lines[0];
  for (size_t i = 1; i < lines.size(); ++i) EXPECT_NE(lines[i].find(" more times)"), std::string::npos) << lines[i];
  EXPECT_EQ(traceEvents(r.output), traceThen(kPlayTraceIntoStageZero, {"stage 0 end (the program closes)"}))
      << r.output;
}

// A scene that sets the player's place to no number (0 / 0), its speed and
// scale to 1e30 and the camera's sway to 1e10, every frame: the place is
// refused, the others are held to what their targets take, each command says
// one line (the repeats are counted), and the stage plays on to the close
// with rings to collect (the ring pass converts the player's place to whole
// units every frame). Run sanitized, a NaN place or a sway beyond the 32-bit
// range would stop the program in the ring pass or the camera's shake.
std::vector<uint8_t> hugeValuesScene() {
  Asm a;
  a.L("main").CMP(M(0), I(0x10000002)).JZ("stop");
  a.THREAD("values", I(0)).MOV(M(1), I(1)).END();
  a.L("values").MOV(R(0), F(0.0f)).FDIV(R(0), F(0.0f));
  a.L("again");
  // Arguments in word order: the last pushed is word 0.
  const auto call = [&](uint32_t command, std::vector<Op> words) {
    for (auto it = words.rbegin(); it != words.rend(); ++it) a.PUSH(*it);
    a.NATIVE(I(0xEF000000u | command));
    for (size_t i = 0; i < words.size(); ++i) a.POP(R(1));
  };
  call(0x051, {I(0), R(0), F(0.0f), F(0.0f), I(0)});     // player 0's place: x is no number
  call(0x053, {I(0), F(1e30f), F(0.0f), F(0.0f), I(0)});  // its speed
  call(0x060, {I(0), F(1.0f), F(1e30f), F(1.0f), I(0)});  // its scale
  call(0x01C, {F(1e10f), F(1e10f), F(1e10f), I(4)});      // the camera's sway, every 4 frames
  a.WAIT(I(1)).JMP("again");
  a.L("stop").SOLO().MOV(M(2), I(1)).END();
  return a.image({.entry = "main", .G = 36, .Z = 4060});
}

TEST(PlayCutscene, ScriptValuesThatAreNoNumberOrHugeAreRefusedOrHeldAndTheStagePlaysOn) {
  ScopedTempCwd cwd;
  playWriteTitle(cwd.path());
  playWriteStage(cwd.path(), 0, StageCourseDesc{.rings = {{800, 990}, {900, 990}, {1000, 990}}});
  writeScene(cwd.path(), "CUTSCENE/SCENE01/SCRIPT.AYK", hugeValuesScene());
  GameOutput r = runScript(cwd.path(), std::string(kPlayScriptIntoStageZero) + "stage\n120 quit\n", "");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  expectCleanClose(r.output);
  for (const char* line : {"script: command 0x051 player position refused: its value 1 is ",
                           "script: command 0x053 player speed: its value 1 (1e+30) is held to 4096",
                           "script: command 0x060 player scale: its value 2 (1e+30) is held to 1024",
                           "script: command 0x01C camera sway: its value 0 (1e+10) is held to 65536"}) {
    const std::vector<std::string> said = linesStarting(r.output, line);
    const auto first = std::count_if(said.begin(), said.end(),
                                     [](const std::string& l) { return l.find(" more time") == std::string::npos; });
    EXPECT_EQ(first, 1) << line << "\n" << r.output;
  }
  const std::vector<std::string> events = traceEvents(r.output);
  EXPECT_EQ(traceMissing(events, traceThen(kPlayTraceIntoStageZero, {"stage 0 end (the program closes)"})), "")
      << r.output;
}

}  // namespace
