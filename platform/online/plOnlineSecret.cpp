/*
 * Makes random secrets and account numbers and keeps them in files for their owner alone. Both
 * loaders go the same way: a usable file is read, a missing one is made, and an unusable one is
 * left alone while new values serve this run. The state returned tells the caller which:
 * kPlSecretKept when the file holds the values, kPlSecretThisRun when they end with the process,
 * kPlSecretNone when there is nothing to sign in with.
 */
#include "platform/online/plOnlineSecret.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/plHostFile.h"

bool plOnlineRandomBytes(void* out, size_t size) {
  // libsodium ends the process when its source fails; a probe of the same
  // source first keeps to the rule that a failed source signs no one in and
  // invents nothing.
  uint8_t probe = 0;
  ssize_t n;
  // A signal may interrupt the call before it gives a byte; that is no failure of the source, so
  // it is tried again.
  do {
    n = getrandom(&probe, 1, 0);
  } while (n < 0 && errno == EINTR);
  if (n != 1) return false;
  // sodium_init() returns 1 when it was already done, so only a negative result fails. The static
  // keeps the first result for the life of the process, a failure too.
  static const bool ready = sodium_init() >= 0;
  if (!ready) return false;
  randombytes_buf(out, size);
  return true;
}

std::string plOnlineWriteError(int err) {
  if (err == ENOSPC || err == EDQUOT) return "the disk is full";
  if (err == EFBIG) return "the limit on the size of a file (ulimit -f) was reached";
  return std::strerror(err);
}

bool plOnlineRandomSecret(PL_ONLINE_SECRET* out) {
  return plOnlineRandomBytes(out->bytes, sizeof out->bytes);
}

namespace {

constexpr char kSecretAccountMagic[4] = {'K', 'Y', 'O', 'A'};
constexpr uint8_t kSecretAccountVersion = 1;
// Magic at 0, version at 4, account number at 5 (low byte first), secret from 9.
// plOnlineAccountFile() and plOnlineAccountParse() both rely on these offsets.
constexpr size_t kSecretAccountSize = 4 + 1 + 4 + kPlOnlineSecretSize;

// A fresh secret in place of the file's; none when the random source failed.
PL_ONLINE_SECRET_STATE secretFresh(const std::string& path, const std::string& why, PL_ONLINE_SECRET* out) {
  if (!plOnlineRandomSecret(out)) {
    std::fprintf(stderr, "online account secret %s: %s, and no new one can be made (the system's random source "
                 "failed: %s); not signed in.\n", path.c_str(), why.c_str(), std::strerror(errno));
    return kPlSecretNone;
  }
  std::fprintf(stderr, "online account secret %s: %s; signing in with a new one for this run.\n", path.c_str(),
               why.c_str());
  return kPlSecretThisRun;
}

// Reads the whole file when it is a regular file of `size` bytes. -1: it
// does not exist; 0: it cannot be read or has another size (*why says so);
// 1: read.
int secretRead(const std::string& path, uint8_t* bytes, size_t size, std::string* why) {
  PlOpenFail fail = PlOpenFail::kNone;
  const int fd = plOpenFile(path, O_RDONLY | O_NOFOLLOW, &fail, why);
  // The callers write a new file only on -1. Every other failure must therefore stay 0, or a file
  // that merely could not be read would be replaced.
  if (fd < 0) return fail == PlOpenFail::kMissing ? -1 : 0;
  struct stat st{};
  // Size and bytes come from the same open descriptor, so a file renamed into place meanwhile
  // cannot mix the two. A longer file is refused, not cut short.
  const bool ok = fstat(fd, &st) == 0 && st.st_size == off_t(size) && read(fd, bytes, size) == ssize_t(size);
  close(fd);
  if (!ok) *why = "not a secret of " + std::to_string(size) + " bytes";
  return ok ? 1 : 0;
}

bool secretWrite(const std::string& path, const uint8_t* bytes, size_t size) {
  // A failed write does not void the values: the caller goes on with them and returns
  // kPlSecretThisRun.
  if (plOnlineWriteOwnerOnly(path, bytes, size)) return true;
  std::fprintf(stderr, "online account secret %s: cannot be written (%s); it lasts for this run only.\n",
               path.c_str(), std::strerror(errno));
  return false;
}

bool secretNone(const std::string& path, PL_ONLINE_SECRET* out) {
  // The result is the reverse of the other helpers': true means that there is no secret, false
  // that *out holds a new one.
  if (plOnlineRandomSecret(out)) return false;
  std::fprintf(stderr, "online account secret %s: none can be made (the system's random source failed: %s); "
               "not signed in.\n", path.c_str(), std::strerror(errno));
  return true;
}

}  // namespace

bool plOnlineWriteOwnerOnly(const std::string& path, const uint8_t* bytes, size_t size) {
  // Written beside the target and renamed over it, which replaces it in one step: a reader finds
  // the old file or the whole new one, never a part.
  const std::string tmp = path + ".new";
  const int w = plOpenFile(tmp, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, nullptr, nullptr, 0600);
  // The mode given at opening counts only for a file it creates, so fchmod also covers a leftover
  // ".new", before any byte is written. fsync comes before the rename, or a crash could leave the
  // final name on a file without its contents.
  bool ok = w >= 0 && fchmod(w, 0600) == 0 && write(w, bytes, size) == ssize_t(size) && fsync(w) == 0;
  // close() stands first so that it runs even when an earlier step failed.
  if (w >= 0) ok = close(w) == 0 && ok;
  ok = ok && rename(tmp.c_str(), path.c_str()) == 0;
  if (!ok) {
    // unlink() may change errno, which the callers print as the reason.
    const int why = errno;
    unlink(tmp.c_str());
    errno = why;
  }
  return ok;
}

