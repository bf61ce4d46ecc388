// The lockstep input channel between two peers in one process: the delay
// ring and its empty start, the payload of every frame (acknowledgement and
// the inputs not yet acknowledged), lost payloads, stalls, the protocol errors, and a long run over a lossy, reordering transport in
// which both peers must consume the same inputs in the same frames.
#include <cstring>

#include <string>
#include <tuple>
#include <vector>

#include "online/net/aoSync.h"
#include "online/net/aoSyncInput.h"
#include "platform/plClock.h"
#include "tests/online/aoSyncTestSupport.h"

namespace {

// The input peer p gives for frame f.
uint32_t inputOf(int p, uint32_t f) {
  uint32_t x = f * 2654435761u ^ uint32_t(p + 1) * 0x9E3779B9u;
  x ^= x >> 15;
  return x * 0x85EBCA6Bu;
}

struct Consumed {
  uint32_t frame;
  uint32_t in[2];
  bool operator==(const Consumed& o) const {
    return frame == o.frame && in[0] == o.in[0] && in[1] == o.in[1];
  }
};

class InputPeers : public SyncPeers {
 protected:
  explicit InputPeers(const PL_ONLINE_SERVICE_CONFIG& config = {}) : SyncPeers(config) {}
  // Both open the channel; the frame's logic runs at once, as in the frame
  // in which a phase opens it.
  void open(int32_t delay, uint8_t side = 16) {
    for (int i = 0; i < 2; ++i) {
      use(i);
      aoSyncSetPhase(6);
      aoSyncOpenInput(delay, side);
      logic(i);
    }
  }
  aoSyncInputChannel* channel(int i) {
    use(i);
    return aoCtx().inputChannel;
  }
  // The lockstep's logic of a frame: while ready, write the own input of the
  // current frame and consume both inputs of frame current - D.
  void logic(int i) {
    if (!aoSyncInputReady()) return;
    aoSyncInputChannel* c = aoCtx().inputChannel;
    uint8_t bytes[4];
    aoSyncStore32(bytes, inputOf(i, c->current));
    aoSyncInputWrite(bytes);
    Consumed got{c->current - uint32_t(c->delay), {}};
    for (int m = 0; m < 2; ++m) got.in[m] = aoSyncLoad32(aoSyncInputGet(m));
    log[i].push_back(got);
  }
  void step(int i) {
    tick(i, [&] { logic(i); });
  }
  // The input records peer i staged on the unreliable queue in its last frame.
  std::vector<AO_SYNC_INPUT_RECORD> records(int i, std::vector<std::string>* keep) {
    *keep = sent(i, 0);
    std::vector<AO_SYNC_INPUT_RECORD> out;
    for (const std::string& p : *keep) {
      const auto* body = reinterpret_cast<const uint8_t*>(p.data()) + kAoSyncHeaderSize;
      AO_SYNC_INPUT_RECORD r;
      for (int32_t at = 0; aoSyncInputRecordNext(body, int32_t(p.size()) - kAoSyncHeaderSize, &at, &r);) {
        out.push_back(r);
      }
    }
    return out;
  }
  // A payload of the input channel from member `from` holding the records.
  static std::vector<uint8_t> payload(uint32_t counter, const std::vector<std::tuple<uint32_t, int, int>>& recs) {
    std::vector<uint8_t> p(kAoSyncHeaderSize);
    AO_SYNC_HEADER h;
    h.phase = 6;
    h.kind = kAoSyncKindInput;
    h.counter = counter;
    aoSyncHeaderWrite(h, p.data());
    for (const auto& [last, count, flags] : recs) {
      std::vector<uint8_t> elements(size_t(count) * 4, 0x5A);
      uint8_t rec[8 + 255 * 4];
      const int32_t n = aoSyncInputRecordWrite(rec, last, uint8_t(count), uint8_t(flags), elements.data());
      p.insert(p.end(), rec, rec + n);
    }
    return p;
  }
  std::vector<Consumed> log[2];
};

TEST_F(InputPeers, TheRingHoldsDelayPlusMarginAndTheFirstFramesAreEmpty) {
  open(10);
  aoSyncInputChannel* c = channel(0);
  EXPECT_EQ(c->length, 28);
  EXPECT_EQ(c->current, 28u);
  for (int f = 0; f < 40; ++f) {
    step(0);
    step(1);
  }
  for (int i = 0; i < 2; ++i) {
    ASSERT_GE(log[i].size(), 30u) << i;
    for (size_t k = 0; k < log[i].size(); ++k) {
      const Consumed& got = log[i][k];
      EXPECT_EQ(got.frame, 18u + k);
      for (int m = 0; m < 2; ++m) {
        EXPECT_EQ(got.in[m], k < 10 ? 0u : inputOf(m, got.frame)) << i << " " << k << " " << m;
      }
    }
  }
  EXPECT_EQ(log[0], std::vector<Consumed>(log[1].begin(), log[1].begin() + ptrdiff_t(log[0].size())));
}

// The one payload peer 0 staged in its last frame: its acknowledgement and
// its input record.
struct Sent {
  AO_SYNC_INPUT_RECORD ack, input;
};

TEST_F(InputPeers, EveryFrameCarriesTheAcknowledgementAndEveryInputNotYetAcknowledged) {
  open(4);
  aoSyncInputChannel* c = channel(0);
  std::vector<int> carried(200, 0);
  for (int f = 0; f < 100; ++f) {
    const uint32_t holds = c->memberConfirmed[1];
    const uint32_t acked = c->acked[1];
    step(0);
    std::vector<std::string> keep;
    const std::vector<AO_SYNC_INPUT_RECORD> recs = records(0, &keep);
    ASSERT_EQ(keep.size(), 1u) << f;  // one payload every frame
    ASSERT_EQ(recs.size(), 2u) << f;
    EXPECT_EQ(recs[0].flags, kAoSyncFlagAck);
    EXPECT_EQ(recs[0].count, 0);
    EXPECT_EQ(recs[0].last, holds) << f;
    const AO_SYNC_INPUT_RECORD& in = recs[1];
    EXPECT_EQ(in.flags, 0);
    EXPECT_EQ(in.last, c->current - 1);
    EXPECT_EQ(in.last - in.count + 1, std::min(acked + 1, in.last)) << f;  // from the first not acknowledged
    for (uint32_t k = 0; k < in.count; ++k) {
      const uint32_t fr = in.last - in.count + 1 + k;
      ++carried[fr];
      EXPECT_EQ(aoSyncLoad32(in.elements + k * 4), fr < 16 ? 0u : inputOf(0, fr)) << fr;
    }
    step(1);
  }
  // On a link without loss the peer acknowledges each input within three
  // frames: it goes out in every payload until then, and never after.
  for (uint32_t fr = 16; fr < 110; ++fr) {
    EXPECT_GE(carried[fr], 1) << fr;
    EXPECT_LE(carried[fr], 3) << fr;
  }
  EXPECT_EQ(aoSyncStalledFrames(), 0);
}

TEST_F(InputPeers, LostPayloadsAreMadeGoodByTheNextWithoutAStall) {
  open(5);
  for (int f = 0; f < 200; ++f) {
    for (int i = 0; i < 2; ++i) {
      use(i);
      aoSyncSendStep();
      aoSessionStep();
      aoSessionRun();
      // Three payloads in a row lost each way at a few places (the delay
      // leaves the host, which reads the guest a frame later, three frames
      // of slack), single losses here and there as well: neither side stalls.
      const int at = f % 50;
      if ((at >= 20 && at < 23 && i == f / 50 % 2) || f % 11 == 5 + i) {
        aoSessionGet()->Unreliable().count[1 - i] = 0;
      }
      aoSyncReceive();
      ASSERT_TRUE(aoSyncInputReady()) << f << " " << i;
      logic(i);
    }
  }
  for (int i = 0; i < 2; ++i) {
    use(i);
    EXPECT_EQ(aoSyncStalledFrames(), 0) << i;
    EXPECT_GT(aoSyncRecoveredInputs(), 0) << i;
  }
  ASSERT_EQ(log[0].size(), 201u);  // the frame of the opening too
  EXPECT_EQ(log[0], log[1]);
  for (size_t k = 5; k < log[0].size(); ++k) {
    for (int m = 0; m < 2; ++m) ASSERT_EQ(log[0][k].in[m], inputOf(m, log[0][k].frame)) << k;
  }
}

TEST_F(InputPeers, AStalledChannelKeepsSendingTheUnacknowledgedInputsAndGivesUpAfter300) {
  open(10);
  for (int f = 0; f < 30; ++f) {
    step(0);
    step(1);
  }
  // The guest stops; the host runs on until it stalls. Its first frame
  // still reads the guest's last payload.
  step(0);
  aoSyncInputChannel* c = channel(0);
  const uint32_t holds = c->memberConfirmed[1];
  const uint32_t first = c->acked[1] + 1;
  int stalled = 0;
  int payloads = 0;
  for (int f = 0; f < 500 && aoNetModeGet() == kAoModeOnline; ++f) {
    use(0);
    const bool ready = aoSyncInputReady();
    step(0);
    if (aoNetModeGet() != kAoModeOnline) break;
    std::vector<std::string> keep;
    const std::vector<AO_SYNC_INPUT_RECORD> recs = records(0, &keep);
    ASSERT_EQ(recs.size(), 2u) << f;
    // The same acknowledgement, and every input from the first the guest
    // lacks, each frame until the stall ends.
    EXPECT_EQ(recs[0].last, holds) << f;
    EXPECT_EQ(recs[1].last - recs[1].count + 1, first) << f;
    EXPECT_EQ(recs[1].last, c->current - 1) << f;
    ++payloads;
    stalled += !ready;
  }
  EXPECT_EQ(stalled, 300);
  EXPECT_EQ(payloads, 300 + 8 + 1);  // the frames ahead of the silent guest, then 300 stalled
  use(0);
  EXPECT_EQ(aoSyncStalledFrames(), 300);
  EXPECT_EQ(aoNetModeGet(), kAoModeSignedIn);
  EXPECT_FALSE(aoSessionInGame());
}

TEST_F(InputPeers, AcknowledgementsMoveOnlyForwardAndOnlyOverWrittenFrames) {
  open(10);
  aoSyncInputChannel* c = channel(0);
  c->current = 28 + 60;
  for (uint32_t f = c->current - 28; f < c->current; ++f) aoSyncStore32(c->Ring(0, f), f);
  const uint32_t now = c->current;
  // Nothing acknowledged since the start: the payload begins at the oldest
  // frame the ring still holds.
  tick(0);
  std::vector<std::string> keep;
  std::vector<AO_SYNC_INPUT_RECORD> recs = records(0, &keep);
  ASSERT_EQ(recs.size(), 2u);
  EXPECT_EQ(recs[1].last, now - 1);
  EXPECT_EQ(recs[1].count, 26);
  EXPECT_EQ(aoSyncLoad32(recs[1].elements), now - 26);
  const struct {
    int32_t member;
    uint32_t ack;
    uint32_t acked;  // after it
  } rows[] = {
      {1, now - 5, now - 5},
      {1, now - 8, now - 5},  // older, overtaken
      {1, now, now - 5},      // not written yet
      {1, 0xFFFFFFF0u, now - 5},
      {0, now - 2, now - 5},  // the own one, looped back
      {1, now - 1, now - 1},
  };
  const AO_SYNC_MEMBERS members = aoSyncMembers();
  uint32_t counter = 100;
  for (const auto& r : rows) {
    const std::vector<uint8_t> p = payload(counter++, {{r.ack, 0, kAoSyncFlagAck}});
    ASSERT_TRUE(c->ReadInput(members, r.member, p.data(), int32_t(p.size())));
    EXPECT_EQ(c->acked[1], r.acked) << r.ack;
  }
  EXPECT_EQ(aoNetModeGet(), kAoModeOnline);
  // All acknowledged: the newest input still goes out.
  tick(0);
  recs = records(0, &keep);
  ASSERT_EQ(recs.size(), 2u);
  EXPECT_EQ(recs[1].last, now - 1);
  EXPECT_EQ(recs[1].count, 1);
}

TEST_F(InputPeers, FramesOutsideTheWindowAreSkippedAndOneTooFarAheadIsAnError) {
  open(10);
  aoSyncInputChannel* c = channel(0);
  const AO_SYNC_MEMBERS members = aoSyncMembers();
  // A record of 252 frames ending at the first one played: its first frame
  // lies below 0 and none but frame 18 may be taken.
  const std::vector<uint8_t> wide = payload(1, {{18, 252, 0}});
  ASSERT_TRUE(c->ReadInput(members, 1, wide.data(), int32_t(wide.size())));
  for (uint32_t f = 28; f < 28 + 13; ++f) EXPECT_EQ(c->Received(1, f), 0) << f;
  EXPECT_EQ(c->memberConfirmed[1], 27u);
  // Frames up to D + 2 ahead are taken; the confirmed frame moves up to them.
  const std::vector<uint8_t> ahead = payload(2, {{28 + 12, 13, 0}});
  ASSERT_TRUE(c->ReadInput(members, 1, ahead.data(), int32_t(ahead.size())));
  EXPECT_EQ(c->memberConfirmed[1], 40u);
  EXPECT_EQ(c->Ring(2, 40)[0], 0x5A);
  EXPECT_EQ(aoNetModeGet(), kAoModeOnline);
  const std::vector<uint8_t> tooFar = payload(3, {{28 + 13, 1, 0}});
  EXPECT_FALSE(c->ReadInput(members, 1, tooFar.data(), int32_t(tooFar.size())));
  EXPECT_EQ(aoNetModeGet(), kAoModeOffline);
  EXPECT_EQ(aoSessionGet(), nullptr);
}

TEST_F(InputPeers, MisuseIsAProtocolError) {
  struct Row {
    const char* what;
    void (*run)(aoSyncInputChannel*);
  };
  // The first row needs the session (a channel offline sends nothing); the
  // others fail whether there is one or not.
  const Row rows[] = {
      {"frame counter at its end", [](aoSyncInputChannel* c) {
         c->current = 0xFFFFFFFFu - uint32_t(c->length);
         c->confirmed = c->current;
         c->Send(0);
       }},
      {"side message longer than S", [](aoSyncInputChannel*) { aoSyncSidePost("0123456789abcdefg", 17); }},
      {"delay 0", [](aoSyncInputChannel*) { aoSyncOpenInput(0, 16); }},
      {"delay 256", [](aoSyncInputChannel*) { aoSyncOpenInput(256, 16); }},
      {"write while not ready", [](aoSyncInputChannel* c) {
         c->confirmed = c->current - 11;
         aoSyncInputWrite("abcd");
       }},
      {"read while not ready", [](aoSyncInputChannel* c) {
         c->confirmed = c->current - 11;
         aoSyncInputGet(0);
       }},
  };
  use(0);
  for (const Row& row : rows) {
    aoNetModeSet(kAoModeOnline);
    aoSyncOpenInput(10, 16);
    aoSyncInputChannel* c = aoCtx().inputChannel;
    ASSERT_NE(c, nullptr);
    aoSyncSidePost("0123456789abcdef", 16);  // S bytes are fine
    EXPECT_TRUE(aoSyncInputReady());
    ASSERT_EQ(aoNetModeGet(), kAoModeOnline) << row.what;
    row.run(c);
    EXPECT_EQ(aoNetModeGet(), kAoModeOffline) << row.what;
    EXPECT_EQ(aoSessionGet(), nullptr) << row.what;
  }
}

TEST_F(InputPeers, TheDelayIsClampedTo15AndOnlyItsLowByteCounts) {
  const struct {
    int32_t asked, delay, length;
  } rows[] = {{1, 1, 11}, {10, 10, 28}, {15, 15, 38}, {40, 15, 38}, {0x10A, 10, 28}};
  use(0);
  for (const auto& r : rows) {
    aoSyncOpenInput(r.asked, 12);
    ASSERT_NE(aoCtx().inputChannel, nullptr) << r.asked;
    EXPECT_EQ(aoCtx().inputChannel->delay, r.delay) << r.asked;
    EXPECT_EQ(aoCtx().inputChannel->length, r.length) << r.asked;
    EXPECT_EQ(aoSyncGet()->own.kind, kAoSyncKindInput);
  }
}

TEST_F(InputPeers, SideMessagesArriveOnTheReliableQueue) {
  open(4, 12);
  use(1);
  const uint8_t values[12] = {1, 0, 0, 0, 121, 0, 0, 0, 0x1C, 0x0C, 0, 0};
  aoSyncSidePost(values, 12);
  step(1);
  ASSERT_EQ(sent(1, 1).size(), 1u);
  EXPECT_EQ(sent(1, 1)[0].size(), 20u);
  step(0);
  use(0);
  ASSERT_EQ(aoSyncSideLen(1), 12);
  EXPECT_EQ(std::memcmp(aoSyncSideGet(1), values, 12), 0);
  EXPECT_EQ(aoSyncSideLen(0), 0);
}

// 30 % of the unreliable packets lost, the rest delayed by 0 to 50 ms (0 to
// 3 frames of 16 ms), so they also come out of order.
PL_ONLINE_SERVICE_CONFIG lossy() {
  PL_ONLINE_SERVICE_CONFIG c;
  c.lossPercent = 30;
  c.jitterMs = 50;
  c.seed = 105;
  return c;
}

class LossyInputPeers : public InputPeers {
 protected:
  LossyInputPeers() : InputPeers(lossy()) {}
};

TEST_F(LossyInputPeers, BothPeersConsumeTheSameInputsInTheSameFrames) {
  open(5);
  int stalls = 0;
  int frames = 0;
  while ((log[0].size() < 10000 || log[1].size() < 10000) && frames < 100000) {
    for (int i = 0; i < 2; ++i) {
      use(i);
      stalls += !aoSyncInputReady();
      step(i);
    }
    plClockAdvance(16);
    ++frames;
  }
  ASSERT_EQ(aoNetModeGet(), kAoModeOnline);
  ASSERT_GE(log[0].size(), 10000u);
  ASSERT_GE(log[1].size(), 10000u);
  EXPECT_GT(stalls, 0);  // the loss was felt
  both([&] { EXPECT_GT(aoSyncRecoveredInputs(), 0); });
  for (size_t k = 0; k < 10000; ++k) {
    ASSERT_EQ(log[0][k], log[1][k]) << k;
    const Consumed& got = log[0][k];
    ASSERT_EQ(got.frame, 13 + k);
    for (int m = 0; m < 2; ++m) ASSERT_EQ(got.in[m], k < 5 ? 0u : inputOf(m, got.frame)) << k;
  }
}

}  // namespace
