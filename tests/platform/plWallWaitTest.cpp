// The tests' wall-time waits: they end as soon as the condition holds, give
// up at their bound, and a child process that outlives its bound is killed
// and reaped with one failure that names it.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/harness/wallWait.h"
#include "tests/support/harness/xvfbServer.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

TEST(WallWait, StepsUntilTheConditionHoldsOrTheBoundHasPassed) {
  int steps = 0;
  EXPECT_TRUE(testwait::stepUntil([&] { return steps == 3; }, [&] { ++steps; }));
  EXPECT_EQ(steps, 3);
  steps = 0;
  EXPECT_TRUE(testwait::stepUntil([] { return true; }, [&] { ++steps; }));
  EXPECT_EQ(steps, 0);

  const auto start = steady_clock::now();
  EXPECT_FALSE(testwait::stepUntil([] { return false; }, [&] { ++steps; }, milliseconds(50)));
  EXPECT_GE(steady_clock::now() - start, milliseconds(50));
  EXPECT_GT(steps, 0);
}

TEST(WallWait, TheTimeScaleIsAWholeNumberFromOneToFiftyAndOneForAnythingElse) {
  const struct {
    const char* text;
    int scale;
  } cases[] = {{nullptr, 1}, {"", 1}, {"1", 1}, {"6", 6}, {"50", 50}, {"51", 1},
               {"0", 1},     {"-3", 1}, {"2.5", 1}, {"3x", 1}, {"x", 1}};
  for (const auto& c : cases) EXPECT_EQ(testwait::timeScaleOf(c.text), c.scale) << (c.text ? c.text : "(unset)");
  EXPECT_EQ(testwait::scaled(milliseconds(10)), milliseconds(10) * testwait::timeScale());
}

TEST(WallWait, AChildIsWaitedForAndOneThatOutlivesTheBoundIsKilled) {
  const pid_t quick = fork();
  ASSERT_GE(quick, 0);
  if (quick == 0) _exit(3);
  int status = 0;
  ASSERT_TRUE(testwait::childEnded(quick, &status, testwait::kAsyncLimit, "the quick child"));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);

  const pid_t stuck = fork();
  ASSERT_GE(stuck, 0);
  if (stuck == 0) {
    for (;;) pause();
  }
  bool ended = true;
  // The bound stretches with the time scale, and the line says by how much.
  const std::string said = "the stuck child did not end within " +
                           testwait::boundText(testwait::scaled(milliseconds(100))) + "; killed";
  EXPECT_NONFATAL_FAILURE(ended = testwait::childEnded(stuck, &status, milliseconds(100), "the stuck child"),
                          said.c_str());
  EXPECT_FALSE(ended);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  // Reaped: nothing is left to wait for.
  EXPECT_EQ(waitpid(stuck, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

// The tests' X server, stopped with SIGTERM: one that ignores it (a stand-in
// on PATH that reports a display and sleeps) is killed and reaped past the
// bound, with one line.
TEST(WallWait, AnXServerThatIgnoresItsStopIsKilledPastTheBound) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(testing::TempDir()) / ("stuck-x-" + std::to_string(getpid()));
  fs::create_directories(dir);
  {
    std::ofstream script(dir / "Xvfb");
    script << "#!/bin/sh\ntrap '' TERM\neval \"echo 99 >&$2\"\nexec sleep 600\n";
  }
  fs::permissions(dir / "Xvfb", fs::perms::owner_all);
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
  setenv("PATH", (dir.string() + ":" + path).c_str(), 1);
  XvfbServer server;
  const bool started = server.start();
  setenv("PATH", path.c_str(), 1);
  ASSERT_TRUE(started);
  EXPECT_EQ(server.display(), ":99");
  testing::internal::CaptureStderr();
  server.stop(milliseconds(200));
  const std::string err = testing::internal::GetCapturedStderr();
  const std::string said = "did not stop within " + testwait::boundText(testwait::scaled(milliseconds(200))) +
                           " of SIGTERM; killed";
  EXPECT_NE(err.find(said), std::string::npos) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_TRUE(server.display().empty());
  fs::remove_all(dir);
}

}  // namespace
