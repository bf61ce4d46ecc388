/*
 * Exchanges one fixed-size element per member and an optional side message, keeping the latest of
 * each. Send turns whatever is flagged into payloads stamped by the manager and clears the flags,
 * so one write goes out once. Receive walks both queues for each member and passes every payload
 * to Read, which stores it by header counter.
 */
#include "online/net/aoSyncMsg.h"

#include <cstring>

#include "framework/kyMalloc.h"
#include "online/net/aoContext.h"
#include "online/net/aoLobbySession.h"

aoSyncMsgChannel::aoSyncMsgChannel(uint8_t size, uint8_t sideCapacity) : size(size), sideCapacity(sideCapacity) {
  kind = kAoSyncKindMsg;
  // With size 4 and side capacity 4: 12 bytes to send, 8 for two elements, 12 for three side
  // records, 32 in all.
  const size_t bytes = size_t(kAoSyncHeaderSize + size) + 2u * size + 3u * sideCapacity;
  block = static_cast<uint8_t*>(kyNew(bytes));
  if (!block) return;
  std::memset(block, 0, bytes);
  uint8_t* p = block;
  sendBuffer = p;
  p += kAoSyncHeaderSize + size;
  for (Element& e : elements) {
    e.bytes = p;
    p += size;
  }
  for (AO_SYNC_SIDE& s : sides) {
    s.bytes = p;
    p += sideCapacity;
  }
}

aoSyncMsgChannel::~aoSyncMsgChannel() { kyDelete(block); }

int32_t aoSyncMsgChannel::Send(int32_t force) {
  if (aoSyncOffline()) return force;
  aoNetSync* sync = aoCtx().sync;
  int32_t sent = 0;
  if (written) {
    sync->Build(sendBuffer);
    aoSyncStage(0, sendBuffer, kAoSyncHeaderSize + size);
    written = 0;
    sent = 1;
  }
  if (sidePending) {
    uint8_t side[kAoSyncHeaderSize + 255];
    // A second Build gives the side message its own, newer counter than an element sent in the
    // same call.
    sync->Build(side);
    if (sides[0].length) std::memcpy(side + kAoSyncHeaderSize, sides[0].bytes, sides[0].length);
    aoSyncStage(1, side, kAoSyncHeaderSize + sides[0].length);
    sidePending = 0;
    return 1;
  }
  if (sent || !force) return sent;
  uint8_t keepAlive[kAoSyncHeaderSize];
  sync->Build(keepAlive);
  aoSyncStage(0, keepAlive, kAoSyncHeaderSize);
  return 1;
}

bool aoSyncMsgChannel::Read(const AO_SYNC_MEMBERS& members, int32_t member, int32_t queue, const uint8_t* bytes,
                            int32_t length) {
  AO_SYNC_HEADER header;
  const int32_t take = aoSyncTake(members, member, bytes, length, kAoSyncKindMsg, &header);
  // An ignored payload (0) still answers true so that reading goes on; only a protocol error stops
  // it.
  if (take <= 0) return take == 0;
  if (queue) {
    aoSyncSideKeep(&sides[1 + member], sideCapacity, header, bytes, length);
    return true;
  }
  Element& e = elements[member];
  // A bare keep-alive ends here, its header already taken. With counter 7 stored, a late 6 or a
  // repeated 7 is dropped.
  if (length - kAoSyncHeaderSize != size || !aoSyncNewer(header.counter, e.counter)) return true;
  e.counter = header.counter;
  e.length = size;
  std::memcpy(e.bytes, bytes + kAoSyncHeaderSize, size);
  return true;
}

void aoSyncMsgChannel::Receive() {
  aoLobbySession* session = aoCtx().session;
  if (!session) return;
  const AO_SYNC_MEMBERS members = aoSyncMembers();
  for (int32_t m = 0; m < members.count; ++m) {
    for (int32_t q = 0; q < 2; ++q) {
      const AO_NET_QUEUE* queue = q ? &session->Reliable() : &session->Unreliable();
      for (int32_t i = 0; i < aoNetQueueCount(queue, m); ++i) {
        const AO_NET_PACKET* p = aoNetQueueAt(queue, m, i);
        if (!Read(members, m, q, p->bytes, p->length)) return;  // the session is gone
      }
    }
  }
}
