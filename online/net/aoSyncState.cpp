#include "online/net/aoSyncState.h"

#include <cstring>

#include "framework/kyMalloc.h"
#include "online/net/aoContext.h"
#include "online/net/aoLobbySession.h"

aoSyncStateChannel::aoSyncStateChannel(uint8_t size, uint16_t interval) : size(size), interval(interval) {
  kind = kAoSyncKindState;
  const size_t bytes = size_t(3) * (kAoSyncSlotHead + size);
  block = static_cast<uint8_t*>(kyNew(bytes));
  if (block) std::memset(block, 0, bytes);
}

aoSyncStateChannel::~aoSyncStateChannel() { kyDelete(block); }

bool aoSyncStateSeqCheck(const aoSyncStateChannel& channel, const AO_SYNC_MEMBERS& members) {
  if (channel.pass || channel.pending) return false;
  const uint32_t own = channel.Sequence(0);
  for (int32_t i = 0; i < members.count; ++i) {
    if (i == members.own || !members.active[i]) continue;
    const uint32_t theirs = channel.Sequence(1 + i);
    if (i < members.own ? !aoSyncNewer(theirs, own) : aoSyncNewer(own, theirs)) return false;
  }
  return true;
}

int32_t aoSyncStateChannel::Send(int32_t force) {
  if (aoSyncOffline()) return force;
  aoNetSync* sync = aoCtx().sync;
  if (!pending && aoSyncStateSeqCheck(*this, aoSyncMembers()) && ++turnFrames >= kAoSyncPassFrames) {
    pass = 1;  // an empty turn goes out so that the peer is not held
    pending = 1;
  }
  if (++sinceReliable < interval) return force;
  const bool quiet = sinceReliable >= kAoSyncGiveUpFrames && sync->sinceHeard >= kAoSyncGiveUpFrames;
  if (quiet || sinceReliable >= kAoSyncGiveUpCapFrames) {
    if (sync->endWait) sync->endWait = kAoSyncEndWaitDone;
    aoSyncGiveUp();
    return force;
  }
  if (!pending && !force) return 0;
  uint8_t* slot = Slot(0);
  sync->Build(slot);
  if (!pending) {
    aoSyncStage(0, slot, kAoSyncSlotHead + size);  // a repeat of the last turn keeps the link alive
    return 1;
  }
  aoSyncStore32(slot + kAoSyncHeaderSize, Sequence(0) + 1);
  aoSyncStage(1, slot, pass ? kAoSyncSlotHead : kAoSyncSlotHead + size);
  turnFrames = 0;
  pass = 0;
  pending = 0;
  sinceReliable = 0;
  return 1;
}

bool aoSyncStateChannel::Read(const AO_SYNC_MEMBERS& members, int32_t member, const uint8_t* bytes, int32_t length) {
  // Every payload's header counts (a peer already on the next phase sends
  // bare headers on another channel); only a state payload with its
  // sequence goes further.
  AO_SYNC_HEADER header;
  const int32_t take = aoSyncTake(members, member, bytes, length, kAoSyncKindState, &header);
  if (take <= 0) return take == 0;
  if (length < kAoSyncSlotHead) return true;
  uint8_t* slot = Slot(1 + member);
  if (!aoSyncNewer(aoSyncLoad32(bytes + kAoSyncHeaderSize), Sequence(1 + member))) return true;
  // A pass (header and sequence only) keeps the old element.
  std::memcpy(slot, bytes, size_t(length >= kAoSyncSlotHead + size ? kAoSyncSlotHead + size : kAoSyncSlotHead));
  return true;
}

void aoSyncStateChannel::Receive() {
  aoLobbySession* session = aoCtx().session;
  if (!session) return;
  const AO_SYNC_MEMBERS members = aoSyncMembers();
  for (AO_NET_QUEUE* queue : {&session->Reliable(), &session->Unreliable()}) {
    for (int32_t m = 0; m < members.count; ++m) {
      for (int32_t i = 0; i < aoNetQueueCount(queue, m); ++i) {
        const AO_NET_PACKET* p = aoNetQueueAt(queue, m, i);
        if (!Read(members, m, p->bytes, p->length)) return;  // the session is gone
      }
    }
  }
}
