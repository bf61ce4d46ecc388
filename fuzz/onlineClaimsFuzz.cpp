// The file of the lobby services where the player's account was claimed, as
// the game reads it when it signs in: the bytes are taken apart, and what
// they give decides whether a claim is made.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzzSupport.h"
#include "platform/online/plOnlineClaims.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kFuzzMaxInput) return 0;
  FuzzInput input;
  // An exact copy: the reader gets nothing past the input to lean on.
  const std::vector<uint8_t> bytes(data, data + size);
  std::vector<std::string> services;
  std::string why;
  if (!plOnlineClaimsParse(bytes.data(), bytes.size(), &services, &why)) {
    if (why.empty() || !services.empty()) {
      std::fprintf(stderr, "claims file fault: refused without a reason, or with services kept\n");
      std::abort();
    }
    return 0;
  }
  // What is accepted is written back the same.
  if (services.size() > kPlClaimsMax || plOnlineClaimsFile(services) != bytes) {
    std::fprintf(stderr, "claims file fault: %zu services accepted, or not written back as read\n", services.size());
    std::abort();
  }
  return 0;
}