PL_ONLINE_SECRET_STATE plOnlineLoadSecret(const std::string& path, PL_ONLINE_SECRET* out) {
  // Read into a local, so that a short read leaves no part of a file in *out.
  PL_ONLINE_SECRET read_{};
  std::string why;
  const int got = secretRead(path, read_.bytes, sizeof read_.bytes, &why);
  if (got > 0) {
    *out = read_;
    return kPlSecretKept;
  }
  if (got == 0) return secretFresh(path, why, out);
  if (secretNone(path, out)) return kPlSecretNone;
  return secretWrite(path, out->bytes, sizeof out->bytes) ? kPlSecretKept : kPlSecretThisRun;
}

bool plOnlineRandomAccount(uint32_t* out) {
  // 0 is no valid account number (plOnlineAccountParse() refuses it), so it is drawn again; four
  // zeros in a row count as a failure.
  for (int attempt = 0; attempt < 4; ++attempt) {
    uint8_t r[4];
    if (!plOnlineRandomBytes(r, sizeof r)) return false;
    *out = uint32_t(r[0]) | uint32_t(r[1]) << 8 | uint32_t(r[2]) << 16 | uint32_t(r[3]) << 24;
    if (*out != 0) return true;
  }
  return false;
}

std::vector<uint8_t> plOnlineAccountFile(uint32_t account, const PL_ONLINE_SECRET& secret) {
  std::vector<uint8_t> b(kSecretAccountMagic, kSecretAccountMagic + sizeof kSecretAccountMagic);
  b.push_back(kSecretAccountVersion);
  // Low byte first whatever the machine, so that the file can be moved: account 258 is written 2,
  // 1, 0, 0.
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(account >> (8 * i)));
  b.insert(b.end(), secret.bytes, secret.bytes + sizeof secret.bytes);
  return b;
}

bool plOnlineAccountParse(const uint8_t* b, size_t size, uint32_t* account, PL_ONLINE_SECRET* out,
                          std::string* why) {
  // Must come first: the reads up to b[8] and the copy from b + 9 rely on this size.
  if (size != kSecretAccountSize) {
    *why = "not an account file of " + std::to_string(kSecretAccountSize) + " bytes";
    return false;
  }
  const uint32_t number = uint32_t(b[5]) | uint32_t(b[6]) << 8 | uint32_t(b[7]) << 16 | uint32_t(b[8]) << 24;
  if (std::memcmp(b, kSecretAccountMagic, sizeof kSecretAccountMagic) != 0) {
    *why = "not an account file";
  } else if (b[4] != kSecretAccountVersion) {
    *why = "an account file of another version (" + std::to_string(b[4]) + ")";
  } else if (number == 0) {
    *why = "an account file with account 0";
  } else {
    *account = number;
    // *account and *out are set only here, after all the checks, so a refused file changes
    // neither.
    std::memcpy(out->bytes, b + 9, sizeof out->bytes);
    return true;
  }
  return false;
}

PL_ONLINE_SECRET_STATE plOnlineLoadAccount(const std::string& path, uint32_t* account, PL_ONLINE_SECRET* out) {
  uint8_t b[kSecretAccountSize] = {};
  std::string why;
  const int got = secretRead(path, b, sizeof b, &why);
  if (got > 0) {
    // A file of the right size that does not parse goes on to the end of the function with its
    // reason in why, like one that could not be read.
    if (plOnlineAccountParse(b, sizeof b, account, out, &why)) return kPlSecretKept;
  } else if (got < 0) {
    // The first run: an account of its own.
    if (!plOnlineRandomAccount(account)) {
      std::fprintf(stderr, "online account %s: no account number can be made (the system's random source "
                   "failed: %s); not signed in.\n", path.c_str(), std::strerror(errno));
      return kPlSecretNone;
    }
    if (secretNone(path, out)) return kPlSecretNone;
    // Number and secret go into one file in one write, so that neither is ever kept without the
    // other.
    const std::vector<uint8_t> file = plOnlineAccountFile(*account, *out);
    if (!secretWrite(path, file.data(), file.size())) return kPlSecretThisRun;
    std::fprintf(stderr, "online account %s: this player's account is %u (moving the file moves it).\n",
                 path.c_str(), unsigned(*account));
    return kPlSecretKept;
  } else if (why.rfind("not a secret", 0) == 0) {
    // secretRead() speaks of a secret when the size is wrong; here the file is an account's. The
    // prefix tested must stay the same as the start of its message.
    why = "not an account file";
  }
  // A file that cannot be used is left as it is: a new account for this run.
  if (!plOnlineRandomAccount(account)) {
    std::fprintf(stderr, "online account %s: %s, and no new account number can be made (the system's random "
                 "source failed: %s); not signed in.\n", path.c_str(), why.c_str(), std::strerror(errno));
    return kPlSecretNone;
  }
  // Number and secret are both new here; nothing of the unusable file is taken over, and nothing
  // is written.
  return secretFresh(path, why, out);
}
