// The lobby service's identity file, as the service reads it at start: the
// bytes are taken apart, and what they give signs the service's challenges.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzzSupport.h"
#include "platform/online/plOnlineIdentity.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kFuzzMaxInput) return 0;
  FuzzInput input;
  // An exact copy: the reader gets nothing past the input to lean on.
  const std::vector<uint8_t> bytes(data, data + size);
  uint8_t seed[kPlIdentitySeedSize];
  std::string why;
  if (!plOnlineIdentityParse(bytes.data(), bytes.size(), seed, &why)) {
    if (why.empty()) {
      std::fprintf(stderr, "identity file fault: refused without a reason\n");
      std::abort();
    }
    return 0;
  }
  // What is accepted is written back the same, and its key signs.
  if (plOnlineIdentityFile(seed) != bytes) {
    std::fprintf(stderr, "identity file fault: not written back as read\n");
    std::abort();
  }
  const PL_SIGNIN_SIGNER identity = plSignInSigner(seed);
  PL_SIGNIN_EXCHANGE nonce;
  PL_SIGNIN_CHALLENGE c;
  if (!plSignInExchange(&nonce)) return 0;
  plSignInChallenge(&c, identity, nonce.pub, 1);
  if (!plSignInChallengeSigned(c, nonce.pub, 1)) std::abort();
  return 0;
}
