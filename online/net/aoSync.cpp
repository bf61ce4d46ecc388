/*
 * Keeps the two players in step through payloads that start with a header of counter, phase, step,
 * kind and flags. The manager holds the own header and the newest one of each member; opening a
 * channel drops the previous one and notes its kind in the own header. In a frame, aoSyncSendStep
 * sends through the open channel, and aoSyncReceive takes in what arrived and updates the silence
 * count. Using a channel that is not open ends the session through aoSyncFail, and waits such as
 * aoSyncPeersAtStep then answer true.
 */
#include "online/net/aoSync.h"

#include <cstdio>
#include <cstring>

#include "framework/kyMalloc.h"
#include "online/net/aoContext.h"
#include "online/net/aoLobbySession.h"
#include "online/net/aoSession.h"
#include "online/net/aoSyncInput.h"
#include "online/net/aoSyncMsg.h"
#include "online/net/aoSyncState.h"

namespace {

// The own end counts as done this many frames after it was requested (the
// wait counts from 1 at the request).
constexpr uint32_t kAoEndWaitFrames = 300;

// The manager, or a protocol error when there is none.
aoNetSync* syncOrFail() {
  aoNetSync* sync = aoCtx().sync;
  if (!sync) aoSyncFail();
  return sync;
}

template <typename T>
T* channelOrFail(T* channel) {
  if (!channel) aoSyncFail();
  return channel;
}

void setChannel(aoSyncChannel* channel, uint8_t kind) {
  AO_CONTEXT& c = aoCtx();
  // Takes ownership: a channel without its buffers is deleted here, so a caller may go on using
  // its pointer only if the context holds it.
  if (!channel || !channel->block) {
    delete channel;
    aoSyncFail();  // no room for its buffers
    return;
  }
  c.channel = channel;
  if (c.sync) c.sync->own.kind = kind;
}

AO_SYNC_SIDE* sideRecords(uint8_t* capacity, int32_t** pending) {
  AO_CONTEXT& c = aoCtx();
  // One channel is open at a time, and the state channel has no side records, so asking while that
  // one is open fails the session. Record 0 is the own message, record 1 + member that member's.
  if (c.inputChannel) {
    *capacity = c.inputChannel->sideCapacity;
    *pending = &c.inputChannel->sidePending;
    return c.inputChannel->sides;
  }
  if (c.msgChannel) {
    *capacity = c.msgChannel->sideCapacity;
    *pending = &c.msgChannel->sidePending;
    return c.msgChannel->sides;
  }
  aoSyncFail();
  return nullptr;
}

}  // namespace

// Being noexcept, this may answer null; the new expression then yields null without running a
// constructor, and setChannel and syncOrFail test for it.
void* aoNetSync::operator new(size_t size) noexcept { return kyNew(size); }
void aoNetSync::operator delete(void* p) { kyDelete(p); }
void* aoSyncChannel::operator new(size_t size) noexcept { return kyNew(size); }
void aoSyncChannel::operator delete(void* p) { kyDelete(p); }

void aoNetSync::Build(uint8_t* out) {
  // The counter goes up before the header is written, since a receiver keeps only a header newer
  // than the one it has. Dirty can be cleared because this header carries the change.
  ++own.counter;
  dirty = 0;
  aoSyncHeaderWrite(own, out);
}

// --- shared --------------------------------------------------------------------

bool aoSyncOffline() {
  const aoLobbySession* s = aoCtx().session;
  return aoNetModeGet() < 2 || !s || s->State() != aoLobbySession::kInGame;
}

AO_SYNC_MEMBERS aoSyncMembers() {
  AO_SYNC_MEMBERS m;
  const aoLobbySession* s = aoCtx().session;
  if (!s) return m;
  m.own = s->OwnIndex();
  m.count = s->MemberCount() < 2 ? s->MemberCount() : 2;
  for (int32_t i = 0; i < m.count; ++i) m.active[i] = s->Member(i).active != 0;
  return m;
}

