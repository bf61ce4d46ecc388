// The file of the lobby services where the player's accounts signed in, as
// the game reads it when it signs in: the bytes are taken apart, and what
// they give decides which service identity the game takes at an address.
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
  std::vector<PL_ONLINE_CLAIM> claims;
  std::string why;
  if (!plOnlineClaimsParse(bytes.data(), bytes.size(), &claims, &why)) {
    if (why.empty() || !claims.empty()) {
      std::fprintf(stderr, "claims file fault: refused without a reason, or with claims kept\n");
      std::abort();
    }
    return 0;
  }
  // What is accepted is written back as this version's file, which reads
  // the same.
  const std::vector<uint8_t> again = plOnlineClaimsFile(claims);
  std::vector<PL_ONLINE_CLAIM> reread;
  if (claims.size() > kPlClaimsMax || !plOnlineClaimsParse(again.data(), again.size(), &reread, &why) ||
      reread != claims) {
    std::fprintf(stderr, "claims file fault: %zu claims accepted, or not read back as written\n", claims.size());
    std::abort();
  }
  return 0;
}
