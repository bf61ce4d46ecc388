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

constexpr char kClaimsHead[] = "KYOC 1\n";
constexpr size_t kClaimsNameMax = 255;
// The largest file: the head and every name at its longest with its end of line.
constexpr size_t kClaimsFileMax = sizeof kClaimsHead - 1 + kPlClaimsMax * (kClaimsNameMax + 1);

bool claimsNameOk(const std::string& name) {
  return !name.empty() && name.size() <= kClaimsNameMax &&
         std::none_of(name.begin(), name.end(), [](char c) { return uint8_t(c) < 0x20 || c == 0x7F; });
}

// Reads the file whole. -1: it does not exist; 0: it cannot be read or is
// too large (*why says so); 1: read.
int claimsRead(const std::string& path, std::vector<uint8_t>* bytes, std::string* why) {
  PlOpenFail fail = PlOpenFail::kNone;
  const int fd = plOpenFile(path, O_RDONLY | O_NOFOLLOW, &fail, why);
  if (fd < 0) return fail == PlOpenFail::kMissing ? -1 : 0;
  struct stat st{};
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0 && size_t(st.st_size) <= kClaimsFileMax;
  if (ok) {
    bytes->resize(size_t(st.st_size));
    ok = read(fd, bytes->data(), bytes->size()) == ssize_t(bytes->size());
  }
  close(fd);
  if (!ok) *why = "not a claims file of at most " + std::to_string(kClaimsFileMax) + " bytes";
  return ok ? 1 : 0;
}

}  // namespace

std::vector<uint8_t> plOnlineClaimsFile(const std::vector<std::string>& services) {
  std::vector<uint8_t> b(kClaimsHead, kClaimsHead + sizeof kClaimsHead - 1);
  for (const std::string& s : services) {
    b.insert(b.end(), s.begin(), s.end());
    b.push_back('\n');
  }
  return b;
}

bool plOnlineClaimsParse(const uint8_t* bytes, size_t size, std::vector<std::string>* services, std::string* why) {
  services->clear();
  const size_t head = sizeof kClaimsHead - 1;
  if (size < head || std::memcmp(bytes, kClaimsHead, head) != 0) {
    *why = "not a claims file";
    return false;
  }
  std::vector<std::string> read;
  for (size_t at = head; at < size;) {
    const auto* end = static_cast<const uint8_t*>(std::memchr(bytes + at, '\n', size - at));
    if (!end) {
      *why = "its last line is cut short";
      return false;
    }
    const std::string name(reinterpret_cast<const char*>(bytes + at), size_t(end - (bytes + at)));
    if (!claimsNameOk(name)) {
      *why = "line " + std::to_string(read.size() + 2) + " is no claim";
      return false;
    }
    if (read.size() >= kPlClaimsMax) {
      *why = "more than " + std::to_string(kPlClaimsMax) + " claims";
      return false;
    }
    read.push_back(name);
    at = size_t(end - bytes) + 1;
  }
  *services = std::move(read);
  return true;
}

std::vector<std::string> plOnlineClaimsLoad(const std::string& path) {
  std::vector<uint8_t> bytes;
  std::vector<std::string> services;
  std::string why;
  const int got = claimsRead(path, &bytes, &why);
  if (got < 0) return services;
  if (got > 0 && plOnlineClaimsParse(bytes.data(), bytes.size(), &services, &why)) return services;
  std::fprintf(stderr, "online claims %s: %s; taken as none (written anew on the next claim).\n", path.c_str(),
               why.c_str());
  return {};
}

bool plOnlineClaimsAdd(const std::string& path, const std::string& service) {
  std::vector<std::string> services = plOnlineClaimsLoad(path);
  if (!claimsNameOk(service) || std::find(services.begin(), services.end(), service) != services.end()) return true;
  services.push_back(service);
  if (services.size() > kPlClaimsMax) services.erase(services.begin());
  const std::vector<uint8_t> file = plOnlineClaimsFile(services);
  if (plOnlineWriteOwnerOnly(path, file.data(), file.size())) return true;
  std::fprintf(stderr, "online claims %s: cannot be written (%s); the claim on %s is not remembered.\n",
               path.c_str(), std::strerror(errno), service.c_str());
  return false;
}

std::string plOnlineClaimsPath(const std::string& secretPath) {
  static constexpr char kKey[] = ".key";
  const size_t n = sizeof kKey - 1;
  std::string path = secretPath;
  if (path.size() >= n && path.compare(path.size() - n, n, kKey) == 0) path.resize(path.size() - n);
  return path + ".claims";
}