void aoSyncFail() {
  // The session is gone on return, so pointers to it are dead. aoSyncGiveUp ends it through Leave
  // instead.
  aoSessionDelete();
  aoNetModeSet(kAoModeOffline);
}

void aoSyncGiveUp() {
  if (aoNetModeGet() < 2 || !aoSessionInGame()) return;
  // The session's own words: the service may be well; the link to the other player is not.
  std::fprintf(stderr,
               "online: the link to the other player stalled (last heard from %u frames ago); the session ends.\n",
               aoCtx().sync ? unsigned(aoCtx().sync->sinceHeard) : 0u);
  aoNetModeSet(kAoModeSignedIn);
  aoCtx().session->Leave();
}

void aoSyncStage(int32_t queue, const uint8_t* bytes, int32_t length) {
  if (queue) {
    aoSessionQueueReliable(bytes, length);
  } else {
    aoSessionQueueUnreliable(bytes, length);
  }
}

namespace {

// Header acceptance; -1 after the protocol error of a member outside the count.
// The payload must carry the own phase itself, not only the member's latest
// header: a payload delayed past the peer's move to this phase belongs to the
// channel of an earlier one.
int32_t acceptHeader(aoNetSync* sync, const AO_SYNC_MEMBERS& members, int32_t member, const AO_SYNC_HEADER& header) {
  if (!sync || member < 0 || member >= members.count) {
    aoSyncFail();
    return -1;
  }
  AO_SYNC_HEADER& kept = sync->peers[member];
  // The newest header is kept even when its phase differs, so the member's step and flags move on.
  // With own phase 13, a late header of phase 12 is refused although the kept one already says 13.
  if (aoSyncNewer(header.counter, kept.counter)) kept = header;
  return kept.phase == sync->own.phase && header.phase == sync->own.phase ? 1 : 0;
}

}  // namespace

bool aoSyncAcceptHeader(int32_t member, const AO_SYNC_HEADER& header) {
  aoNetSync* sync = syncOrFail();
  return sync && acceptHeader(sync, aoSyncMembers(), member, header) == 1;
}

int32_t aoSyncTake(const AO_SYNC_MEMBERS& members, int32_t member, const uint8_t* bytes, int32_t length,
                   uint8_t kind, AO_SYNC_HEADER* header) {
  if (!aoSyncHeaderRead(bytes, length, header)) return 0;
  const int32_t accepted = acceptHeader(aoCtx().sync, members, member, *header);
  // -1 means that the session has been failed, 0 only that this payload is dropped. The kind is
  // tested after acceptance, so a payload for another kind of channel still updates the kept
  // header.
  if (accepted <= 0) return accepted;
  return header->kind == kind ? 1 : 0;
}

void aoSyncSideKeep(AO_SYNC_SIDE* side, uint8_t capacity, const AO_SYNC_HEADER& header, const uint8_t* bytes,
                    int32_t length) {
  const int32_t n = length - kAoSyncHeaderSize;
  // An empty message (n = 0) is valid and replaces the last one. The counter test stops a delayed
  // packet from bringing back an older message.
  if (n < 0 || n > capacity || !aoSyncNewer(header.counter, side->counter)) return;
  side->counter = header.counter;
  side->length = uint16_t(n);
  if (n > 0) std::memcpy(side->bytes, bytes + kAoSyncHeaderSize, size_t(n));
}

// --- manager and channels --------------------------------------------------------

aoNetSync* aoSyncGet() { return aoCtx().sync; }

void aoSyncCreate() {
  AO_CONTEXT& c = aoCtx();
  c.syncIdle = 0;
  aoSyncDropChannels();
  aoSyncManagerDelete();
  // A session that is not in game is deleted, but the manager is made all the same: without one,
  // syncOrFail would fail the calls made offline.
  if (aoSyncOffline()) {
    aoSessionDelete();
    aoNetModeSet(kAoModeOffline);
  }
  c.sync = new aoNetSync;
}

void aoSyncManagerDelete() {
  delete aoCtx().sync;
  aoCtx().sync = nullptr;
}

