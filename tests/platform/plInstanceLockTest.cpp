// The single-instance lock: where its file lies, what file it takes, and a
// copy that starts just as another one takes the lock.
#include "platform/plInstanceLock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "tests/support/writers/system/userConfigWriter.h"

namespace {

// XDG_RUNTIME_DIR as a case sets it, put back afterwards.
class InstanceLock : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    hadDir_ = old != nullptr;
    if (old) oldDir_ = old;
    setenv("XDG_RUNTIME_DIR", cwd.path().c_str(), 1);
  }
  void TearDown() override {
    if (hadDir_) {
      setenv("XDG_RUNTIME_DIR", oldDir_.c_str(), 1);
    } else {
      unsetenv("XDG_RUNTIME_DIR");
    }
  }
  ScopedTempCwd cwd;

 private:
  bool hadDir_ = false;
  std::string oldDir_;
};

std::string lockFileText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A process id that names no running process.
int endedProcess() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  int status = 0;
  waitpid(child, &status, 0);
  return int(child);
}

// A runtime folder the program cannot rely on puts the lock in the system's
// temporary folder under the user's own name: a relative one would put it
// wherever the program was started.
TEST_F(InstanceLock, OnlyAnAbsoluteWritableRuntimeFolderHoldsTheLock) {
  std::filesystem::create_directory("relative");
  const std::string fallback = "/tmp/lock_place_test-" + std::to_string(getuid());
  const struct {
    const char* dir;
    std::string path;
  } cases[] = {
      {nullptr, cwd.path() + "/lock_place_test"},  // the test's own, absolute
      {"relative", fallback},
      {".", fallback},
      {"", fallback},
      {"/nonexistent-runtime-folder", fallback},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dir ? c.dir : "(absolute)");
    if (c.dir) setenv("XDG_RUNTIME_DIR", c.dir, 1);
    EXPECT_EQ(plInstanceLockPath("lock_place_test"), c.path);
  }
}

// A copy that finds the lock held, by a file that still names a process
// which has ended, waits for the id of the copy that has just taken it
// rather than taking the lock too.
TEST_F(InstanceLock, ACopyStartingAsAnotherTakesTheLockDoesNotTakeItToo) {
  const std::string path = plInstanceLockPath("lock_race_test");
  std::ofstream(path) << endedProcess() << "\n";
  // The other copy: it holds the lock and writes its id once the starting
  // copy has read the file (the moment it would be taken over).
  const int held = open(path.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
  const int watch = inotify_init1(IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, path.c_str(), IN_ACCESS), 0);
  std::thread holder([&] {
    pollfd p{watch, POLLIN, 0};
    poll(&p, 1, 10000);
    const std::string id = std::to_string(getpid()) + "\n";
    if (ftruncate(held, 0) != 0 || pwrite(held, id.data(), id.size(), 0) != ssize_t(id.size())) return;
  });
  PlInstanceLock* lock = nullptr;
  PlInstanceLockInfo info;
  const PlInstanceLockResult got = plInstanceLockAcquire("lock_race_test", &lock, &info);
  holder.join();
  EXPECT_EQ(got, PlInstanceLockResult::Held);
  EXPECT_EQ(info.holder, int(getpid()));
  plInstanceLockRelease(lock);
  close(watch);
  close(held);
}

// Whatever lies at the lock's path, only a file of the user's own with no
// other name is taken, and nothing else is written; each refusal is said
// plainly.
TEST_F(InstanceLock, OnlyItsOwnFileIsTakenAndWritten) {
  const std::string other = cwd.path() + "/other";
  const std::string path = plInstanceLockPath("lock_file_test");
  const struct {
    const char* what;
    void (*make)(const std::string& path, const std::string& other);
    const char* problem;
  } cases[] = {
      {"a hard link to another file",
       [](const std::string& p, const std::string& o) { std::filesystem::create_hard_link(o, p); },
       "it has other names as well (a hard link), so it is some other file"},
      {"a symbolic link", [](const std::string& p, const std::string& o) { std::filesystem::create_symlink(o, p); },
       "a symbolic link"},
      {"a named pipe", [](const std::string& p, const std::string&) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); },
       "not a regular file"},
      {"a folder", [](const std::string& p, const std::string&) { std::filesystem::create_directory(p); },
       "not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(other) << "the user's own words\n";
    c.make(path, other);
    PlInstanceLock* lock = nullptr;
    PlInstanceLockInfo info;
    EXPECT_EQ(plInstanceLockAcquire("lock_file_test", &lock, &info), PlInstanceLockResult::Failed);
    EXPECT_EQ(lock, nullptr);
    EXPECT_EQ(info.problem, c.problem);
    EXPECT_EQ(lockFileText(other), "the user's own words\n");
    std::filesystem::remove_all(path);
  }
  // A lock file the last run left is the lock's own: taken, and it names
  // this process.
  std::ofstream(path) << endedProcess() << "\n";
  PlInstanceLock* lock = nullptr;
  ASSERT_EQ(plInstanceLockAcquire("lock_file_test", &lock), PlInstanceLockResult::Acquired);
  EXPECT_EQ(lockFileText(path), std::to_string(getpid()) + "\n");
  plInstanceLockRelease(lock);
}

TEST_F(InstanceLock, ANameThatIsNoPlainFileNameIsRefusedPlainly) {
  const struct {
    std::string name;
    const char* problem;
  } cases[] = {
      {std::string(300, 'n'), "its name is longer than 200 bytes"},
      {"", "its name is empty"},
      {"a/b", "its name is not a plain file name (no \"/\", not \".\" or \"..\")"},
      {"..", "its name is not a plain file name (no \"/\", not \".\" or \"..\")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PlInstanceLock* lock = nullptr;
    PlInstanceLockInfo info;
    EXPECT_EQ(plInstanceLockAcquire(c.name.c_str(), &lock, &info), PlInstanceLockResult::Failed);
    EXPECT_EQ(info.problem, c.problem);
  }
  // 200 bytes is a name.
  PlInstanceLock* lock = nullptr;
  EXPECT_EQ(plInstanceLockAcquire(std::string(200, 'n').c_str(), &lock), PlInstanceLockResult::Acquired);
  plInstanceLockRelease(lock);
}

}  // namespace
