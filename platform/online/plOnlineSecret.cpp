#include "platform/online/plOnlineSecret.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

bool plOnlineRandomSecret(PL_ONLINE_SECRET* out) {
  size_t got = 0;
  while (got < sizeof out->bytes) {
    const ssize_t n = getrandom(out->bytes + got, sizeof out->bytes - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += size_t(n);
  }
  return true;
}

namespace {

// A fresh secret in place of the file's; none when the random source failed.
PL_ONLINE_SECRET_STATE secretFresh(const std::string& path, const char* why, PL_ONLINE_SECRET* out) {
  if (!plOnlineRandomSecret(out)) {
    std::fprintf(stderr, "online account secret %s: %s, and no new one can be made (the system's random source "
                 "failed: %s); not signed in.\n", path.c_str(), why, std::strerror(errno));
    return kPlSecretNone;
  }
  std::fprintf(stderr, "online account secret %s: %s; signing in with a new one for this run.\n", path.c_str(), why);
  return kPlSecretThisRun;
}

}  // namespace

PL_ONLINE_SECRET_STATE plOnlineLoadSecret(const std::string& path, PL_ONLINE_SECRET* out) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd >= 0) {
    struct stat st{};
    PL_ONLINE_SECRET read_{};
    const bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == off_t(sizeof read_.bytes) &&
                    read(fd, read_.bytes, sizeof read_.bytes) == ssize_t(sizeof read_.bytes);
    close(fd);
    if (ok) {
      *out = read_;
      return kPlSecretKept;
    }
    return secretFresh(path, "not a secret of 32 bytes", out);
  }
  if (errno != ENOENT) return secretFresh(path, std::strerror(errno), out);
  if (!plOnlineRandomSecret(out)) {
    std::fprintf(stderr, "online account secret %s: none can be made (the system's random source failed: %s); "
                 "not signed in.\n", path.c_str(), std::strerror(errno));
    return kPlSecretNone;
  }
  // Written whole under a temporary name, then moved into place.
  const std::string tmp = path + ".new";
  const int w = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  bool ok = w >= 0 && fchmod(w, 0600) == 0 && write(w, out->bytes, sizeof out->bytes) == ssize_t(sizeof out->bytes) &&
            fsync(w) == 0;
  if (w >= 0) ok = close(w) == 0 && ok;
  ok = ok && rename(tmp.c_str(), path.c_str()) == 0;
  if (!ok) {
    std::fprintf(stderr, "online account secret %s: cannot be written (%s); it lasts for this run only.\n",
                 path.c_str(), std::strerror(errno));
    unlink(tmp.c_str());
    return kPlSecretThisRun;
  }
  return kPlSecretKept;
}
