/*
 * Keeps fixed-size packet rings, one per row, in a single heap block beside one staged payload. A
 * payload is staged first; the flush empties the rings and then files it through the same push
 * that takes other packets, so whatever was pushed before a flush is gone after it. Readers ask by
 * row and age and get null or 0 for what is not there.
 */
#include "online/net/aoNetQueue.h"

#include <cstring>

#include "framework/kyMalloc.h"

bool aoNetQueueInit(AO_NET_QUEUE* queue, int32_t capacity) {
  // Frees first so that a second init does not leak the old block; rings must therefore be null or
  // a live block on entry.
  aoNetQueueFree(queue);
  queue->rows = kAoNetQueueRows;
  queue->limit = kAoNetPacketMax;
  queue->capacity = 0;
  queue->stagedLength = 0;
  if (capacity <= 0) return false;
  const size_t size = sizeof(AO_NET_PACKET) * size_t(kAoNetQueueRows) * size_t(capacity);
  queue->rings = static_cast<AO_NET_PACKET*>(kyNew(size));
  if (!queue->rings) return false;
  queue->capacity = capacity;
  return true;
}

void aoNetQueueFree(AO_NET_QUEUE* queue) {
  if (queue->rings) kyDelete(queue->rings);
  queue->rings = nullptr;
  queue->capacity = 0;
  queue->stagedLength = 0;
  for (int32_t r = 0; r < kAoNetQueueRows; ++r) queue->start[r] = queue->count[r] = 0;
}

void aoNetQueuePush(int32_t row, const void* bytes, AO_NET_QUEUE* queue, int32_t length) {
  if (row < 0 || row >= queue->rows || length <= 0 || length > queue->limit || !queue->rings) return;
  const int32_t cap = queue->capacity;
  if (queue->count[row] == cap) {
    // With cap 4, start 3 and count 4, start becomes 0 and count 3, so the new packet lands in
    // slot 3, where the oldest was.
    queue->start[row] = (queue->start[row] + 1) % cap;
    --queue->count[row];
  }
  AO_NET_PACKET& p = queue->rings[row * cap + (queue->start[row] + queue->count[row]) % cap];
  std::memcpy(p.bytes, bytes, size_t(length));
  p.length = length;
  ++queue->count[row];
}

void aoNetQueueFlush(int32_t row, AO_NET_QUEUE* queue) {
  for (int32_t r = 0; r < kAoNetQueueRows; ++r) queue->start[r] = queue->count[r] = 0;
  // A row such as -1 files nothing, yet the staged payload is still cleared, so it cannot turn up
  // in a later flush.
  if (queue->stagedLength > 0) aoNetQueuePush(row, queue->staged, queue, queue->stagedLength);
  queue->stagedLength = 0;
}

void aoNetQueueStage(AO_NET_QUEUE* queue, const void* bytes, int32_t length) {
  if (length <= 0 || length > kAoNetPacketMax) return;
  std::memcpy(queue->staged, bytes, size_t(length));
  queue->stagedLength = length;
}

const AO_NET_PACKET* aoNetQueueAt(const AO_NET_QUEUE* queue, int32_t row, int32_t i) {
  if (row < 0 || row >= queue->rows || i < 0 || i >= queue->count[row]) return nullptr;
  return &queue->rings[row * queue->capacity + (queue->start[row] + i) % queue->capacity];
}

int32_t aoNetQueueCount(const AO_NET_QUEUE* queue, int32_t row) {
  return row >= 0 && row < queue->rows ? queue->count[row] : 0;
}

int32_t aoP2PPacketSplit(const uint8_t* packet, uint32_t size, int32_t* payloadLength) {
  if (size <= 2 || size > uint32_t(kAoNetPacketMax) + 2) return -1;
  // The id is little-endian: a 10-byte packet ending in 01 00 is 8 payload bytes for queue 1.
  const uint32_t id = uint32_t(packet[size - 2]) | uint32_t(packet[size - 1]) << 8;
  *payloadLength = int32_t(size - 2);
  return int32_t(id & 1);
}
