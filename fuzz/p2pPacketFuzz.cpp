// A peer-to-peer packet as the session reads it: split into payload and
// queue id, then filed in a member's ring. The first byte picks the row and
// how many copies arrive; the rest is the packet, read at most 1026 bytes.
#include <cstdlib>

#include "fuzz/fuzzSupport.h"
#include "online/net/aoNetQueue.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kFuzzMaxInput || size < 1) return 0;
  FuzzInput input;
  fuzzHeapStart();
  FuzzRegionCopy block(data + 1, size - 1);
  const uint32_t trueSize = uint32_t(size - 1);
  const uint32_t readSize = trueSize > 1026 ? 1026 : trueSize;
  int32_t length = 0;
  const int32_t queue = aoP2PPacketSplit(block.data(), trueSize > 1026 ? trueSize : readSize, &length);
  if (queue < -1 || queue > 1) std::abort();
  if (queue < 0) return 0;
  if (length <= 0 || length > kAoNetPacketMax) std::abort();
  AO_NET_QUEUE q;
  if (!aoNetQueueInit(&q, queue ? 4 : 128)) return 0;
  const int32_t row = data[0] & 3;
  const int copies = 1 + (data[0] >> 2);
  for (int i = 0; i < copies; ++i) aoNetQueuePush(row, block.data(), &q, length);
  if (aoNetQueueCount(&q, row) > q.capacity) std::abort();
  aoNetQueueFlush(row, &q);
  aoNetQueueFree(&q);
  return 0;
}
