// The one open of every file the program is pointed at: it never waits, and
// it takes only a regular file.
#include "platform/plHostFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/harness/wallWait.h"
#include "tests/support/writers/system/userConfigWriter.h"

namespace {

// Each case opens in a child of its own, so that an open that waits (as a
// plain open of a named pipe does) fails the case instead of holding the
// test: the child's exit code is the case's failure, 0 when it passed.
struct OpenCase {
  const char* what;
  std::string path;
  int flags;
  PlOpenFail fail;
  const char* why;
};

int openInChild(const OpenCase& c) {
  PlOpenFail fail = PlOpenFail::kRefused;
  std::string why = "unset";
  const int fd = plOpenFile(c.path, c.flags, &fail, &why);
  if (fail != c.fail) return 10;
  if (c.fail == PlOpenFail::kNone) {
    // A descriptor that blocks again and does not outlive an exec.
    if (fd < 0 || (fcntl(fd, F_GETFL) & O_NONBLOCK) || !(fcntl(fd, F_GETFD) & FD_CLOEXEC)) return 11;
    return why.empty() ? 0 : 12;
  }
  return fd < 0 && why == c.why ? 0 : 13;
}

TEST(HostFile, OpensOnlyARegularFileAndNeverWaits) {
  ScopedTempCwd cwd;
  const std::string dir = cwd.path();
  std::ofstream(dir + "/plain") << "bytes";
  ASSERT_EQ(mkfifo((dir + "/pipe").c_str(), 0600), 0);
  std::filesystem::create_directory(dir + "/folder");
  std::filesystem::create_symlink("/dev/zero", dir + "/device");
  std::filesystem::create_symlink(dir + "/plain", dir + "/link");
  const std::string tooLong = dir + "/" + std::string(300, 'n');
  const OpenCase cases[] = {
      {"a regular file", dir + "/plain", O_RDONLY, PlOpenFail::kNone, ""},
      {"one made new", dir + "/made", O_WRONLY | O_CREAT | O_TRUNC, PlOpenFail::kNone, ""},
      {"a link to a regular file", dir + "/link", O_RDONLY, PlOpenFail::kNone, ""},
      {"nothing", dir + "/none", O_RDONLY, PlOpenFail::kMissing, "no such file"},
      {"a named pipe, to read", dir + "/pipe", O_RDONLY, PlOpenFail::kNotAFile, "not a regular file"},
      {"a named pipe, to write", dir + "/pipe", O_WRONLY | O_CREAT | O_TRUNC, PlOpenFail::kNotAFile,
       "not a regular file"},
      {"a named pipe, both ways", dir + "/pipe", O_RDWR | O_CREAT, PlOpenFail::kNotAFile, "not a regular file"},
      {"a folder, to read", dir + "/folder", O_RDONLY, PlOpenFail::kNotAFile, "not a regular file"},
      {"a folder, to write", dir + "/folder", O_WRONLY | O_CREAT, PlOpenFail::kNotAFile, "not a regular file"},
      {"a device", dir + "/device", O_RDONLY, PlOpenFail::kNotAFile, "not a regular file"},
      {"a link where none is taken", dir + "/link", O_RDONLY | O_NOFOLLOW, PlOpenFail::kRefused,
       "a symbolic link"},
      {"a name longer than the system takes", tooLong, O_RDONLY, PlOpenFail::kRefused,
       "its path is longer than the system takes"},
  };
  for (const OpenCase& c : cases) {
    SCOPED_TRACE(c.what);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(openInChild(c));
    int status = 0;
    ASSERT_TRUE(testwait::childEnded(child, &status, testwait::kAsyncLimit, std::string("the open of ") + c.what));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "10: another failure kind, 11: the descriptor blocks or is inherited, 12/13: another reason; got "
        << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  }
  // A named pipe opened to write is left as it was, not truncated or replaced.
  EXPECT_TRUE(std::filesystem::is_fifo(dir + "/pipe"));
}

TEST(HostFile, WholeFileReadsSayWhatWasWrong) {
  ScopedTempCwd cwd;
  std::ofstream("small") << "12345";
  std::ofstream("big") << std::string(100, 'x');
  ASSERT_EQ(mkfifo("pipe", 0600), 0);
  const struct {
    const char* path;
    PlReadResult result;
    const char* data;
    const char* why;
  } cases[] = {
      {"small", PlReadResult::kOk, "12345", ""},
      {"big", PlReadResult::kTooLarge, "", "larger than 64 bytes"},
      {"none", PlReadResult::kMissing, "", "no such file"},
      {"pipe", PlReadResult::kNotAFile, "", "not a regular file"},
      {".", PlReadResult::kNotAFile, "", "not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    std::string data = "stale", why = "stale";
    EXPECT_EQ(plReadWholeFile(c.path, 64, &data, &why), c.result);
    EXPECT_EQ(data, c.data);
    EXPECT_EQ(why, c.why);
  }
}

}  // namespace
