// The session's packet queues: one staging area for the payload of this
// frame and, per lobby member, a ring of the packets of this frame (its own
// payload by loopback, the peer's from the network). All rings of a queue
// are one block made when the queue is made.
#pragma once
#include <cstdint>

inline constexpr int32_t kAoNetQueueRows = 2;
inline constexpr int32_t kAoNetPacketMax = 1024;

struct AO_NET_PACKET {
  uint8_t bytes[kAoNetPacketMax];
  int32_t length;
};

struct AO_NET_QUEUE {
  int32_t rows = 0;
  int32_t limit = 0;
  int32_t capacity = 0;
  uint8_t staged[kAoNetPacketMax];
  int32_t stagedLength = 0;
  AO_NET_PACKET* rings = nullptr;  // rows × capacity
  int32_t start[kAoNetQueueRows] = {};
  int32_t count[kAoNetQueueRows] = {};
};

// Makes the rings for capacity packets per row; false when the heap is full
// (the queue then holds nothing and takes nothing).
bool aoNetQueueInit(AO_NET_QUEUE* queue, int32_t capacity);
void aoNetQueueFree(AO_NET_QUEUE* queue);
// Files a packet in the row, dropping the row's oldest when full. An empty or
// oversized payload or a row outside the queue is ignored.
void aoNetQueuePush(int32_t row, const void* bytes, AO_NET_QUEUE* queue, int32_t length);
// Empties every row, then files the staged payload in the row (none for a
// row outside the queue) and clears the staging area.
void aoNetQueueFlush(int32_t row, AO_NET_QUEUE* queue);
// Copies a payload into the staging area (replacing one staged before).
void aoNetQueueStage(AO_NET_QUEUE* queue, const void* bytes, int32_t length);
// The i-th oldest packet of the row, null when none.
const AO_NET_PACKET* aoNetQueueAt(const AO_NET_QUEUE* queue, int32_t row, int32_t i);
int32_t aoNetQueueCount(const AO_NET_QUEUE* queue, int32_t row);

// A peer-to-peer packet is a payload followed by its 2-byte queue id (bit 0:
// the reliable queue). Given a packet of `size` bytes (its true size), answers
// the queue (0 unreliable, 1 reliable) and the payload length, or -1 for a
// packet to drop (2 bytes or less, or a payload above kAoNetPacketMax).
int32_t aoP2PPacketSplit(const uint8_t* packet, uint32_t size, int32_t* payloadLength);
