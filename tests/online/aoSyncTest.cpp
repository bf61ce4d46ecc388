// The co-op sync layer between two peers in one process (a context each on
// one in-memory service, stepped alternately in the per-frame calling
// order): the newer-than rule, step tags, header acceptance, the state and
// message channels, ending, offline answers and protocol errors.
#include <cstring>

#include <string>
#include <vector>

#include "online/net/aoSync.h"
#include "online/net/aoSyncMsg.h"
#include "online/net/aoSyncState.h"
#include "tests/online/aoSyncTestSupport.h"

namespace {

TEST(SyncWire, NewerThanKeepsOrderAcrossTheWrap) {
  const struct {
    uint32_t a, b;
    bool newer;
  } rows[] = {
      {2, 1, true},          {1, 1, false},          {1, 2, false},
      {5, 0xFFFF0000u, true}, {0xFFFF0000u, 5, false}, {0, 0xFFFFFFFFu, true},
      {0xFFFFFFFFu, 0, false}, {0xFFFFu, 0xFFFFFFFFu, true}, {0x10000u, 0xFFFF0000u, false},
      {0xFFFF0001u, 0xFFFF0000u, true},
  };
  for (const auto& r : rows) EXPECT_EQ(aoSyncNewer(r.a, r.b), r.newer) << std::hex << r.a << " " << r.b;
}

TEST(SyncWire, HeaderAndRecordsAreReadFieldByFieldWithinTheirLength) {
  const uint8_t bytes[] = {1, 13, 250, 2, 0x78, 0x56, 0x34, 0x12};
  AO_SYNC_HEADER h;
  EXPECT_FALSE(aoSyncHeaderRead(bytes, 7, &h));
  ASSERT_TRUE(aoSyncHeaderRead(bytes, 8, &h));
  EXPECT_EQ(h.flags, 1);
  EXPECT_EQ(h.phase, 13);
  EXPECT_EQ(h.step, 250);
  EXPECT_EQ(h.kind, 2);
  EXPECT_EQ(h.counter, 0x12345678u);
  uint8_t out[8];
  aoSyncHeaderWrite(h, out);
  EXPECT_EQ(std::memcmp(out, bytes, 8), 0);

  // Records: an acknowledgement (no elements), then one whose elements do not fit.
  uint8_t body[40] = {};
  int32_t n = aoSyncInputRecordWrite(body, 77, 0, kAoSyncFlagAck, nullptr);
  const uint8_t two[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  n += aoSyncInputRecordWrite(body + n, 90, 2, 0, two);
  EXPECT_EQ(n, 8 + 16);
  AO_SYNC_INPUT_RECORD r;
  int32_t at = 0;
  ASSERT_TRUE(aoSyncInputRecordNext(body, n, &at, &r));
  EXPECT_EQ(r.last, 77u);
  EXPECT_EQ(r.flags, kAoSyncFlagAck);
  ASSERT_TRUE(aoSyncInputRecordNext(body, n, &at, &r));
  EXPECT_EQ(r.count, 2);
  EXPECT_EQ(r.elements[4], 5);
  EXPECT_FALSE(aoSyncInputRecordNext(body, n, &at, &r));
  at = 8;
  EXPECT_FALSE(aoSyncInputRecordNext(body, n - 1, &at, &r));  // the second element is cut
  EXPECT_EQ(at, 8);
}

TEST(SyncWire, StepTagsCountAWrappedPeerAsAhead) {
  const struct {
    uint8_t own, peer;
    bool active, atStep;
  } rows[] = {
      {250, 3, true, true}, {3, 250, true, false}, {5, 5, true, true},   {5, 4, true, false},
      {5, 6, true, true},   {240, 15, true, true}, {239, 15, true, false}, {15, 240, true, false},
      {16, 240, true, true}, {5, 0, false, true},
  };
  for (const auto& r : rows) {
    aoNetSync sync;
    sync.own.step = r.own;
    sync.peers[1].step = r.peer;
    sync.peers[0].step = 0;  // the own slot is never asked
    AO_SYNC_MEMBERS members;
    members.own = 0;
    members.count = 2;
    members.active[0] = 1;
    members.active[1] = r.active;
    EXPECT_EQ(aoSyncCheckSteps(sync, members), r.atStep) << int(r.own) << " " << int(r.peer);
  }
}

// Frames since the peer was heard: counted once a frame, back to 0 when
// another active member's header counter moved; the own member's and an
// inactive member's counters are not listened to.
TEST(SyncWire, FramesSinceHeardRestartWhenAnotherActiveMembersCounterMoves) {
  aoNetSync sync;
  AO_SYNC_MEMBERS members;
  members.own = 0;
  members.count = 2;
  members.active[0] = members.active[1] = 1;
  const struct {
    uint32_t ownCounter, peerCounter;
    bool peerActive;
    uint32_t since;
  } frames[] = {
      {0, 0, true, 1}, {0, 0, true, 2}, {0, 5, true, 0},  // the peer heard
      {9, 5, true, 1},                                    // only the own counter moved
      {9, 6, false, 2},                                   // the peer inactive
      {9, 6, true, 0},                                    // active again: its move counts
      {9, 6, true, 1},
  };
  for (const auto& f : frames) {
    sync.peers[0].counter = f.ownCounter;
    sync.peers[1].counter = f.peerCounter;
    members.active[1] = f.peerActive;
    aoSyncListen(&sync, members);
    EXPECT_EQ(sync.sinceHeard, f.since) << f.ownCounter << " " << f.peerCounter << " " << f.peerActive;
  }
}

TEST_F(SyncPeers, NextStepForcesTheNextSendAndThePeerSeesTheStep) {
  both([] {
    aoSyncSetPhase(13);
    aoSyncOpenMsg(8, 4);
  });
  ticks(3);
  EXPECT_TRUE(sent(0, 0).empty());  // nothing written, nothing forced
  use(0);
  aoSyncNextStep();
  EXPECT_EQ(aoSyncGet()->dirty, 1);
  tick(0);
  ASSERT_EQ(sent(0, 0).size(), 1u);
  EXPECT_EQ(sent(0, 0)[0].size(), 8u);  // a bare header
  EXPECT_EQ(uint8_t(sent(0, 0)[0][2]), 1);
  EXPECT_EQ(aoSyncGet()->dirty, 0);
  EXPECT_FALSE(aoSyncPeersAtStep());
  tick(1);
  EXPECT_TRUE(aoSyncPeersAtStep());  // the guest is behind nobody
  aoSyncNextStep();
  tick(1);
  tick(0);
  EXPECT_TRUE(aoSyncPeersAtStep());

  // With nothing to say a keep-alive goes out once more than 59 frames passed.
  use(0);
  int frames = 0;
  do tick(0);
  while (sent(0, 0).empty() && ++frames < 100);
  frames = 0;
  do tick(0);
  while (sent(0, 0).empty() && ++frames < 100);
  ++frames;
  EXPECT_EQ(frames, 61);
}

TEST_F(SyncPeers, HeadersAreTakenByPhaseAndKindAndAMemberOutsideTheCountIsAnError) {
  use(1);
  aoSyncSetPhase(7);
  aoSyncOpenMsg(4, 4);
  aoSyncMsgChannel* channel = aoCtx().msgChannel;
  const AO_SYNC_MEMBERS members = aoSyncMembers();
  const struct {
    uint8_t phase, kind;
    int32_t take;
  } rows[] = {{7, kAoSyncKindMsg, 1}, {6, kAoSyncKindMsg, 0}, {7, kAoSyncKindState, 0}, {7, kAoSyncKindInput, 0}};
  uint32_t counter = 1;
  for (const auto& r : rows) {
    AO_SYNC_HEADER h;
    h.phase = r.phase;
    h.kind = r.kind;
    h.counter = counter++;
    uint8_t bytes[12] = {};
    aoSyncHeaderWrite(h, bytes);
    bytes[8] = uint8_t(counter);
    AO_SYNC_HEADER read;
    EXPECT_EQ(aoSyncTake(members, 0, bytes, 12, kAoSyncKindMsg, &read), r.take) << int(r.phase) << " " << int(r.kind);
    EXPECT_EQ(aoSyncGet()->peers[0].counter, h.counter);  // a newer header is kept whatever it carries
    if (r.take) {
      ASSERT_TRUE(channel->Read(members, 0, 0, bytes, 12));
      EXPECT_EQ(aoSyncMsgPeer(0)[0], uint8_t(counter));
    }
  }
  // An older header is not kept; a packet of another phase leaves the element.
  AO_SYNC_HEADER old;
  old.phase = 9;
  old.kind = kAoSyncKindMsg;
  old.counter = 2;
  EXPECT_FALSE(aoSyncAcceptHeader(0, old));
  EXPECT_EQ(aoSyncGet()->peers[0].counter, 4u);
  EXPECT_EQ(aoNetModeGet(), kAoModeOnline);

  EXPECT_FALSE(aoSyncAcceptHeader(2, old));
  EXPECT_EQ(aoNetModeGet(), kAoModeOffline);
  EXPECT_EQ(aoSessionGet(), nullptr);
}

// A payload delayed on a lossy link may arrive after the peer's newer headers
// of the current phase: it carries its own older phase and is not taken (a
// start element read from an earlier exchange's state payload would seed the
// two games apart).
TEST_F(SyncPeers, ALatePayloadOfAnEarlierPhaseIsNotTaken) {
  use(1);
  aoSyncSetPhase(5);
  aoSyncOpenState(12, 12);
  const AO_SYNC_MEMBERS members = aoSyncMembers();
  const auto payload = [](uint8_t phase, uint32_t counter, uint8_t* bytes) {
    AO_SYNC_HEADER h;
    h.phase = phase;
    h.kind = kAoSyncKindState;
    h.counter = counter;
    aoSyncHeaderWrite(h, bytes);
  };
  uint8_t current[8] = {};
  payload(5, 10, current);
  AO_SYNC_HEADER read;
  EXPECT_EQ(aoSyncTake(members, 0, current, 8, kAoSyncKindState, &read), 1);
  uint8_t late[8] = {};
  payload(8, 4, late);
  EXPECT_EQ(aoSyncTake(members, 0, late, 8, kAoSyncKindState, &read), 0);
  EXPECT_EQ(aoSyncGet()->peers[0].counter, 10u);
  EXPECT_EQ(aoNetModeGet(), kAoModeOnline);
}

TEST_F(SyncPeers, StateTurnsAlternateAndAnIdleTurnPassesWithoutItsElement) {
  both([] {
    aoSyncSetPhase(5);
    aoSyncOpenState(12, 12);
  });
  use(0);
  EXPECT_EQ(aoSyncStateSize(), 12);
  EXPECT_TRUE(aoSyncStateInSync());
  use(1);
  EXPECT_FALSE(aoSyncStateInSync());

  const uint8_t a[12] = {'h', 'o', 's', 't'};
  const uint8_t b[12] = {'g', 'u', 'e', 's', 't'};
  use(0);
  aoSyncStateWrite(a);
  EXPECT_FALSE(aoSyncStateInSync());  // pending
  int frames = 0;
  while (sent(0, 1).empty() && frames < 20) tick(0), tick(1), ++frames;
  EXPECT_EQ(frames, 12);  // the repeat interval
  ASSERT_EQ(sent(0, 1).size(), 1u);
  EXPECT_EQ(sent(0, 1)[0].size(), 24u);
  use(1);
  EXPECT_EQ(std::memcmp(aoSyncStatePeer(0), a, 12), 0);
  EXPECT_TRUE(aoSyncStateInSync());
  aoSyncStateWrite(b);
  tick(1);
  ASSERT_EQ(sent(1, 1).size(), 1u);  // its interval has long passed
  tick(0);
  use(0);
  EXPECT_EQ(std::memcmp(aoSyncStatePeer(1), b, 12), 0);
  EXPECT_EQ(std::memcmp(aoSyncStatePeer(0), a, 12), 0);  // the own element, looped back

  // The host holds its turn without writing: after 8 frames it passes (and the
  // pass waits for the interval since its last reliable send).
  std::vector<std::string> passes;
  for (int k = 0; k < 20 && passes.empty(); ++k) {
    tick(0);
    passes = sent(0, 1);
    tick(1);
  }
  ASSERT_EQ(passes.size(), 1u);
  EXPECT_EQ(passes[0].size(), 12u);
  use(1);
  EXPECT_EQ(std::memcmp(aoSyncStatePeer(0), a, 12), 0);  // the pass kept the element
  EXPECT_TRUE(aoSyncStateInSync());

  // A forced send between turns repeats the last record on the unreliable
  // queue, once the interval since the last reliable send has passed.
  use(0);
  aoSyncNextStep();
  frames = 0;
  do tick(0);
  while (sent(0, 0).empty() && ++frames < 20);
  EXPECT_EQ(frames, 11);
  ASSERT_EQ(sent(0, 0).size(), 1u);
  EXPECT_EQ(sent(0, 0)[0].size(), 24u);
  EXPECT_TRUE(sent(0, 1).empty());

  // Writing out of turn is a protocol error.
  use(0);
  EXPECT_FALSE(aoSyncStateInSync());
  aoSyncStateWrite(a);
  EXPECT_EQ(aoNetModeGet(), kAoModeOffline);
  EXPECT_EQ(aoSessionGet(), nullptr);
}

TEST_F(SyncPeers, AStateChannelWithoutReliableSendsFor600FramesGivesUp) {
  both([] {
    aoSyncSetPhase(9);
    aoSyncOpenState(4, 16);
  });
  use(0);
  const uint8_t e[4] = {1, 2, 3, 4};
  aoSyncStateWrite(e);
  int last = -1;
  // The guest has gone silent: only the host runs. Its end, asked for late,
  // is let go with the give-up.
  for (int f = 0; f < 700 && aoNetModeGet() == kAoModeOnline; ++f) {
    if (last >= 0 && f == last + 550) aoSyncRequestEnd();
    tick(0);
    if (!sent(0, 1).empty()) last = f;
    if (aoNetModeGet() != kAoModeOnline) {
      EXPECT_EQ(f - last, 600);
      EXPECT_EQ(aoSyncGet()->endWait, kAoSyncEndWaitDone + 1);
    }
  }
  EXPECT_EQ(last, 15);
  EXPECT_EQ(aoNetModeGet(), kAoModeSignedIn);
  EXPECT_FALSE(aoSessionInGame());
  EXPECT_TRUE(aoSyncAllEnded());
  aoNetModeSet(kAoModeOnline);
  EXPECT_TRUE(aoSyncAllEnded());  // by the end wait
}

TEST_F(SyncPeers, AStatePacketCopiesOneSlotAndAPassKeepsTheElement) {
  use(1);
  aoSyncSetPhase(5);
  aoSyncOpenState(4, 12);
  aoSyncStateChannel* channel = aoCtx().stateChannel;
  const AO_SYNC_MEMBERS members = aoSyncMembers();
  auto packet = [](uint32_t counter, uint32_t seq, int32_t length) {
    std::vector<uint8_t> p(size_t(length), 0xEE);
    AO_SYNC_HEADER h;
    h.phase = 5;
    h.kind = kAoSyncKindState;
    h.counter = counter;
    aoSyncHeaderWrite(h, p.data());
    if (length >= 12) aoSyncStore32(p.data() + 8, seq);
    for (int32_t i = 12; i < length && i < 16; ++i) p[size_t(i)] = uint8_t(seq * 16 + i);
    return p;
  };
  std::vector<uint8_t> before(channel->Slot(2), channel->Slot(2) + 16);
  const std::vector<uint8_t> full = packet(1, 1, 16 + 9);  // longer than a slot
  ASSERT_TRUE(channel->Read(members, 0, full.data(), int32_t(full.size())));
  EXPECT_EQ(aoSyncStatePeer(0)[0], 16 + 12);
  EXPECT_EQ(std::vector<uint8_t>(channel->Slot(2), channel->Slot(2) + 16), before);  // the next slot untouched
  const std::vector<uint8_t> pass = packet(2, 2, 12);
  ASSERT_TRUE(channel->Read(members, 0, pass.data(), 12));
  EXPECT_EQ(channel->Sequence(1), 2u);
  EXPECT_EQ(aoSyncStatePeer(0)[0], 16 + 12);
  const std::vector<uint8_t> stale = packet(3, 1, 16);  // a sequence not newer
  ASSERT_TRUE(channel->Read(members, 0, stale.data(), 16));
  EXPECT_EQ(channel->Sequence(1), 2u);
  const std::vector<uint8_t> wrapped = packet(4, 0, 16);
  aoSyncStore32(channel->Slot(1) + 8, 0xFFFFFFF0u);
  ASSERT_TRUE(channel->Read(members, 0, wrapped.data(), 16));
  EXPECT_EQ(channel->Sequence(1), 0u);  // a wrapped sequence is newer
  const std::vector<uint8_t> shortOne = packet(5, 9, 11);
  ASSERT_TRUE(channel->Read(members, 0, shortOne.data(), 11));
  EXPECT_EQ(channel->Sequence(1), 0u);
}

TEST_F(SyncPeers, MessagesGoOutOncePerWriteAndSideMessagesRideTheReliableQueue) {
  both([] {
    aoSyncSetPhase(13);
    aoSyncOpenMsg(8, 4);
  });
  use(0);
  const uint8_t e[8] = {9, 8, 7, 6, 5, 4, 3, 2};
  aoSyncMsgWrite(e);
  tick(0);
  ASSERT_EQ(sent(0, 0).size(), 1u);
  EXPECT_EQ(sent(0, 0)[0].size(), 16u);
  tick(0);
  EXPECT_TRUE(sent(0, 0).empty());  // once per write
  tick(1);
  use(1);
  EXPECT_EQ(std::memcmp(aoSyncMsgPeer(0), e, 8), 0);

  // A payload of another size than the element is ignored.
  aoSyncMsgChannel* channel = aoCtx().msgChannel;
  const AO_SYNC_MEMBERS members = aoSyncMembers();
  uint8_t odd[17] = {};
  AO_SYNC_HEADER h;
  h.phase = 13;
  h.kind = kAoSyncKindMsg;
  h.counter = 1000;
  aoSyncHeaderWrite(h, odd);
  ASSERT_TRUE(channel->Read(members, 0, 0, odd, 17));
  ASSERT_TRUE(channel->Read(members, 0, 0, odd, 15));
  EXPECT_EQ(std::memcmp(aoSyncMsgPeer(0), e, 8), 0);
  ASSERT_TRUE(channel->Read(members, 0, 0, odd, 16));
  EXPECT_EQ(aoSyncMsgPeer(0)[0], 0);

  // Side messages: at most S bytes, on the reliable queue.
  use(0);
  aoSyncSidePost("abc", 3);
  tick(0);
  ASSERT_EQ(sent(0, 1).size(), 1u);
  EXPECT_EQ(sent(0, 1)[0].size(), 11u);
  tick(1);
  use(1);
  ASSERT_EQ(aoSyncSideLen(0), 3);
  EXPECT_EQ(std::memcmp(aoSyncSideGet(0), "abc", 3), 0);
  h.counter = 2000;
  uint8_t big[13] = {};
  aoSyncHeaderWrite(h, big);
  ASSERT_TRUE(channel->Read(members, 0, 1, big, 13));  // 5 bytes: more than S
  EXPECT_EQ(aoSyncSideLen(0), 3);
  use(0);
  aoSyncSidePost("abcde", 5);
  EXPECT_EQ(aoNetModeGet(), kAoModeOffline);
}

TEST_F(SyncPeers, TheEndFlagTravelsAndAllEndedWaitsForEveryMemberOr300Frames) {
  both([] {
    aoSyncSetPhase(10);
    aoSyncOpenMsg(4, 4);
  });
  use(0);
  EXPECT_FALSE(aoSyncPeerEnding());
  aoSyncRequestEnd();
  EXPECT_TRUE(aoSyncPeerEnding());
  tick(0);
  ASSERT_EQ(sent(0, 0).size(), 1u);  // forced at once
  EXPECT_EQ(sent(0, 0)[0][0], 1);
  tick(1);
  EXPECT_TRUE(aoSyncPeerEnding());
  EXPECT_FALSE(aoSyncAllEnded());  // its own header lacks the flag
  use(0);
  EXPECT_FALSE(aoSyncAllEnded());
  use(1);
  aoSyncRequestEnd();
  tick(1);
  EXPECT_TRUE(aoSyncAllEnded());
  tick(0);
  EXPECT_TRUE(aoSyncAllEnded());

  // A peer that never answers: the own end counts as done 300 frames later.
  both([] { aoSyncCreate(); });
  both([] {
    aoSyncSetPhase(10);
    aoSyncOpenMsg(4, 4);
  });
  use(0);
  aoSyncRequestEnd();
  for (int f = 1; f <= 300; ++f) {
    tick(0);
    EXPECT_EQ(aoSyncAllEnded(), f == 300) << f;
  }
}

TEST_F(SyncPeers, OfflineChannelsSendNothingAndTheTestsAnswerTrue) {
  use(0);
  aoSyncSetPhase(4);
  aoSyncNextStep();
  aoSyncNextStep();
  for (int mode : {kAoModeSignedIn, kAoModeOffline}) {
    aoNetModeSet(mode);
    EXPECT_TRUE(aoSyncPeersAtStep());
    EXPECT_TRUE(aoSyncPeerEnding());
    EXPECT_TRUE(aoSyncAllEnded());
  }
  aoNetModeSet(kAoModeOnline);
  EXPECT_FALSE(aoSyncPeersAtStep());
  for (int kind = 0; kind < 3; ++kind) {
    if (kind == 0) aoSyncOpenState(4, 1);
    if (kind == 1) aoSyncOpenInput(4, 4);
    if (kind == 2) aoSyncOpenMsg(4, 4);
    aoNetModeSet(kAoModeSignedIn);
    EXPECT_EQ(aoCtx().channel->Send(1), 1) << kind;
    EXPECT_EQ(aoCtx().channel->Send(0), 0) << kind;
    tick(0);
    EXPECT_TRUE(sent(0, 0).empty() && sent(0, 1).empty()) << kind;
    aoNetModeSet(kAoModeOnline);
  }
}

TEST_F(SyncPeers, CreateOfflineDeletesTheSessionAndMissingPartsAreProtocolErrors) {
  // A session that is not in game.
  use(0);
  aoSessionGoOffline();  // mode 1; the session leaves
  aoNetModeSet(kAoModeOnline);
  aoSyncCreate();
  EXPECT_EQ(aoSessionGet(), nullptr);
  EXPECT_EQ(aoNetModeGet(), kAoModeOffline);
  ASSERT_NE(aoSyncGet(), nullptr);

  // Each accessor without its channel (or manager) is a protocol error.
  use(1);
  void (*const calls[])() = {
      [] { aoSyncStateSize(); },
      [] { aoSyncStateInSync(); },
      [] { aoSyncStateFinish(); },
      [] { aoSyncStatePeer(0); },
      [] { aoSyncMsgWrite(nullptr); },
      [] { aoSyncMsgPeer(1); },
      [] { aoSyncInputReady(); },
      [] { aoSyncInputGet(0); },
      [] { aoSyncSidePost("", 0); },
      [] { aoSyncSideLen(0); },
      [] {
        aoSyncManagerDelete();
        aoSyncNextStep();
      },
      [] { aoSyncSendStep(); },
      [] { aoSyncPeersAtStep(); },
  };
  int row = 0;
  for (auto call : calls) {
    aoNetModeSet(kAoModeOnline);
    call();
    EXPECT_EQ(aoNetModeGet(), kAoModeOffline) << row;
    ++row;
  }
  EXPECT_EQ(aoSessionGet(), nullptr);
  aoNetModeSet(kAoModeOnline);
  aoSyncDropChannels();  // no error without channels
  EXPECT_EQ(aoNetModeGet(), kAoModeOnline);
  EXPECT_EQ(aoSyncStateSize(), 4);
}

}  // namespace
