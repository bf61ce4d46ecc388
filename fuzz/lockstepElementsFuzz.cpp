// The elements the lockstep reads from the peer: byte 0 picks the reader
// (round-trip echo, delay announcement, start values, value side message,
// progress record of the exchange); the rest are the peer's bytes.
#include <cstring>

#include "fuzz/fuzzSupport.h"
#include "online/gmNetLockstep.h"
#include "online/gmNetProgress.h"
#include "online/net/aoRtt.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kFuzzMaxInput || size < 1) return 0;
  FuzzRegionCopy bytes(data + 1, size - 1);
  const auto length = static_cast<int32_t>(size - 1);
  uint8_t fixed[32] = {};
  std::memcpy(fixed, data + 1, size - 1 < sizeof fixed ? size - 1 : sizeof fixed);
  switch (data[0] % 5) {
    case 0: {
      AO_RTT_STATS stats;
      for (uint32_t frame = 0; frame < 70; ++frame) aoRttTakeEcho(&stats, frame, fixed);
      if (stats.count > 70 || stats.highest > 69) abort();
      break;
    }
    case 1: {
      int32_t delay = 0;
      if (aoRttTakeAnnounce(fixed, &delay) == 1 && (delay < 2 || delay > 15)) abort();
      break;
    }
    case 2: {
      uint32_t word = 0, seed = 0;
      if (gmNetTakeStart(fixed, &word, &seed) == 1 && (word >> 24) > 7) abort();
      break;
    }
    case 3: {
      GM_NET_VALUES own, merged;
      gmNetMergeValues(own, bytes.data(), length, &merged);
      break;
    }
    default: {
      GM_NET_PROGRESS p{};
      if (gmNetProgressRead(&p, fixed) && (p.specialCleared > 0x7F || p.flags > 0x0FFFFFFFu)) abort();
      break;
    }
  }
  return 0;
}
