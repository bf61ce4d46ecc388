#include "platform/plInstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/plCallLog.h"
#include "platform/plChildGuard.h"
#include "platform/plHostFile.h"

struct PlInstanceLock {
  int fd;
  std::string path;
};

namespace {

constexpr size_t kLockNameMax = 200;
// How long a copy that has just taken the lock may take to write its id.
constexpr int kHolderWriteWaitMs = 1000;
constexpr int kHolderReadEveryMs = 10;

// Why the name is no lock name, null when it is one.
const char* nameProblem(const char* name) {
  if (!name || !*name) return "its name is empty";
  if (std::strlen(name) > kLockNameMax) return "its name is longer than 200 bytes";
  if (std::strchr(name, '/') || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
    return "its name is not a plain file name (no \"/\", not \".\" or \"..\")";
  return nullptr;
}

// The runtime folder counts when it is absolute (anything else would put the
// lock in whatever folder the program was started in) and is a folder the
// user can make files in.
bool runtimeFolderUsable(const char* dir) {
  struct stat st{};
  return dir && dir[0] == '/' && ::stat(dir, &st) == 0 && S_ISDIR(st.st_mode) && ::access(dir, W_OK | X_OK) == 0;
}

// The process id the file holds, 0 when it holds none.
int readHolder(int fd) {
  char text[16] = {};
  const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
  if (n <= 0) return 0;
  char* end = nullptr;
  const long pid = std::strtol(text, &end, 10);
  return (end != text && pid > 0 && pid < 0x7fffffff) ? int(pid) : 0;
}

// Only into the file this process holds the lock on (one of its own, with
// no other name).
void writeHolder(int fd) {
  char text[16];
  const int n = std::snprintf(text, sizeof text, "%d\n", int(::getpid()));
  if (::pwrite(fd, text, size_t(n), 0) != n || ::ftruncate(fd, n) != 0) {
    // The lock holds without it; a second copy then names no process.
  }
}

bool processEnded(int pid) {
  return pid != 0 && ::kill(pid, 0) != 0 && errno == ESRCH;
}

// The file is locked and names a process that has ended. Either a child
// that process left behind holds the lock, or another copy has just taken
// it and not yet written its id: that copy's id must show within a moment.
bool holderGone(int fd, int holder) {
  if (!processEnded(holder)) return false;
  for (int waited = 0; waited < kHolderWriteWaitMs; waited += kHolderReadEveryMs) {
    ::usleep(kHolderReadEveryMs * 1000);
    if (readHolder(fd) != holder) return false;
  }
  return true;
}

bool sameFile(int fd, const std::string& path) {
  struct stat a{}, b{};
  return ::fstat(fd, &a) == 0 && ::stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

PlInstanceLockResult lockFail(PlInstanceLockInfo* info, const char* problem) {
  if (info) info->problem = problem;
  return PlInstanceLockResult::Failed;
}

}  // namespace

std::string plInstanceLockPath(const char* name) {
  const char* dir = std::getenv("XDG_RUNTIME_DIR");
  if (runtimeFolderUsable(dir)) return std::string(dir) + "/" + name;
  // The temporary folder is shared by every user of the machine.
  return std::string("/tmp/") + name + "-" + std::to_string(::getuid());
}

PlInstanceLockResult plInstanceLockAcquire(const char* name, PlInstanceLock** lock, PlInstanceLockInfo* info) {
  plCallLog("plInstanceLockAcquire");
  *lock = nullptr;
  if (const char* problem = nameProblem(name)) return lockFail(info, problem);
  const std::string path = plInstanceLockPath(name);
  if (info) *info = PlInstanceLockInfo{path, 0, {}};
  // A file put aside, or one that another copy put aside between our open
  // and our lock, is tried again on a new file; a few rounds settle it.
  for (int round = 0; round < 8; ++round) {
    std::string why;
    const int fd = plOpenFile(path, O_RDWR | O_CREAT | O_NOFOLLOW, nullptr, &why, 0600);
    if (fd < 0) return lockFail(info, why.c_str());
    struct stat st{};
    // In a shared folder another user's file of this name is no lock of ours,
    // and a file with another name as well (a hard link planted there) is
    // some other file: the holder's id would be written into it.
    if (::fstat(fd, &st) != 0 || st.st_uid != ::getuid()) {
      ::close(fd);
      return lockFail(info, "it is not a file of this user's");
    }
    if (st.st_nlink > 1) {
      ::close(fd);
      return lockFail(info, "it has other names as well (a hard link), so it is some other file");
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int err = errno;
      const int holder = err == EWOULDBLOCK ? readHolder(fd) : 0;
      if (err != EWOULDBLOCK) {
        ::close(fd);
        return lockFail(info, std::strerror(err));
      }
      // Locked, but by whom? A process that has ended holds nothing: what
      // holds the file is a child it left behind, and the lock is taken over.
      // A copy that has just locked the file has not written its id yet (the
      // file still names the run before it), so the id must stay that of an
      // ended process for a moment.
      if (holderGone(fd, holder) && sameFile(fd, path)) {
        ::unlink(path.c_str());
        ::close(fd);
        continue;
      }
      // The running copy, as the file now names it.
      if (info) info->holder = readHolder(fd);
      ::close(fd);
      return PlInstanceLockResult::Held;
    }
    if (!sameFile(fd, path)) {  // put aside while we locked it
      ::close(fd);
      continue;
    }
    writeHolder(fd);
    plChildGuardCloseOnFork(path);
    *lock = new PlInstanceLock{fd, path};
    return PlInstanceLockResult::Acquired;
  }
  return lockFail(info, "it keeps being replaced");
}

void plInstanceLockRelease(PlInstanceLock* lock) {
  if (!lock) return;
  plCallLog("plInstanceLockRelease");
  plChildGuardForget(lock->path);
  ::flock(lock->fd, LOCK_UN);
  ::close(lock->fd);
  delete lock;
}
