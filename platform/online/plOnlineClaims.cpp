/*
 * Keeps a list of claims in a small text file: a head line with the version, then one line per
 * claim with account, identity and service name. Adding a claim loads the whole list, changes it
 * in memory and writes the whole file back, so nothing is held between calls. The order of the
 * lines is the age of the claims, oldest first. A file that cannot be used counts as an empty
 * list. Both versions are read, but only version 2 is written.
 */
#include "platform/online/plOnlineClaims.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/online/plOnlineSecret.h"
#include "platform/plHostFile.h"

namespace {

constexpr char kClaimsHead[] = "KYOC 2\n";
constexpr char kClaimsHeadOne[] = "KYOC 1\n";
constexpr size_t kClaimsHeadSize = sizeof kClaimsHead - 1;
// Both heads must have the same length, because the parser compares and skips either one with the
// single size above.
static_assert(sizeof kClaimsHeadOne == sizeof kClaimsHead);
// The longest line: an account of ten digits, the identity and the name.
constexpr size_t kClaimsLineMax = 10 + 1 + 64 + 1 + kPlClaimNameMax;
// The largest file: the head and every line at its longest with its end of line.
constexpr size_t kClaimsFileMax = kClaimsHeadSize + kPlClaimsMax * (kClaimsLineMax + 1);

// Control characters are refused because a line end inside a name would split its line in the
// file. Spaces are fine, as the name comes last, and so are bytes above 0x7F, as in UTF-8 text.
bool claimsNameOk(const std::string& name) {
  return !name.empty() && name.size() <= kPlClaimNameMax &&
         std::none_of(name.begin(), name.end(), [](char c) { return uint8_t(c) < 0x20 || c == 0x7F; });
}

// An account number as the file writes it: 1 to 4294967295, no leading zero.
bool claimsAccount(const std::string& text, uint32_t* out) {
  // At most ten digits keeps the sum far below the 64-bit limit, so the range test after the loop
  // sees the true value. Refusing a leading zero also refuses account 0.
  if (text.empty() || text.size() > 10 || text[0] == '0') return false;
  uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + uint64_t(c - '0');
  }
  if (v > UINT32_MAX) return false;
  *out = uint32_t(v);
  return true;
}

// Reads the identity as two lowercase hex digits per byte, high digit first: "a7" gives 10, then
// 10 * 16 + 7 = 167. A "-" stands for an identity not known and leaves out as it is.
bool claimsIdentity(const std::string& text, PL_ONLINE_CLAIM* out) {
  if (text == "-") return true;
  if (text.size() != 2 * sizeof out->identity) return false;
  for (size_t i = 0; i < sizeof out->identity; ++i) {
    uint8_t b = 0;
    for (size_t k = 0; k < 2; ++k) {
      const char c = text[2 * i + k];
      const int v = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
      if (v < 0) return false;
      b = uint8_t(b << 4 | v);
    }
    out->identity[i] = b;
  }
  // Set only after every digit was accepted, so a half-read identity is not marked as known.
  out->known = true;
  return true;
}

// One line of a file of `version` (1 or 2).
bool claimsLine(const std::string& line, int version, PL_ONLINE_CLAIM* out) {
  // Filled locally and moved out at the end, so a refused line leaves *out unchanged.
  PL_ONLINE_CLAIM c;
  const size_t first = line.find(' ');
  if (first == std::string::npos || !claimsAccount(line.substr(0, first), &c.account)) return false;
  size_t name = first + 1;
  // A version 1 line has no identity field; its name follows the account directly.
  if (version == 2) {
    const size_t second = line.find(' ', name);
    if (second == std::string::npos || !claimsIdentity(line.substr(name, second - name), &c)) return false;
    name = second + 1;
  }
  // Takes the rest of the line, so spaces inside the name survive.
  c.service = line.substr(name);
  if (!claimsNameOk(c.service)) return false;
  *out = std::move(c);
  return true;
}

// Reads the file whole. -1: it does not exist; 0: it cannot be read or is
// too large (*why says so); 1: read.
int claimsRead(const std::string& path, std::vector<uint8_t>* bytes, std::string* why) {
  PlOpenFail fail = PlOpenFail::kNone;
  // O_NOFOLLOW makes the open fail when the path's last part is a symbolic link.
  const int fd = plOpenFile(path, O_RDONLY | O_NOFOLLOW, &fail, why);
  if (fd < 0) return fail == PlOpenFail::kMissing ? -1 : 0;
  struct stat st{};
  // Type and size are checked before the buffer is made, so an oversized file costs no memory and
  // a directory or pipe is not read.
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0 && size_t(st.st_size) <= kClaimsFileMax;
  if (ok) {
    bytes->resize(size_t(st.st_size));
    // A single read must deliver the full size; fewer bytes count as a failure.
    ok = read(fd, bytes->data(), bytes->size()) == ssize_t(bytes->size());
  }
  close(fd);
  if (!ok) *why = "not a claims file of at most " + std::to_string(kClaimsFileMax) + " bytes";
  return ok ? 1 : 0;
}

}  // namespace

// Writes what plOnlineClaimsParse reads back. Names are not checked here, so callers must pass
// only names that claimsNameOk accepts.
std::vector<uint8_t> plOnlineClaimsFile(const std::vector<PL_ONLINE_CLAIM>& claims) {
  std::string text(kClaimsHead);
  for (const PL_ONLINE_CLAIM& c : claims) {
    text += std::to_string(c.account) + ' ';
    if (c.known) {
      static constexpr char kHex[] = "0123456789abcdef";
      for (uint8_t b : c.identity) {
        text += kHex[b >> 4];
        text += kHex[b & 15];
      }
    } else {
      text += '-';
    }
    text += ' ' + c.service + '\n';
  }
  return std::vector<uint8_t>(text.begin(), text.end());
}