void aoSyncDropChannels() {
  AO_CONTEXT& c = aoCtx();
  delete c.stateChannel;
  delete c.inputChannel;
  delete c.msgChannel;
  c.stateChannel = nullptr;
  c.inputChannel = nullptr;
  c.msgChannel = nullptr;
  // This is a second pointer to one of the channels just deleted, so it is only cleared.
  c.channel = nullptr;
  if (c.sync) c.sync->own.kind = kAoSyncKindNone;
}

void aoSyncSendStep() {
  aoNetSync* sync = syncOrFail();
  if (!sync) return;
  AO_CONTEXT& c = aoCtx();
  int32_t sent = 0;
  if (c.channel) sent = c.channel->Send(sync->dirty || c.syncIdle > kAoSyncKeepAliveFrames ? 1 : 0);
  c.syncIdle = sent ? 0 : c.syncIdle + 1;
  // 0 means that no end was requested; the count runs only after aoSyncRequestEnd has raised it.
  if (sync->endWait) ++sync->endWait;
}

void aoSyncReceive() {
  if (!syncOrFail()) return;
  if (aoSyncChannel* channel = aoCtx().channel) channel->Receive();
  // The channel's receive may have ended the session and the manager with it.
  if (aoNetSync* sync = aoCtx().sync) aoSyncListen(sync, aoSyncMembers());
}

void aoSyncListen(aoNetSync* sync, const AO_SYNC_MEMBERS& members) {
  bool moved = false;
  for (int32_t i = 0; i < members.count && i < 2; ++i) {
    // Silence is judged by the kept counter, not by arrivals: a repeated or older packet leaves
    // that counter alone and does not count as heard.
    if (i == members.own || !members.active[i] || sync->peers[i].counter == sync->heardCounter[i]) continue;
    sync->heardCounter[i] = sync->peers[i].counter;
    moved = true;
  }
  if (moved) {
    sync->sinceHeard = 0;
  } else if (sync->sinceHeard < UINT32_MAX) {
    ++sync->sinceHeard;
  }
}

uint32_t aoSyncFramesSinceHeard() {
  const aoNetSync* sync = aoCtx().sync;
  return sync ? sync->sinceHeard : UINT32_MAX;
}

void aoSyncSetPhase(uint8_t phase) {
  if (aoNetSync* sync = syncOrFail()) sync->own.phase = phase;
}

void aoSyncOpenState(uint8_t size, uint16_t interval) {
  aoSyncDropChannels();
  auto* channel = new aoSyncStateChannel(size, interval);
  setChannel(channel, kAoSyncKindState);
  // The drop above left the context's channel null, so it equals this pointer only if setChannel
  // accepted it.
  if (aoCtx().channel == channel) aoCtx().stateChannel = channel;
}

void aoSyncOpenMsg(uint8_t size, uint8_t sideCapacity) {
  aoSyncDropChannels();
  auto* channel = new aoSyncMsgChannel(size, sideCapacity);
  setChannel(channel, kAoSyncKindMsg);
  if (aoCtx().channel == channel) aoCtx().msgChannel = channel;
}

void aoSyncOpenStateIn(uint8_t phase, uint8_t size, uint16_t interval) {
  aoSyncSetPhase(phase);
  aoSyncOpenState(size, interval);
}

void aoSyncOpenRestIn(uint8_t phase) {
  aoSyncSetPhase(phase);
  aoSyncOpenMsg(4, 4);
}

void aoSyncKeepAlive(uint32_t frame) {
  if ((frame & 7) == 7) {
    // aoSyncMsgWrite copies the channel's element size from here, so the open channel must have
    // elements of at most 4 bytes, as aoSyncOpenRestIn makes them. The writes fall on frames 7,
    // 15, 23 and so on.
    const uint8_t zero[4] = {};
    aoSyncMsgWrite(zero);
  }
}

