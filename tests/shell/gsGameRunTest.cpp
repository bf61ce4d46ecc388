// The built program, run headless without data, through the scenes that
// stand in for the ones not built yet.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

#include "game/objects/gmStageLoad.h"
#include "tests/support/stageFixture.h"
#include "tests/support/userConfigWriter.h"

namespace {

struct GameOutput {
  int exitCode = -1;
  std::string output;  // standard error and standard output together
};

GameOutput runGame(const std::string& dir, const std::string& args, const std::string& env = "") {
  std::string cmd = "cd '" + dir + "' && " + env + " XDG_RUNTIME_DIR='" + dir + "' '" KY_GAME_BINARY "' " + args + " 2>&1";
  GameOutput r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
  int status = pclose(p);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// The close left nothing behind: it finished its unload in time and the
// device reports no object still referenced (the sanitizer build's leak check
// covers the heap).
void expectCleanClose(const std::string& out) {
  EXPECT_EQ(out.find("still referenced"), std::string::npos) << out;
  EXPECT_EQ(out.find("had not unloaded"), std::string::npos) << out;
}

std::vector<std::string> traceLines(const std::string& out) {
  std::vector<std::string> lines;
  size_t pos = 0;
  while ((pos = out.find("trace: ", pos)) != std::string::npos) {
    size_t end = out.find('\n', pos);
    lines.push_back(out.substr(pos, end - pos));
    pos = end;
  }
  return lines;
}

TEST(GameRun, BootsThroughTheBootPathAndEndsCleanly) {
  ScopedTempCwd cwd;
  // The run ends in stage 0: the close unloads it before the render thread
  // stops, so nothing is left on the device or the heap.
  GameOutput r = runGame(cwd.path(), "--headless --trace --no-pacing --frames=300 --instance-lock=game_run_test /window");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  expectCleanClose(r.output);
  std::vector<std::string> trace = traceLines(r.output);
  ASSERT_GE(trace.size(), 4u) << r.output;
  // System initialisation takes the frames its steps need; the placeholders
  // after it end in their first frame.
  EXPECT_EQ(trace[0], "trace: frame 1 scene 1 gsSysInitScene (from 0, exit code 0)");
  // The title, the main menu's start row (a new game: the opening
  // cut-scene), the game and stage 0's start.
  const char* path[] = {"scene 2 dmMakerLogo (from 1, exit code 0)", "scene 9 dmProductLogo (from 2, exit code 0)",
                        "scene 3 dmTitle (from 9, exit code 0)", "scene 4 dmMainMenu (from 3, exit code 0)",
                        "scene 13 gmScriptModeStart (from 4, exit code 1)", "scene 6 gmGameStart (from 13, exit code 0)",
                        "stage 0 start"};
  constexpr int kPath = sizeof path / sizeof path[0];
  ASSERT_EQ(trace.size(), 1u + kPath) << r.output;
  int lastFrame = 1;
  for (int i = 0; i < kPath; ++i) {
    const std::string& line = trace[i + 1];
    int frame = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "trace: frame %d ", &frame), 1) << line;
    EXPECT_GT(frame, lastFrame) << line;
    EXPECT_NE(line.find(path[i]), std::string::npos) << line;
    lastFrame = frame;
  }
  // Without data it says what it did not find, and where it looked.
  EXPECT_NE(r.output.find("17 of 17 data folders were not found in " + cwd.path()), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("QXSTDSHADER"), std::string::npos);
  EXPECT_NE(r.output.find("going on without shaders"), std::string::npos);
  EXPECT_NE(r.output.find("is not built yet"), std::string::npos);
}

TEST(GameRun, LoadsStageZeroFromItsFilesAndStartsIt) {
  ScopedTempCwd cwd;
  const uint16_t chars[2] = {0, 1};
  GM_LOAD_LIST parts[kGmLoadParts];
  gmLoadListOrder(0, chars, 1, false, parts);
  std::vector<std::string> paths;
  for (const GM_LOAD_LIST& l : parts)
    for (int32_t i = 0; i < l.count; ++i) paths.push_back(l.desc[i].path);
  stageFixtureWrite(cwd.path(), paths);
  // Unpaced, each frame still waits for the render thread's pass over the
  // frame before, whose requests build the stage's models and textures: the
  // stage starts in the same frame as it does paced, however fast the game
  // thread runs. The run ends while the stage is loaded; the close unloads
  // it, and the device reports nothing still referenced.
  GameOutput r = runGame(cwd.path(), "--headless --trace --no-pacing --frames=240 --instance-lock=game_run_test /window");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  expectCleanClose(r.output);
  const std::vector<std::string> trace = traceLines(r.output);
  ASSERT_FALSE(trace.empty());
  // The unload that ends the stage at the close starts no further scene.
  EXPECT_NE(trace.back().find("stage 0 start"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("ZONE11_MAP.KYB failed"), std::string::npos) << r.output;
}

// --stage=N: the main menu starts stage N from its files, a main-zone stage
// and one of the earlier campaign alike.
TEST(GameRun, StageOptionBootsThatStage) {
  for (const int stage : {4, 28}) {
    SCOPED_TRACE(stage);
    ScopedTempCwd cwd;
    const uint16_t chars[2] = {0, 1};
    GM_LOAD_LIST parts[kGmLoadParts];
    gmLoadListOrder(stage, chars, 1, false, parts);
    std::vector<std::string> paths;
    for (const GM_LOAD_LIST& l : parts)
      for (int32_t i = 0; i < l.count; ++i) paths.push_back(l.desc[i].path);
    stageFixtureWrite(cwd.path(), paths);
    const std::string s = std::to_string(stage);
    GameOutput r = runGame(cwd.path(), "--headless --trace --no-pacing --frames=400 --stage=" + s +
                                           " --data=" + cwd.path() + " --instance-lock=game_run_test /window");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    expectCleanClose(r.output);
    const std::vector<std::string> trace = traceLines(r.output);
    ASSERT_FALSE(trace.empty());
    // Straight from the main menu into the game, without the opening cut-scene.
    EXPECT_NE(r.output.find("scene 6 gmGameStart (from 4, exit code 7)"), std::string::npos) << r.output;
    EXPECT_NE(trace.back().find("stage " + s + " start"), std::string::npos) << r.output;
  }
}

TEST(GameRun, RefusesUnknownOptions) {
  ScopedTempCwd cwd;
  GameOutput r = runGame(cwd.path(), "--frames=abc");
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.output.find("--frames"), std::string::npos) << r.output;
  for (const char* bad : {"--stage=36", "--stage=-1", "--stage=x", "--stage="}) {
    r = runGame(cwd.path(), bad);
    EXPECT_EQ(r.exitCode, 2) << bad;
    EXPECT_NE(r.output.find("--stage needs a stage number from 0 to 35"), std::string::npos) << r.output;
  }
}

}  // namespace