// All or nothing: claims is emptied first and filled only when every line was good. A file with
// the head alone is valid and gives an empty list.
bool plOnlineClaimsParse(const uint8_t* bytes, size_t size, std::vector<PL_ONLINE_CLAIM>* claims, std::string* why) {
  claims->clear();
  int version = 0;
  if (size >= kClaimsHeadSize && std::memcmp(bytes, kClaimsHead, kClaimsHeadSize) == 0) version = 2;
  if (size >= kClaimsHeadSize && std::memcmp(bytes, kClaimsHeadOne, kClaimsHeadSize) == 0) version = 1;
  if (version == 0) {
    *why = "not a claims file";
    return false;
  }
  std::vector<PL_ONLINE_CLAIM> read;
  for (size_t at = kClaimsHeadSize; at < size;) {
    const auto* end = static_cast<const uint8_t*>(std::memchr(bytes + at, '\n', size - at));
    // Every line needs its end, the last one too, so a file cut off in the middle of a claim is
    // refused instead of yielding a shortened name.
    if (!end) {
      *why = "its last line is cut short";
      return false;
    }
    const std::string line(reinterpret_cast<const char*>(bytes + at), size_t(end - (bytes + at)));
    PL_ONLINE_CLAIM c;
    if (!claimsLine(line, version, &c)) {
      *why = "line " + std::to_string(read.size() + 2) + " is no claim";
      return false;
    }
    // Tested before the push, so a file with exactly kPlClaimsMax claims still passes.
    if (read.size() >= kPlClaimsMax) {
      *why = "more than " + std::to_string(kPlClaimsMax) + " claims";
      return false;
    }
    read.push_back(std::move(c));
    at = size_t(end - bytes) + 1;
  }
  *claims = std::move(read);
  return true;
}

std::vector<PL_ONLINE_CLAIM> plOnlineClaimsLoad(const std::string& path) {
  std::vector<uint8_t> bytes;
  std::vector<PL_ONLINE_CLAIM> claims;
  std::string why;
  const int got = claimsRead(path, &bytes, &why);
  // A missing file is the normal state before the first claim, so it gives an empty list without a
  // message.
  if (got < 0) return claims;
  if (got > 0 && plOnlineClaimsParse(bytes.data(), bytes.size(), &claims, &why)) return claims;
  std::fprintf(stderr, "online claims %s: %s; taken as none (written anew on the next claim).\n", path.c_str(),
               why.c_str());
  return {};
}

// True means the claim is in the file, newly written or there before; false means it is not
// remembered, with the reason on stderr.
bool plOnlineClaimsAdd(const std::string& path, const PL_ONLINE_CLAIM& claim) {
  if (!claimsNameOk(claim.service) || claim.account == 0) {
    std::fprintf(stderr, "online claims %s: the claim of account %u on %.64s%s is not remembered: its name is not "
                 "1 to %zu bytes of text.\n", path.c_str(), unsigned(claim.account), claim.service.c_str(),
                 claim.service.size() > 64 ? "..." : "", kPlClaimNameMax);
    return false;
  }
  std::vector<PL_ONLINE_CLAIM> claims = plOnlineClaimsLoad(path);
  // An equal claim needs no write and keeps its place in the order of age.
  if (std::find(claims.begin(), claims.end(), claim) != claims.end()) return true;
  // A claim of version 1 of the account and name gives way to one that knows the identity.
  claims.erase(std::remove_if(claims.begin(), claims.end(),
                              [&](const PL_ONLINE_CLAIM& c) {
                                return !c.known && c.account == claim.account && c.service == claim.service;
                              }),
               claims.end());
  claims.push_back(claim);
  // Loading gives at most kPlClaimsMax claims and one was added, so the list is over by one at
  // most and dropping the front, the oldest, is enough.
  if (claims.size() > kPlClaimsMax) {
    std::fprintf(stderr, "online claims %s: at most %zu claims are kept; the oldest (account %u on %s) is "
                 "forgotten.\n", path.c_str(), kPlClaimsMax, unsigned(claims.front().account),
                 claims.front().service.c_str());
    claims.erase(claims.begin());
  }
  const std::vector<uint8_t> file = plOnlineClaimsFile(claims);
  // The message below reads errno from this write, so no call that may change it belongs in
  // between.
  if (plOnlineWriteOwnerOnly(path, file.data(), file.size())) return true;
  std::fprintf(stderr, "online claims %s: cannot be written (%s); the claim of account %u on %s is not "
               "remembered.\n", path.c_str(), plOnlineWriteError(errno).c_str(), unsigned(claim.account),
               claim.service.c_str());
  return false;
}

// Puts the claims beside the secret: "a/user.key" gives "a/user.claims", while a path without that
// ending, such as "a/user", just gets ".claims" added.
std::string plOnlineClaimsPath(const std::string& secretPath) {
  static constexpr char kKey[] = ".key";
  const size_t n = sizeof kKey - 1;
  std::string path = secretPath;
  if (path.size() >= n && path.compare(path.size() - n, n, kKey) == 0) path.resize(path.size() - n);
  return path + ".claims";
}