void aoSyncOpenInput(int32_t delay, uint8_t sideCapacity) {
  aoSyncDropChannels();
  // Only the low byte counts: 256 becomes 0 and fails the session, 300 becomes 44 before the upper
  // limit is applied.
  const int32_t d = delay & 0xFF;
  if (d == 0) return aoSyncFail();
  auto* channel = new aoSyncInputChannel(d < kAoSyncDelayMax ? d : kAoSyncDelayMax, sideCapacity);
  setChannel(channel, kAoSyncKindInput);
  if (aoCtx().channel == channel) aoCtx().inputChannel = channel;
}

// --- steps and ending ---------------------------------------------------------------

bool aoSyncCheckSteps(const aoNetSync& sync, const AO_SYNC_MEMBERS& members) {
  // Steps are 8-bit and wrap, so the two ends of the range are compared apart. These windows of 16
  // work only while the sides stay close together.
  const uint8_t t = sync.own.step;
  for (int32_t i = 0; i < members.count; ++i) {
    if (i == members.own || !members.active[i]) continue;
    const uint8_t m = sync.peers[i].step;
    if (t >= 240 && m < 16) continue;  // the member has wrapped ahead
    // With own step 3, a member at 250 has yet to wrap and is behind, though its number is larger.
    if (t <= 15 && m >= 240) return false;
    if (m < t) return false;
  }
  return true;
}

bool aoSyncAnyEnd(const aoNetSync& sync, const AO_SYNC_MEMBERS& members) {
  if (sync.own.flags & kAoSyncFlagEnd) return true;
  for (int32_t i = 0; i < members.count; ++i) {
    if (sync.peers[i].flags & kAoSyncFlagEnd) return true;
  }
  return false;
}

bool aoSyncEveryEnd(const aoNetSync& sync, const AO_SYNC_MEMBERS& members) {
  // After one request the wait is 1 and each aoSyncSendStep adds 1, so the 300th makes it 301 and
  // the end counts without the peer's flag.
  if (sync.endWait > kAoEndWaitFrames) return true;
  for (int32_t i = 0; i < members.count; ++i) {
    // The own slot is not skipped as it is in aoSyncCheckSteps: the own end counts once the header
    // kept in that slot shows the flag.
    if (members.active[i] && !(sync.peers[i].flags & kAoSyncFlagEnd)) return false;
  }
  return true;
}

void aoSyncNextStep() {
  if (aoNetSync* sync = syncOrFail()) {
    ++sync->own.step;
    sync->dirty = 1;
  }
}

bool aoSyncPeersAtStep() {
  aoNetSync* sync = syncOrFail();
  // Without a manager or a game the answer is true, which releases a task waiting here instead of
  // leaving it stuck.
  return !sync || aoSyncOffline() || aoSyncCheckSteps(*sync, aoSyncMembers());
}

void aoSyncRequestEnd() {
  if (aoNetSync* sync = syncOrFail()) {
    sync->own.flags |= kAoSyncFlagEnd;
    ++sync->endWait;
    sync->dirty = 1;
  }
}

bool aoSyncPeerEnding() {
  aoNetSync* sync = syncOrFail();
  return !sync || aoSyncOffline() || aoSyncAnyEnd(*sync, aoSyncMembers());
}

bool aoSyncAllEnded() {
  aoNetSync* sync = syncOrFail();
  return !sync || aoSyncOffline() || aoSyncEveryEnd(*sync, aoSyncMembers());
}

// --- state channel ---------------------------------------------------------------------

int32_t aoSyncStateSize() {
  const aoSyncStateChannel* channel = channelOrFail(aoCtx().stateChannel);
  return channel ? channel->size : 4;
}

bool aoSyncStateInSync() {
  const aoSyncStateChannel* channel = channelOrFail(aoCtx().stateChannel);
  return channel && aoSyncStateSeqCheck(*channel, aoSyncMembers());
}

void aoSyncStateWrite(const void* element) {
  aoSyncStateChannel* channel = channelOrFail(aoCtx().stateChannel);
  if (!channel) return;
  // Writing out of sync ends the session, so callers ask aoSyncStateInSync first. Slot 0 is the
  // own element, slot 1 + member that member's.
  if (!aoSyncStateSeqCheck(*channel, aoSyncMembers())) return aoSyncFail();
  std::memcpy(channel->Slot(0) + kAoSyncSlotHead, element, channel->size);
  channel->pending = 1;
}

