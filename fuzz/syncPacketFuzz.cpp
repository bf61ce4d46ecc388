// A peer's payload as the state and message channels read it: header
// acceptance, then the state slot, the message element or the side message.
// Byte 0 picks the member (bit 0) and the reader (bits 1-2: state, message
// element, side message); byte 1 is the element size; the rest is the
// payload, read twice (the second time as a repeat). The channels run at
// phase 5 with both members active.
#include <cstdlib>

#include "fuzz/fuzzSupport.h"
#include "online/net/aoContext.h"
#include "online/net/aoSync.h"
#include "online/net/aoSyncMsg.h"
#include "online/net/aoSyncState.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kFuzzMaxInput || size < 2) return 0;
  FuzzInput input;
  fuzzHeapStart();
  const int32_t member = data[0] & 1;
  const int32_t reader = (data[0] >> 1) & 3;
  const uint8_t n = data[1];
  FuzzRegionCopy packet(data + 2, size - 2);
  const int32_t length = int32_t(size - 2 > 2048 ? 2048 : size - 2);
  AO_SYNC_MEMBERS members;
  members.count = 2;
  members.active[0] = members.active[1] = 1;
  aoNetModeSet(kAoModeOnline);
  aoSyncCreate();  // no session: a manager all the same
  aoSyncSetPhase(5);
  uint32_t sum = 0;
  if (reader == 0) {
    aoSyncOpenState(n, 12);
    aoSyncStateChannel* channel = aoCtx().stateChannel;
    for (int k = 0; channel && k < 2; ++k) channel->Read(members, member, packet.data(), length);
    if (const uint8_t* e = aoSyncStatePeer(member)) {
      for (int32_t i = 0; i < n; ++i) sum += e[i];
    }
  } else {
    aoSyncOpenMsg(n, n);
    aoSyncMsgChannel* channel = aoCtx().msgChannel;
    for (int k = 0; channel && k < 2; ++k) channel->Read(members, member, reader - 1, packet.data(), length);
    if (const uint8_t* e = aoSyncMsgPeer(member)) {
      for (int32_t i = 0; i < n; ++i) sum += e[i];
    }
    if (aoSyncSideLen(member) > n) std::abort();
  }
  aoSyncDropChannels();
  aoSyncManagerDelete();
  volatile uint32_t sink = sum;
  (void)sink;
  return 0;
}
