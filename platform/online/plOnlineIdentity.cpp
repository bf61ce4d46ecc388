#include "platform/online/plOnlineIdentity.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/online/plOnlineSecret.h"
#include "platform/plHostFile.h"

namespace {

constexpr char kIdentityMagic[4] = {'K', 'Y', 'O', 'I'};
constexpr uint8_t kIdentityVersion = 1;
constexpr size_t kIdentityFileSize = sizeof kIdentityMagic + 1 + kPlIdentitySeedSize;

// Reads the identity at path: 1 read, 0 none there, -1 not usable (*why).
int identityRead(const std::string& path, uint8_t seed[kPlIdentitySeedSize], std::string* why) {
  std::string bytes;
  switch (plReadWholeFile(path, kIdentityFileSize, &bytes)) {
    case PlReadResult::kMissing: return 0;
    case PlReadResult::kNotAFile: *why = "not a regular file"; return -1;
    case PlReadResult::kUnreadable: *why = "cannot be read"; return -1;
    case PlReadResult::kTooLarge: *why = "not an identity file (it is too large)"; return -1;
    case PlReadResult::kOk: break;
  }
  if (!plOnlineIdentityParse(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), seed, why)) return -1;
  sodium_memzero(bytes.data(), bytes.size());
  // Once readable by others, it is made its owner's alone (and said).
  struct stat st{};
  if (stat(path.c_str(), &st) == 0 && (st.st_mode & 077) && chmod(path.c_str(), 0600) == 0) {
    std::fprintf(stderr, "online service identity %s: was readable by others (mode %03o); made readable by its owner "
                 "only.\n", path.c_str(), unsigned(st.st_mode & 0777));
  }
  return 1;
}

// Makes the identity file at path, unless another has made one meanwhile.
// False with *why when it cannot be made.
bool identityMake(const std::string& path, std::string* why) {
  uint8_t seed[kPlIdentitySeedSize];
  if (!plOnlineRandomBytes(seed, sizeof seed)) {
    *why = std::string("cannot be made (the system's random source failed: ") + std::strerror(errno) + ")";
    return false;
  }
  const std::vector<uint8_t> file = plOnlineIdentityFile(seed);
  sodium_memzero(seed, sizeof seed);
  // Written whole under a name of its own, then linked into place: a link
  // never replaces a file, so that of copies starting at once the first
  // makes the identity and the others take it.
  std::string tmp = path + ".new-XXXXXX";
  const int fd = mkostemp(tmp.data(), O_CLOEXEC);
  bool ok = fd >= 0 && fchmod(fd, 0600) == 0 && write(fd, file.data(), file.size()) == ssize_t(file.size()) &&
            fsync(fd) == 0;
  if (fd >= 0) ok = close(fd) == 0 && ok;
  ok = ok && (link(tmp.c_str(), path.c_str()) == 0 || errno == EEXIST);
  const int err = errno;
  if (fd >= 0) unlink(tmp.c_str());
  if (!ok) *why = "cannot be made (" + plOnlineWriteError(err) + ")";
  return ok;
}

}  // namespace

std::string plOnlineIdentityPath(const std::string& storePath) {
  return storePath + ".identity";
}

std::vector<uint8_t> plOnlineIdentityFile(const uint8_t seed[kPlIdentitySeedSize]) {
  std::vector<uint8_t> b(kIdentityMagic, kIdentityMagic + sizeof kIdentityMagic);
  b.push_back(kIdentityVersion);
  b.insert(b.end(), seed, seed + kPlIdentitySeedSize);
  return b;
}

bool plOnlineIdentityParse(const uint8_t* bytes, size_t size, uint8_t seed[kPlIdentitySeedSize], std::string* why) {
  if (size != kIdentityFileSize || std::memcmp(bytes, kIdentityMagic, sizeof kIdentityMagic) != 0) {
    *why = "not an identity file of " + std::to_string(kIdentityFileSize) + " bytes";
    return false;
  }
  if (bytes[4] != kIdentityVersion) {
    *why = "an identity file of another version (" + std::to_string(bytes[4]) + ")";
    return false;
  }
  std::memcpy(seed, bytes + 5, kPlIdentitySeedSize);
  return true;
}

bool plOnlineIdentityLoad(const std::string& path, PL_SIGNIN_SIGNER* out, std::string* why) {
  uint8_t seed[kPlIdentitySeedSize];
  int got = identityRead(path, seed, why);
  if (got == 0) {
    if (!identityMake(path, why)) return false;
    got = identityRead(path, seed, why);
    if (got == 0) *why = "vanished as it was made";
  }
  if (got <= 0) return false;
  *out = plSignInSigner(seed);
  sodium_memzero(seed, sizeof seed);
  return true;
}

bool plOnlineIdentityFresh(PL_SIGNIN_SIGNER* out) {
  uint8_t seed[kPlIdentitySeedSize];
  if (!plOnlineRandomBytes(seed, sizeof seed)) return false;
  *out = plSignInSigner(seed);
  sodium_memzero(seed, sizeof seed);
  return true;
}
