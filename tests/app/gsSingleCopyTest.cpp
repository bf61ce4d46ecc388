// The built program as one copy among others: a second copy says which lock
// and which process keep it out and ends with an error, in whichever folder
// the lock lives; a lock left locked by a process that has ended is taken
// over; SIGINT and SIGTERM close the program as its window's close does.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/gsGameRunFixture.h"
#include "tests/support/writers/system/userConfigWriter.h"
#include "tests/support/harness/wallWait.h"

namespace {

std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The placed program started in dir with `args`, its output into dir/NAME.out;
// runtimeDir null leaves XDG_RUNTIME_DIR unset.
pid_t startProgram(const std::string& dir, const std::vector<std::string>& args, const char* runtimeDir,
                   const std::string& outName) {
  const std::string program = placeProgram(dir);
  const std::string out = dir + "/" + outName;
  const pid_t pid = fork();
  if (pid != 0) return pid;
  if (::chdir(dir.c_str()) != 0) _exit(126);
  if (runtimeDir) {
    setenv("XDG_RUNTIME_DIR", runtimeDir, 1);
  } else {
    unsetenv("XDG_RUNTIME_DIR");
  }
  const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) _exit(126);
  ::dup2(fd, 1);
  ::dup2(fd, 2);
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  ::execv(program.c_str(), argv.data());
  _exit(127);
}

// The exit code of a program that ended by itself; -1 (and killed) when it
// did not within the run bound or ended on a signal.
int exitCodeOf(pid_t pid) {
  int status = 0;
  if (!testwait::childReaped(pid, &status, testwait::kRunLimit)) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string lockName() {
  return "single_copy_test_" + std::to_string(::getpid());
}

// The first copy runs its frames (it has taken the lock and started)
// until it is stopped.
pid_t startFirstCopy(const std::string& dir, const char* runtimeDir) {
  const pid_t pid = startProgram(dir, {"--headless", "--trace", "--instance-lock=" + lockName(), "/window"},
                                 runtimeDir, "first.out");
  const bool running = testwait::sleepUntil([&] {
    return readFile(dir + "/first.out").find("scene 1 gsSysInitScene") != std::string::npos ||
           ::waitpid(pid, nullptr, WNOHANG) != 0;
  });
  EXPECT_TRUE(running) << readFile(dir + "/first.out");
  return pid;
}

TEST(SingleCopy, ASecondCopyNamesTheLockAndTheRunningCopyAndEndsWithAnError) {
  const std::string perUser = "/tmp/" + lockName() + "-" + std::to_string(::getuid());
  enum class Runtime { Usable, Missing, Unset };
  const struct {
    const char* what;
    Runtime runtime;
  } cases[] = {
      {"the runtime folder", Runtime::Usable},
      {"a runtime folder that does not exist", Runtime::Missing},
      {"no runtime folder", Runtime::Unset},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedTempCwd cwd;
    const std::string usable = cwd.path(), missing = cwd.path() + "/gone";
    const char* runtimeDir = c.runtime == Runtime::Usable    ? usable.c_str()
                             : c.runtime == Runtime::Missing ? missing.c_str()
                                                             : nullptr;
    const std::string lock = c.runtime == Runtime::Usable ? usable + "/" + lockName() : perUser;
    const pid_t first = startFirstCopy(cwd.path(), runtimeDir);
    const pid_t second =
        startProgram(cwd.path(), {"--headless", "--instance-lock=" + lockName()}, runtimeDir, "second.out");
    EXPECT_EQ(exitCodeOf(second), 1);
    EXPECT_EQ(readFile(cwd.path() + "/second.out"), "Another copy of the game is running (process " +
                                                        std::to_string(first) + " holds the lock " + lock +
                                                        "); this copy ends.\n");
    ::kill(first, SIGTERM);
    EXPECT_EQ(exitCodeOf(first), 0) << readFile(cwd.path() + "/first.out");
  }
  std::filesystem::remove(perUser);
}

// The lock file names a process that has ended, yet it is still locked (by a
// child that process left behind): the new copy takes the lock over.
TEST(SingleCopy, ALockWhoseHolderHasEndedIsTakenOver) {
  ScopedTempCwd cwd;
  const std::string lock = cwd.path() + "/" + lockName();
  const pid_t ended = fork();
  if (ended == 0) _exit(0);
  ASSERT_TRUE(testwait::childReaped(ended, nullptr, testwait::kAsyncLimit));
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t orphan = fork();
  if (orphan == 0) {
    const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT, 0600);
    const std::string pid = std::to_string(ended) + "\n";
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0 || ::write(fd, pid.data(), pid.size()) < 0) _exit(1);
    if (::write(ready[1], "r", 1) != 1) _exit(1);
    ::pause();
    _exit(0);
  }
  char r = 0;
  ASSERT_EQ(::read(ready[0], &r, 1), 1);
  ::close(ready[0]);
  ::close(ready[1]);
  const pid_t game = startProgram(cwd.path(), {"--headless", "--no-pacing", "--trace", "--frames=3",
                                               "--instance-lock=" + lockName()},
                                  cwd.path().c_str(), "game.out");
  EXPECT_EQ(exitCodeOf(game), 0);
  const std::string out = readFile(cwd.path() + "/game.out");
  EXPECT_NE(out.find("scene 1 gsSysInitScene"), std::string::npos) << out;
  // The file it locked names it while it runs; it was the one in place.
  EXPECT_EQ(readFile(lock), std::to_string(game) + "\n");
  ::kill(orphan, SIGKILL);
  testwait::childReaped(orphan, nullptr, testwait::kAsyncLimit);
}

// A stop signal is a close: the frames end, the online store is closed (its
// log folded in, no -wal or -shm file left) and the program ends with 0.
TEST(SingleCopy, SigintAndSigtermCloseAsTheWindowsCloseDoes) {
  for (const int sig : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(sig == SIGINT ? "SIGINT" : "SIGTERM");
    ScopedTempCwd cwd;
    const pid_t game = startFirstCopy(cwd.path(), cwd.path().c_str());
    const std::string store = cwd.path() + "/ky_game_online.db";
    ASSERT_TRUE(std::filesystem::exists(store + "-wal"));  // the store is open
    ::kill(game, sig);
    EXPECT_EQ(exitCodeOf(game), 0) << readFile(cwd.path() + "/first.out");
    expectCleanClose(readFile(cwd.path() + "/first.out"));
    EXPECT_TRUE(std::filesystem::exists(store));
    EXPECT_FALSE(std::filesystem::exists(store + "-wal"));
    EXPECT_FALSE(std::filesystem::exists(store + "-shm"));
  }
}

}  // namespace
