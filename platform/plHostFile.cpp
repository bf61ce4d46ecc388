#include "platform/plHostFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

bool plCurrentDir(std::string* out) {
  // glibc sizes the buffer itself, so a deep folder is never cut short.
  char* dir = getcwd(nullptr, 0);
  if (!dir) return false;
  *out = dir;
  std::free(dir);
  return true;
}

bool plDirExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool plMakeDir(const std::string& path) {
  if (mkdir(path.c_str(), 0777) == 0) return true;
  return errno == EEXIST && plDirExists(path);
}

PlReadResult plReadWholeFile(const std::string& path, size_t maxBytes, std::string* out) {
  out->clear();
  // Without O_NONBLOCK a named pipe would hold the open until a writer came.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return PlReadResult::kMissing;
    return errno == ENXIO ? PlReadResult::kNotAFile : PlReadResult::kUnreadable;
  }
  struct stat st{};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const bool stated = fstat(fd, &st) == 0;
    close(fd);
    return stated ? PlReadResult::kNotAFile : PlReadResult::kUnreadable;
  }
  std::FILE* f = fdopen(fd, "rb");
  if (!f) {
    close(fd);
    return PlReadResult::kUnreadable;
  }
  std::string data;
  char chunk[4096];
  PlReadResult result = PlReadResult::kOk;
  for (;;) {
    size_t n = std::fread(chunk, 1, sizeof chunk, f);
    if (n == 0) {
      if (std::ferror(f)) result = PlReadResult::kUnreadable;
      break;
    }
    if (data.size() + n > maxBytes) {
      result = PlReadResult::kTooLarge;
      break;
    }
    data.append(chunk, n);
  }
  std::fclose(f);
  if (result == PlReadResult::kOk) out->swap(data);
  return result;
}
