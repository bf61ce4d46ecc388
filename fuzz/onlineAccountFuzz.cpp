// The player's online account file as the game reads it at start-up: the
// bytes are taken apart, and what they give is the account signed in with.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzzSupport.h"
#include "platform/online/plOnlineSecret.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kFuzzMaxInput) return 0;
  FuzzInput input;
  // An exact copy: the reader gets nothing past the input to lean on.
  const std::vector<uint8_t> bytes(data, data + size);
  uint32_t account = 0;
  PL_ONLINE_SECRET secret{};
  std::string why;
  if (!plOnlineAccountParse(bytes.data(), bytes.size(), &account, &secret, &why)) {
    if (why.empty()) {
      std::fprintf(stderr, "account file fault: refused without a reason\n");
      std::abort();
    }
    return 0;
  }
  // What is accepted is written back the same.
  if (account == 0 || plOnlineAccountFile(account, secret) != bytes) {
    std::fprintf(stderr, "account file fault: account %u accepted, or not written back as read\n", unsigned(account));
    std::abort();
  }
  return 0;
}
