// The tests' wall-time waits: they end as soon as the condition holds, give
// up at their bound, and a child process that outlives its bound is killed
// and reaped with one failure that names it.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "tests/support/wallWait.h"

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
  EXPECT_NONFATAL_FAILURE(ended = testwait::childEnded(stuck, &status, milliseconds(100), "the stuck child"),
                          "the stuck child did not end within 100 ms; killed");
  EXPECT_FALSE(ended);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  // Reaped: nothing is left to wait for.
  EXPECT_EQ(waitpid(stuck, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

}  // namespace
