#include "platform/plSaveFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/plHostFile.h"

namespace {

std::mutex gOverrideLock;
std::optional<std::string> gPathOverride;
std::atomic<int> gFault{static_cast<int>(PlSaveFault::None)};

PlSaveFault takeFault() {
  return static_cast<PlSaveFault>(gFault.exchange(static_cast<int>(PlSaveFault::None)));
}

// Writes everything, going on after partial writes; false on any error.
bool writeAll(int fd, const uint8_t* p, size_t size, PlSaveFault fault) {
  if (fault == PlSaveFault::ShortWrite) {
    // The disk fills up after half the bytes: the way a real short write
    // ends, with the next write refused.
    size_t half = size / 2;
    if (half && ::write(fd, p, half) < 0) return false;
    errno = ENOSPC;
    return false;
  }
  while (size > 0) {
    ssize_t n = ::write(fd, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = ENOSPC;
      return false;
    }
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

std::string folderOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

bool plExecutablePath(std::string* out) {
  {
    std::lock_guard<std::mutex> lock(gOverrideLock);
    if (gPathOverride) {
      *out = *gPathOverride;
      return !out->empty();
    }
  }
  // readlink does not say how long the link is: grow until it fits.
  std::vector<char> buf(256);
  for (;;) {
    ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) break;
    if (static_cast<size_t>(n) < buf.size()) {
      out->assign(buf.data(), static_cast<size_t>(n));
      return !out->empty();
    }
    if (buf.size() >= (1u << 20)) break;
    buf.resize(buf.size() * 2);
  }
  // The system cannot name a program whose path is longer than it takes
  // (ENAMETOOLONG); the name it was started by (./ky_game, relative to the
  // folder it was started in) still reaches it, when that is the same file.
  struct stat self{}, named{};
  const char* started = program_invocation_name;
  if (!started || !std::strchr(started, '/') || ::stat("/proc/self/exe", &self) != 0 ||
      ::stat(started, &named) != 0 || self.st_dev != named.st_dev || self.st_ino != named.st_ino)
    return false;
  out->assign(started);
  return true;
}

void plExecutablePathOverride(const char* path) {
  std::lock_guard<std::mutex> lock(gOverrideLock);
  if (path) {
    gPathOverride = path;
  } else {
    gPathOverride.reset();
  }
}

void plSaveFileInjectFault(PlSaveFault fault) {
  gFault.store(static_cast<int>(fault));
}

namespace {

// Flushes and closes the written temporary file, then renames it over path
// and makes the rename durable; on any failure removes it. True when path
// holds the new bytes.
bool commitTemp(int fd, bool ok, const std::string& temp, const std::string& path, PlSaveFault fault) {
  // The bytes must be on the disk before the new name points at them, or a
  // power cut after the rename could leave an empty save.
  if (ok) ok = ::fsync(fd) == 0;
  if (::close(fd) != 0) ok = false;
  if (ok && fault == PlSaveFault::CrashBeforeRename) return false;
  if (ok) ok = ::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  // Make the rename itself durable. The new file is in place either way, and
  // some file systems refuse to flush a folder, so a failure here is not one
  // of the save.
  int dir = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    (void)::fsync(dir);
    ::close(dir);
  }
  return true;
}

int createTemp(const std::string& temp) {
  return plOpenFile(temp, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW);
}

}  // namespace

bool plFileReplace(const std::string& path, const void* data, size_t size) {
  PlSaveFault fault = takeFault();
  std::string temp = path + ".tmp";
  if (fault == PlSaveFault::CreateFails) return false;
  int fd = createTemp(temp);
  if (fd < 0) return false;
  bool ok = writeAll(fd, static_cast<const uint8_t*>(data), size, fault);
  return commitTemp(fd, ok, temp, path, fault);
}

PlKeepCopy plFileKeepCopy(const std::string& path, const std::string& copyPath) {
  PlOpenFail fail = PlOpenFail::kNone;
  int in = plOpenFile(path, O_RDONLY, &fail);
  if (in < 0) return fail == PlOpenFail::kMissing ? PlKeepCopy::NoFile : PlKeepCopy::Failed;
  PlSaveFault fault = takeFault();
  std::string temp = copyPath + ".tmp";
  int out = fault == PlSaveFault::CreateFails ? -1 : createTemp(temp);
  if (out < 0) {
    ::close(in);
    return PlKeepCopy::Failed;
  }
  bool ok = true;
  std::vector<uint8_t> buf(64 * 1024);
  for (;;) {
    ssize_t n = ::read(in, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    if (!writeAll(out, buf.data(), static_cast<size_t>(n), fault)) {
      ok = false;
      break;
    }
  }
  ::close(in);
  return commitTemp(out, ok, temp, copyPath, fault) ? PlKeepCopy::Copied : PlKeepCopy::Failed;
}

PlExactRead plFileReadExact(const std::string& path, void* buffer, size_t size) {
  PlOpenFail fail = PlOpenFail::kNone;
  int fd = plOpenFile(path, O_RDONLY, &fail);
  if (fd < 0) return fail == PlOpenFail::kNotAFile ? PlExactRead::NotAFile : PlExactRead::OpenFailed;
  struct stat st;
  if (::fstat(fd, &st) != 0 || static_cast<uint64_t>(st.st_size) != size) {
    ::close(fd);
    return PlExactRead::WrongSize;
  }
  auto* p = static_cast<uint8_t*>(buffer);
  size_t left = size;
  while (left > 0) {
    ssize_t n = ::read(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::close(fd);
      return PlExactRead::ReadFailed;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  // A file that grew meanwhile is not the record either.
  uint8_t extra;
  ssize_t more = ::read(fd, &extra, 1);
  ::close(fd);
  if (more == 0) return PlExactRead::Ok;
  return more > 0 ? PlExactRead::WrongSize : PlExactRead::ReadFailed;
}
