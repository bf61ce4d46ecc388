#include "online/net/aoSyncInput.h"

#include <algorithm>
#include <cstring>

#include "framework/kyMalloc.h"
#include "online/net/aoContext.h"
#include "online/net/aoLobbySession.h"

namespace {
// The longest ring (delay 15): the most frames one record carries.
constexpr int32_t kAoSyncRingMax = 2 * kAoSyncDelayMax + 8;
}  // namespace

aoSyncInputChannel::aoSyncInputChannel(int32_t delay, uint8_t sideCapacity)
    : delay(delay), length(std::max(2, delay) + delay + 2 + 2 + 4), sideCapacity(sideCapacity) {
  kind = kAoSyncKindInput;
  bufferSize = kAoSyncHeaderSize + 2 * kAoSyncRecordHeadSize + length * kAoSyncInputElement;
  const size_t ringBytes = size_t(3) * length * kAoSyncInputElement;
  const size_t flagBytes = size_t(2) * length;
  const size_t bytes = ringBytes + flagBytes + size_t(bufferSize) + 3u * sideCapacity;
  block = static_cast<uint8_t*>(kyNew(bytes));
  current = uint32_t(length);
  confirmed = memberConfirmed[0] = memberConfirmed[1] = uint32_t(length) - 1;
  acked[0] = acked[1] = uint32_t(length) - 1;
  if (!block) return;
  std::memset(block, 0, bytes);
  uint8_t* p = block;
  rings = p;
  p += ringBytes;
  flags = p;
  p += flagBytes;
  sendBuffer = p;
  p += bufferSize;
  for (AO_SYNC_SIDE& s : sides) {
    s.bytes = p;
    p += sideCapacity;
  }
  // The first D frames are played with empty input.
  for (int32_t member = 0; member < 2; ++member) {
    for (uint32_t f = current - uint32_t(delay); f < current; ++f) Received(member, f) = 1;
  }
}

aoSyncInputChannel::~aoSyncInputChannel() { kyDelete(block); }

int32_t aoSyncInputChannel::Send(int32_t force) {
  if (aoSyncOffline()) return force;
  if (current >= 0xFFFFFFFFu - uint32_t(length)) {
    aoSyncFail();  // the frame counter would run out
    return force;
  }
  if (Ready()) {
    ++current;
    stall = 0;
    for (int32_t member = 0; member < 2; ++member) Received(member, current + uint32_t(delay) + 2) = 0;
  } else {
    if (stall >= kAoSyncStallLimit) {
      aoSyncGiveUp();
      return force;
    }
    ++stall;
    ++aoCtx().syncStalledFrames;
  }
  StageInputs(aoSyncMembers());
  if (sidePending) {
    uint8_t side[kAoSyncHeaderSize + 255];
    aoCtx().sync->Build(side);
    if (sides[0].length) std::memcpy(side + kAoSyncHeaderSize, sides[0].bytes, sides[0].length);
    aoSyncStage(1, side, kAoSyncHeaderSize + sides[0].length);
    sidePending = 0;
  }
  return 1;
}

void aoSyncInputChannel::StageInputs(const AO_SYNC_MEMBERS& members) {
  // The own inputs are written up to the frame before the current one. The
  // ring holds every frame a peer can still lack: a peer at frame p has all
  // up to p - D - 1, and this side runs less than D frames ahead of it.
  const uint32_t last = current - 1;
  uint32_t first = last;
  uint32_t holds = 0;
  bool peer = false;
  for (int32_t m = 0; m < members.count && m < 2; ++m) {
    if (m == members.own || !members.active[m]) continue;
    holds = peer ? std::min(holds, memberConfirmed[m]) : memberConfirmed[m];
    first = std::min(first, acked[m] + 1);
    peer = true;
  }
  first = std::max(first, current + 2 - uint32_t(length));
  aoCtx().sync->Build(sendBuffer);
  int32_t at = kAoSyncHeaderSize;
  if (peer) at += aoSyncInputRecordWrite(sendBuffer + at, holds, 0, kAoSyncFlagAck, nullptr);
  uint8_t elements[kAoSyncRingMax * kAoSyncInputElement];
  const uint32_t count = last - first + 1;
  for (uint32_t k = 0; k < count; ++k) {
    std::memcpy(elements + k * kAoSyncInputElement, Ring(0, first + k), kAoSyncInputElement);
  }
  at += aoSyncInputRecordWrite(sendBuffer + at, last, uint8_t(count), 0, elements);
  aoSyncStage(0, sendBuffer, at);
}