void aoSyncStateFinish() {
  aoSyncStateChannel* channel = channelOrFail(aoCtx().stateChannel);
  if (!channel) return;
  if (!aoSyncStateSeqCheck(*channel, aoSyncMembers())) return aoSyncFail();
  channel->pass = 1;
  channel->pending = 1;
}

const uint8_t* aoSyncStatePeer(int32_t member) {
  const aoSyncStateChannel* channel = channelOrFail(aoCtx().stateChannel);
  if (!channel || member < 0 || member > 1) return nullptr;
  return channel->Slot(1 + member) + kAoSyncSlotHead;
}

// --- message channel -----------------------------------------------------------------

void aoSyncMsgWrite(const void* element) {
  aoSyncMsgChannel* channel = channelOrFail(aoCtx().msgChannel);
  if (!channel) return;
  // The element goes behind the room for the header in the same buffer. A second write before the
  // send replaces the first.
  std::memcpy(channel->sendBuffer + kAoSyncHeaderSize, element, channel->size);
  channel->written = 1;
}

const uint8_t* aoSyncMsgPeer(int32_t member) {
  const aoSyncMsgChannel* channel = channelOrFail(aoCtx().msgChannel);
  if (!channel || member < 0 || member > 1) return nullptr;
  return channel->elements[member].bytes;
}

// --- input channel --------------------------------------------------------------------

int32_t aoSyncStalledFrames() { return aoCtx().syncStalledFrames; }
int32_t aoSyncRecoveredInputs() { return aoCtx().syncRecoveredInputs; }

bool aoSyncInputReady() {
  const aoSyncInputChannel* channel = channelOrFail(aoCtx().inputChannel);
  return channel && channel->Ready();
}

void aoSyncInputWrite(const void* element) {
  aoSyncInputChannel* channel = channelOrFail(aoCtx().inputChannel);
  if (!channel) return;
  if (!channel->Ready()) return aoSyncFail();
  std::memcpy(channel->Ring(0, channel->current), element, kAoSyncInputElement);
}

const uint8_t* aoSyncInputGet(int32_t member) {
  aoSyncInputChannel* channel = channelOrFail(aoCtx().inputChannel);
  if (!channel) return nullptr;
  if (!channel->Ready() || member < 0 || member > 1) {
    aoSyncFail();
    return nullptr;
  }
  // The own input is read from its member row too, not from row 0. With a delay of 4, what is
  // written at 20 is read at 24, which leaves the peer's input those frames to arrive.
  return channel->Ring(1 + member, channel->current - uint32_t(channel->delay));
}

// --- side messages ------------------------------------------------------------------------

void aoSyncSidePost(const void* bytes, int32_t length) {
  uint8_t capacity = 0;
  int32_t* pending = nullptr;
  AO_SYNC_SIDE* sides = sideRecords(&capacity, &pending);
  if (!sides) return;
  // One own message is held, so posting again overwrites it. A length of 0 posts an empty message;
  // one above the capacity fails the session.
  if (length < 0 || length > capacity) return aoSyncFail();
  if (length > 0) std::memcpy(sides[0].bytes, bytes, size_t(length));
  sides[0].length = uint16_t(length);
  *pending = 1;
}

int32_t aoSyncSideLen(int32_t member) {
  uint8_t capacity = 0;
  int32_t* pending = nullptr;
  const AO_SYNC_SIDE* sides = sideRecords(&capacity, &pending);
  return sides && member >= 0 && member <= 1 ? sides[1 + member].length : 0;
}

const uint8_t* aoSyncSideGet(int32_t member) {
  uint8_t capacity = 0;
  int32_t* pending = nullptr;
  const AO_SYNC_SIDE* sides = sideRecords(&capacity, &pending);
  // The pointer reaches into the open channel and is dead after aoSyncDropChannels, which opening
  // another channel also calls.
  return sides && member >= 0 && member <= 1 ? sides[1 + member].bytes : nullptr;
}
