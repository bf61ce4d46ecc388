// The lobby service store's write-ahead log as the store looks at it before
// it opens the store: whatever the bytes, a verdict, and a reason with a
// refusal.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzzSupport.h"
#include "platform/online/plOnlineStoreLog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kFuzzMaxInput) return 0;
  FuzzInput input;
  // An exact copy: the reader gets nothing past the input to lean on.
  const std::vector<uint8_t> bytes(data, data + size);
  std::string why;
  if (!plOnlineStoreLogWhole(bytes.data(), bytes.size(), &why) && why.empty()) {
    std::fprintf(stderr, "store log fault: refused without a reason\n");
    std::abort();
  }
  return 0;
}
