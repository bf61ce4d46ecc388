// What the special stage's lockstep reads from the peer: byte 0 picks the
// reader (start element, result-value side message, choice element); the
// rest are the peer's bytes.
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzzSupport.h"
#include "online/ssNetLockstep.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kFuzzMaxInput || size < 1) return 0;
  FuzzRegionCopy bytes(data + 1, size - 1);
  const auto length = static_cast<int32_t>(size - 1);
  uint8_t fixed[20] = {};
  std::memcpy(fixed, data + 1, size - 1 < sizeof fixed ? size - 1 : sizeof fixed);
  switch (data[0] % 3) {
    case 0: {
      int32_t values[4] = {};
      ssNetTakeStart(fixed, values);
      break;
    }
    case 1: {
      const int32_t own[3] = {1, 120, 3000};
      int32_t merged[3] = {};
      const int32_t r = ssNetMergeValues(own, bytes.data(), length, merged);
      // The merge never raises the count nor passes the time cap.
      if (r == 1 && (static_cast<uint32_t>(merged[1]) > 120u || merged[2] < 3000 || merged[2] > kSsNetTimeCap)) abort();
      break;
    }
    default: {
      uint8_t words[8] = {};
      ssNetTakeChoice(fixed, words);
      break;
    }
  }
  return 0;
}
