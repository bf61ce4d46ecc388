// A peer's payload as the input channel reads it: header acceptance, then
// the input records (acknowledgements and inputs) on the unreliable queue or
// a side message on the reliable one, then the confirmation and, when ready,
// the frame's inputs. Byte 0 picks the member (bit 0) and the queue (bit 1);
// byte 1 is the delay; the rest is the payload. Phase 6, both members active.
#include <cstdlib>

#include "fuzz/fuzzSupport.h"
#include "online/net/aoContext.h"
#include "online/net/aoSync.h"
#include "online/net/aoSyncInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kFuzzMaxInput || size < 2) return 0;
  FuzzInput input;
  fuzzHeapStart();
  const int32_t member = data[0] & 1;
  const int32_t queue = (data[0] >> 1) & 1;
  FuzzRegionCopy packet(data + 2, size - 2);
  const int32_t length = int32_t(size - 2 > 2048 ? 2048 : size - 2);
  AO_SYNC_MEMBERS members;
  members.count = 2;
  members.active[0] = members.active[1] = 1;
  aoNetModeSet(kAoModeOnline);
  aoSyncCreate();
  aoSyncSetPhase(6);
  aoSyncOpenInput(data[1], 16);
  uint32_t sum = 0;
  if (aoSyncInputChannel* c = aoCtx().inputChannel) {
    bool ok = queue ? c->ReadSide(members, member, packet.data(), length)
                    : c->ReadInput(members, member, packet.data(), length);
    if (ok) {
      c->Confirm(members);
      const uint32_t top = c->current + uint32_t(c->delay) + 2;
      if (c->memberConfirmed[member] > top || c->confirmed > top) std::abort();
      if (c->acked[0] >= c->current || c->acked[1] >= c->current) std::abort();
      if (c->sides[1 + member].length > c->sideCapacity) std::abort();
      if (c->Ready()) {
        for (int32_t m = 0; m < 2; ++m) sum += aoSyncLoad32(aoSyncInputGet(m));
      }
    }
  }
  aoSyncDropChannels();
  aoSyncManagerDelete();
  volatile uint32_t sink = sum;
  (void)sink;
  return 0;
}
