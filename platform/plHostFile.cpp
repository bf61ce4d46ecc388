/*
 * Wraps the POSIX calls on host paths so that callers get a bool or an enum, with a reason in
 * words, instead of errno. Every file opened here goes through plOpenFile, which opens without
 * blocking, checks the kind on the descriptor and then restores blocking; plReadWholeFile builds
 * on it and maps its failure kind to a read result. No state is shared between calls, and a
 * descriptor that plOpenFile returns belongs to the caller, who must close it.
 */
#include "platform/plHostFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

bool plCurrentDir(std::string* out) {
  // glibc sizes the buffer itself, so a deep folder is never cut short.
  char* dir = getcwd(nullptr, 0);
  if (!dir) return false;
  *out = dir;
  // getcwd allocated this buffer with malloc, so it goes back through free once the text is
  // copied.
  std::free(dir);
  return true;
}

bool plDirExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool plMakeDir(const std::string& path) {
  if (mkdir(path.c_str(), 0777) == 0) return true;
  // EEXIST also comes back when the name is a plain file, so only a folder counts as success.
  return errno == EEXIST && plDirExists(path);
}

namespace {

int openRefused(PlOpenFail* fail, std::string* why, PlOpenFail kind, const char* text) {
  if (fail) *fail = kind;
  if (why) *why = text;
  return -1;
}

}  // namespace

int plOpenFile(const std::string& path, int flags, PlOpenFail* fail, std::string* why, mode_t mode) {
  if (fail) *fail = PlOpenFail::kNone;
  if (why) why->clear();
  // Without O_NONBLOCK a named pipe would hold the open until a writer (or
  // a reader) came, and a signal would not end the wait.
  const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, mode);
  if (fd < 0) {
    const int err = errno;
    switch (err) {
      case ENOENT: return openRefused(fail, why, PlOpenFail::kMissing, "no such file");
      // A pipe without its other end, a device without a driver, a folder.
      case ENXIO:
      case EISDIR: return openRefused(fail, why, PlOpenFail::kNotAFile, "not a regular file");
      case ELOOP:
        return openRefused(fail, why, PlOpenFail::kRefused,
                           (flags & O_NOFOLLOW) ? "a symbolic link" : "too many symbolic links");
      case ENAMETOOLONG: return openRefused(fail, why, PlOpenFail::kRefused, "its path is longer than the system takes");
      default: return openRefused(fail, why, PlOpenFail::kRefused, std::strerror(err));
    }
  }
  struct stat st{};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int err = errno;
    const bool stated = ::fstat(fd, &st) == 0;
    ::close(fd);
    return stated ? openRefused(fail, why, PlOpenFail::kNotAFile, "not a regular file")
                  : openRefused(fail, why, PlOpenFail::kRefused, std::strerror(err));
  }
  const int status = ::fcntl(fd, F_GETFL);
  // Only O_NONBLOCK is taken off; other status flags, such as O_APPEND, stay as the caller asked.
  if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
    // Saved first, as close may change errno before strerror reads it.
    const int err = errno;
    ::close(fd);
    return openRefused(fail, why, PlOpenFail::kRefused, std::strerror(err));
  }
  return fd;
}

PlReadResult plReadWholeFile(const std::string& path, size_t maxBytes, std::string* out, std::string* why) {
  out->clear();
  PlOpenFail fail = PlOpenFail::kNone;
  const int fd = plOpenFile(path, O_RDONLY, &fail, why);
  if (fd < 0) {
    if (fail == PlOpenFail::kMissing) return PlReadResult::kMissing;
    return fail == PlOpenFail::kNotAFile ? PlReadResult::kNotAFile : PlReadResult::kUnreadable;
  }
  std::string data;
  char chunk[4096];
  PlReadResult result = PlReadResult::kOk;
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      if (why) *why = std::strerror(errno);
      result = PlReadResult::kUnreadable;
      break;
    }
    if (n == 0) break;
    // Tested before the append, so a file of exactly maxBytes passes: with a limit of 4096, a file
    // of 4097 bytes is refused once the total would reach 4097.
    if (data.size() + size_t(n) > maxBytes) {
      if (why) *why = "larger than " + std::to_string(maxBytes) + " bytes";
      result = PlReadResult::kTooLarge;
      break;
    }
    data.append(chunk, size_t(n));
  }
  ::close(fd);
  if (result == PlReadResult::kOk) out->swap(data);
  return result;
}
