// The built program, run headless without data, through the boot scenes to
// the title (the runs past the title are tests/shell/gsGameWholeTest.cpp's).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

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

TEST(GameRun, BootsThroughTheBootPathAndEndsOnTheTitle) {
  ScopedTempCwd cwd;
  GameOutput r = runGame(cwd.path(), "--headless --trace --no-pacing --frames=900 --instance-lock=game_run_test /window");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  expectCleanClose(r.output);
  std::vector<std::string> trace = traceLines(r.output);
  // System initialisation takes the frames its steps need; the logos run
  // their timings without their pictures. Nobody presses Start, and the run
  // ends long before the title's minute without input is up.
  const char* path[] = {"frame 1 scene 1 gsSysInitScene (from 0, exit code 0)",
                        "scene 2 dmMakerLogo (from 1, exit code 0)", "scene 9 dmProductLogo (from 2, exit code 0)",
                        "scene 3 dmTitle (from 9, exit code 0)"};
  constexpr int kPath = sizeof path / sizeof path[0];
  ASSERT_EQ(trace.size(), size_t{kPath}) << r.output;
  int lastFrame = 0;
  for (int i = 0; i < kPath; ++i) {
    const std::string& line = trace[i];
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