bool aoSyncInputChannel::ReadInput(const AO_SYNC_MEMBERS& members, int32_t member, const uint8_t* bytes,
                                   int32_t length) {
  AO_SYNC_HEADER header;
  const int32_t take = aoSyncTake(members, member, bytes, length, kAoSyncKindInput, &header);
  if (take <= 0) return take == 0;
  const uint8_t* body = bytes + kAoSyncHeaderSize;
  const int32_t bodyLength = length - kAoSyncHeaderSize;
  // Frames are taken only inside the window the rings hold for sure.
  const int64_t low = int64_t(current) - delay;
  const int64_t high = int64_t(current) + delay + 2;
  const bool own = member == members.own;
  AO_SYNC_INPUT_RECORD record;
  for (int32_t at = 0; aoSyncInputRecordNext(body, bodyLength, &at, &record);) {
    if (record.flags & kAoSyncFlagAck) {
      // Only frames already written can be held; the own acknowledgements
      // come back by loopback.
      if (!own && record.last > acked[member] && record.last < current) acked[member] = record.last;
      continue;
    }
    if (record.flags) continue;  // a record of a kind this side does not read
    const int64_t last = record.last;
    if (last < low) continue;  // no newer frame
    if (last > high) {
      aoSyncFail();  // further ahead than the peer can be
      return false;
    }
    for (int32_t k = 0; k < record.count; ++k) {
      const int64_t f = last - record.count + 1 + k;
      if (f < low || f > high) continue;
      uint8_t& received = Received(member, uint32_t(f));
      if (received) continue;
      std::memcpy(Ring(1 + member, uint32_t(f)), record.elements + k * kAoSyncInputElement, kAoSyncInputElement);
      received = 1;
      // Each payload brings one new frame; an older one taken here came
      // after its first carrier was lost or overtaken.
      if (!own && f != last) ++aoCtx().syncRecoveredInputs;
    }
    uint32_t& done = memberConfirmed[member];
    while (int64_t(done) < last && Received(member, done + 1)) ++done;
  }
  return true;
}

bool aoSyncInputChannel::ReadSide(const AO_SYNC_MEMBERS& members, int32_t member, const uint8_t* bytes,
                                  int32_t length) {
  AO_SYNC_HEADER header;
  const int32_t take = aoSyncTake(members, member, bytes, length, kAoSyncKindInput, &header);
  if (take <= 0) return take == 0;
  aoSyncSideKeep(&sides[1 + member], sideCapacity, header, bytes, length);
  return true;
}

void aoSyncInputChannel::Confirm(const AO_SYNC_MEMBERS& members) {
  uint32_t low = current + uint32_t(delay) - 1;
  for (int32_t m = 0; m < members.count; ++m) {
    if (members.active[m]) low = std::min(low, memberConfirmed[m]);
  }
  confirmed = low;
}

void aoSyncInputChannel::Receive() {
  aoLobbySession* session = aoCtx().session;
  if (!session) return;
  const AO_SYNC_MEMBERS members = aoSyncMembers();
  const AO_NET_QUEUE* unreliable = &session->Unreliable();
  for (int32_t m = 0; m < members.count; ++m) {
    for (int32_t i = 0; i < aoNetQueueCount(unreliable, m); ++i) {
      const AO_NET_PACKET* p = aoNetQueueAt(unreliable, m, i);
      if (!ReadInput(members, m, p->bytes, p->length)) return;  // the session is gone
    }
  }
  Confirm(members);
  const AO_NET_QUEUE* reliable = &session->Reliable();
  for (int32_t m = 0; m < members.count; ++m) {
    for (int32_t i = 0; i < aoNetQueueCount(reliable, m); ++i) {
      const AO_NET_PACKET* p = aoNetQueueAt(reliable, m, i);
      if (!ReadSide(members, m, p->bytes, p->length)) return;
    }
  }
}
