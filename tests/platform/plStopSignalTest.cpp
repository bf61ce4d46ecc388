// The signals the program answers: a stop signal is noted (and ends the
// program's forked children), comes back out of a call it arrives in, and a
// write that meets a closed pipe or the file-size limit is a failed write.
#include "platform/plStopSignal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>

#include "platform/plChildGuard.h"
#include "tests/support/harness/wallWait.h"
#include "tests/support/writers/system/userConfigWriter.h"

namespace {

class StopSignal : public ::testing::Test {
 protected:
  void SetUp() override { plStopSignalInstall(); }
  void TearDown() override { plStopSignalRemove(); }
};

TEST_F(StopSignal, EachStopSignalIsNotedOnceAndTheNextHasItsOwnEffect) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    plStopSignalRemove();
    plStopSignalInstall();
    EXPECT_EQ(plStopSignalRaised(), 0);
    ASSERT_EQ(raise(sig), 0);
    EXPECT_EQ(plStopSignalRaised(), sig);
    struct sigaction now{};
    sigaction(sig, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL) << "a second one ends the program";
  }
}

// With the quit prompt open, the program waits on a forked child (the
// window system's question): a stop signal ends that child too.
TEST_F(StopSignal, EndsTheProgramsForkedChildren) {
  plChildGuardCloseOnFork("/nonexistent-stop-signal-prefix/");
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The guard has seen the child by the time fork returns in it.
    if (write(ready[1], "r", 1) != 1) _exit(1);
    for (;;) pause();
  }
  char got = 0;
  ASSERT_EQ(read(ready[0], &got, 1), 1);
  close(ready[0]);
  close(ready[1]);
  ASSERT_EQ(raise(SIGTERM), 0);
  int status = 0;
  const bool ended = testwait::childReaped(child, &status, std::chrono::seconds(20));
  EXPECT_TRUE(ended) << "the child outlived the stop signal";
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
  plChildGuardForget("/nonexistent-stop-signal-prefix/");
}

// An open that waits (a named pipe without a writer) comes back when a stop
// signal arrives, instead of being started again and waiting on.
TEST_F(StopSignal, ACallItArrivesInComesBack) {
  ScopedTempCwd cwd;
  const std::string pipe = cwd.path() + "/pipe";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const pthread_t self = pthread_self();
  std::atomic<bool> opened{false};
  std::thread signaller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    pthread_kill(self, SIGTERM);
    // Should the open still wait, a writer lets it go so that the test ends.
    testwait::sleepUntil([&] { return opened.load(); }, std::chrono::seconds(10));
    if (!opened) {
      const int w = open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
      if (w >= 0) close(w);
    }
  });
  const int fd = open(pipe.c_str(), O_RDONLY);
  const int err = errno;
  opened = true;
  signaller.join();
  if (fd >= 0) close(fd);
  EXPECT_EQ(fd, -1) << "the open was started again after the signal";
  EXPECT_EQ(err, EINTR);
  EXPECT_EQ(plStopSignalRaised(), SIGTERM);
}

// A write to a pipe whose reader is gone, and one past the file-size limit,
// fail with their error instead of ending the program.
TEST_F(StopSignal, WritesThatMeetAClosedPipeOrTheSizeLimitFail) {
  ScopedTempCwd cwd;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int ends[2];
    if (pipe(ends) != 0) _exit(10);
    close(ends[0]);
    if (write(ends[1], "x", 1) != -1 || errno != EPIPE) _exit(11);
    const rlimit limit{4096, 4096};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(12);
    const int fd = open("big", O_WRONLY | O_CREAT | O_TRUNC, 0600);
    static char block[8192];
    if (fd < 0 || write(fd, block, sizeof block) != 4096 || write(fd, block, 1) != -1 || errno != EFBIG) _exit(13);
    _exit(0);
  }
  int status = 0;
  ASSERT_TRUE(testwait::childEnded(child, &status, testwait::kAsyncLimit, "the writing child"));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << (WIFSIGNALED(status) ? "killed by signal " + std::to_string(WTERMSIG(status))
                              : "exit code " + std::to_string(WEXITSTATUS(status)));
}

}  // namespace
