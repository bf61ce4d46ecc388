// The special stage's input records as the peer sends them: every 4 bytes
// one record, stored for the other slot of online co-op and read back by the
// queries of both slots, as the lockstep does each frame.
#include <cmath>
#include <cstdlib>

#include "fuzz/fuzzSupport.h"
#include "special_stage/base/ssInput.h"
#include "special_stage/base/ssMode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kFuzzMaxInput) return 0;
  ssCoopMode = kSsCoopOnline;
  ssInputInit();
  for (size_t at = 0; at + kSsNetInputBytes <= size; at += kSsNetInputBytes) {
    const SS_NET_INPUT record = ssNetInputRead(data + at);
    ssInputStoreRecord(record, (at / kSsNetInputBytes) & 1);
    const float sticks[2] = {ssInputStick(), ssInputStick2()};
    for (float s : sticks) {
      if (!(s >= -1.0f && s <= 1.0f)) std::abort();
    }
    const int32_t bits = ssInputActionHeld() + ssInputJumpPressed() + ssInputJumpHeld() + ssInputActionHeld2() +
                         ssInputActionPressed2() + ssInputJumpPressed2() + ssInputJumpHeld2();
    if (bits < 0 || bits > 7) std::abort();
    uint8_t back[kSsNetInputBytes];
    ssNetInputWrite(record, back);
    for (uint32_t i = 0; i < kSsNetInputBytes; ++i) {
      if (back[i] != data[at + i]) std::abort();
    }
  }
  ssInputRelease();
  return 0;
}
