#include "platform/plInstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/plCallLog.h"

struct PlInstanceLock {
  int fd;
};

namespace {

bool validName(const char* name) {
  if (!name || !*name) return false;
  size_t n = std::strlen(name);
  if (n > 200 || std::strchr(name, '/')) return false;
  return std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0;
}

}  // namespace

const char* plInstanceLockFolder() {
  const char* dir = std::getenv("XDG_RUNTIME_DIR");
  // Only an absolute folder counts; anything else would put the lock in
  // whatever folder the program was started in.
  return (dir && dir[0] == '/') ? dir : "/tmp";
}

PlInstanceLockResult plInstanceLockAcquire(const char* name, PlInstanceLock** lock) {
  plCallLog("plInstanceLockAcquire");
  *lock = nullptr;
  if (!validName(name)) return PlInstanceLockResult::Failed;
  std::string path = std::string(plInstanceLockFolder()) + "/" + name;
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return PlInstanceLockResult::Failed;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int err = errno;
    ::close(fd);
    return err == EWOULDBLOCK ? PlInstanceLockResult::Held : PlInstanceLockResult::Failed;
  }
  *lock = new PlInstanceLock{fd};
  return PlInstanceLockResult::Acquired;
}

void plInstanceLockRelease(PlInstanceLock* lock) {
  if (!lock) return;
  plCallLog("plInstanceLockRelease");
  ::flock(lock->fd, LOCK_UN);
  ::close(lock->fd);
  delete lock;
}
