// The special stage's lockstep: its wire readers and merge, the lost object
// offline, and a host and a guest object in one process (each in its own
// online context) run by the one task pool through the start values, the
// round trip, the input, the result values, the choice and the end.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "framework/kyTask.h"
#include "game/manager/base/gmGameHooks.h"
#include "online/aoGameHooks.h"
#include "online/aoSsHooks.h"
#include "online/net/aoRtt.h"
#include "game/manager/base/gmGameGlobals.h"
#include "online/ssNetLockstep.h"
#include "special_stage/online/ssHooks.h"
#include "tests/online/aoSyncTestSupport.h"

namespace {

// Takes the raw wire words, so the caller adds the one to count and time itself: valueMessage(1,
// 101, 3101) stands for key 1, count 100, time 3100. The cases below rely on this to place words
// that no real value gives, such as 0 for none yet.
std::vector<uint8_t> valueMessage(uint32_t key, uint32_t countPlus1, uint32_t valuePlus1) {
  std::vector<uint8_t> m(12);
  aoSyncStore32(m.data(), key);
  aoSyncStore32(m.data() + 4, countPlus1);
  aoSyncStore32(m.data() + 8, valuePlus1);
  return m;
}

// The merge has three outcomes: 1 with merged values, 0 while the message holds nothing usable,
// and -1 when the keys differ, which is the one that ends the session in
// DifferentKeysLoseTheSession.
TEST(SsNetWire, ResultValuesMergeToTheSmallerCountAndTheLargerCappedTime) {
  struct Case {
    const char* what;
    int32_t own[3];
    std::vector<uint8_t> message;
    int32_t want;
    int32_t merged[3];
  };
  // First row traced: own count 120 against 101 - 1 = 100 gives 100, own time 3000 against 3101 -
  // 1 = 3100 gives 3100. The second row swaps the sides and must give the same, since each peer
  // merges on its own. The word 0xFFFFFFF0 less one is -17 when signed: as a count it must not win
  // the minimum, and as a time it must end at the 35999 cap.
  const Case cases[] = {
      {"smaller count, larger time", {1, 120, 3000}, valueMessage(1, 101, 3101), 1, {1, 100, 3100}},
      {"the other way round", {1, 100, 3100}, valueMessage(1, 121, 3001), 1, {1, 100, 3100}},
      {"another key", {1, 120, 3000}, valueMessage(0, 101, 3101), -1, {}},
      {"count none yet", {1, 120, 3000}, valueMessage(1, 0, 3101), 0, {}},
      {"count never sent", {1, 120, 3000}, valueMessage(1, 0xFFFFFFFEu, 3101), 0, {}},
      {"value none yet", {1, 120, 3000}, valueMessage(1, 101, 0), 0, {}},
      {"value never sent", {1, 120, 3000}, valueMessage(1, 101, 0xFFFFFFFEu), 0, {}},
      {"a raised time is capped", {0, 5, 200}, valueMessage(0, 6, 0x7FFFFFFF), 1, {0, 5, 35999}},
      {"a negative time is capped", {0, 5, 200}, valueMessage(0, 6, 0xFFFFFFF0u), 1, {0, 5, 35999}},
      {"the count cannot grow", {0, 5, 200}, valueMessage(0, 0xFFFFFFF0u, 201), 1, {0, 5, 200}},
      {"short", {1, 120, 3000}, std::vector<uint8_t>(11, 1), 0, {}},
      {"long", {1, 120, 3000}, std::vector<uint8_t>(13, 1), 0, {}},
  };
  for (const Case& c : cases) {
    // The sevens match no expected result, so they show whether a call that returns 0 or -1 wrote
    // to the output.
    int32_t merged[3] = {7, 7, 7};
    EXPECT_EQ(ssNetMergeValues(c.own, c.message.data(), static_cast<int32_t>(c.message.size()), merged), c.want)
        << c.what;
    if (c.want == 1) {
      for (int k = 0; k < 3; ++k) EXPECT_EQ(merged[k], c.merged[k]) << c.what << " " << k;
    } else {
      EXPECT_EQ(merged[0], 7) << c.what;  // untouched
    }
  }
  // The length is the right one here, so only the null message can cause the 0, and it must be
  // returned before the null output is written.
  EXPECT_EQ(ssNetMergeValues(cases[0].own, nullptr, 12, nullptr), 0);
  // What a peer sends: key, count + 1, value + 1.
  const int32_t own[3] = {1, 120, 3000};
  uint8_t m[12];
  ssNetValuesWrite(own, m);
  EXPECT_EQ(std::vector<uint8_t>(m, m + 12), valueMessage(1, 121, 3001));
}

// Both elements start with a 32-bit word that says whether the rest counts, followed by the
// payload: four little-endian words for the start values, eight plain bytes for a choice.
TEST(SsNetWire, StartAndChoiceElementsFieldByField) {
  SS_NET_START s;
  s.valid = 1;
  const int32_t v[4] = {5, 1, -1, 0x12345678};
  std::memcpy(s.value, v, sizeof v);
  uint8_t e[20];
  ssNetStartWrite(s, e);
  EXPECT_EQ(e[0], 1);
  // Value k sits at byte 4 + 4k. Byte 8 is the low byte of value[1] = 1, byte 12 that of value[2]
  // = -1, and bytes 16 and 19 are the low and high ends of 0x12345678, which pins the byte order.
  EXPECT_EQ(e[8], 1);
  EXPECT_EQ(e[12], 0xFF);
  EXPECT_EQ(e[16], 0x78);
  EXPECT_EQ(e[19], 0x12);
  int32_t out[4] = {};
  ASSERT_EQ(ssNetTakeStart(e, out), 1);
  EXPECT_EQ(std::vector<int32_t>(out, out + 4), std::vector<int32_t>(v, v + 4));
  // With the leading word cleared the values are still in place, yet the element must be refused.
  std::memset(e, 0, 4);
  EXPECT_EQ(ssNetTakeStart(e, out), 0);
  EXPECT_EQ(ssNetTakeStart(nullptr, out), 0);

  SS_NET_CHOICE c;
  c.set = 1;
  const uint8_t words[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  std::memcpy(c.words, words, 8);
  uint8_t ce[12];
  // The filler shows that the write covers the whole leading word: bytes 1 to 3 must come out as
  // 0, not 0xAA.
  std::memset(ce, 0xAA, sizeof ce);
  ssNetChoiceWrite(c, ce);
  const uint8_t want[12] = {1, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(std::memcmp(ce, want, 12), 0);
  uint8_t back[8] = {};
  ASSERT_EQ(ssNetTakeChoice(ce, back), 1);
  EXPECT_EQ(std::memcmp(back, words, 8), 0);
  ce[0] = 0;
  EXPECT_EQ(ssNetTakeChoice(ce, back), 0);
}

// Without a session each phase must finish by itself, so that a caller polling it never hangs: the
// step counts as reached, the start values come back as given, and the round trip and the input
// stop at once.
TEST(SsNetOffline, TheObjectIsLostAtOnceAndEveryPhaseGivesUp) {
  ASSERT_EQ(kyHeapInit(1u << 20), 1);
  ASSERT_NE(kyTaskManagerCreate(16, 64), nullptr);
  SS_HOOKS h{};
  aoSsHooksFill(&h);
  ssHooksSet(h);
  aoNetModeSet(kAoModeOffline);
  ss::CNetLockstep* l = ssNetGetInstance();
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->lost, 1);
  EXPECT_EQ(ssNetSessionLost(), 1);
  EXPECT_EQ(ssNetAllAtStep(), 1);
  const int32_t values[4] = {3, 1, 0, 99};
  ssNetBeginStartValues(values);
  kyTaskManagerRun(kyDefaultTaskManager);
  EXPECT_EQ(ssNetStartRunning(), 0);
  int32_t agreed[4];
  ssNetStartValuesGet(agreed);
  // With no peer to agree with, the object's own values become the agreed ones.
  EXPECT_EQ(std::vector<int32_t>(agreed, agreed + 4), std::vector<int32_t>(values, values + 4));
  ssNetPhaseRtt();
  kyTaskManagerRun(kyDefaultTaskManager);
  EXPECT_EQ(ssNetRttRunning(), 0);
  EXPECT_EQ(aoRttGet(), nullptr);
  ssNetRestartInput();
  kyTaskManagerRun(kyDefaultTaskManager);
  EXPECT_EQ(l->StateAt(kSsNetAfterSlot), nullptr);
  EXPECT_EQ(ssNetInputReady(), 0);
  // The object and its channel go before the task manager and the heap, because the block count
  // below must be back at zero.
  ssNetInstanceDelete();
  aoSyncDropChannels();  // the lost object's resting channel
  ssHooksSet(SS_HOOKS{});
  aoNetModeSet(kAoModeOnline);
  kyTaskManagerDestroy(kyDefaultTaskManager);
  EXPECT_EQ(kyHeapBlocksInUse(), 0);
  kyHeapTerm();
}

// Two lockstep objects, each made in its own peer's context; one pass of the
// task pool is one frame of both.
class SsNetPeers : public SyncPeers {
 protected:
  void SetUp() override {
    SyncPeers::SetUp();
    SS_HOOKS h{};
    aoSsHooksFill(&h);
    ssHooksSet(h);
    // The object belongs to whichever online context is current when it is made, so use(i) has to
    // come before the creation, and again before the delete in TearDown.
    for (int i = 0; i < 2; ++i) {
      use(i);
      aoSyncOpenMsg(4, 4);  // what the lobby leaves open
      ls[i] = static_cast<ssNetLockstep*>(ssNetLockstepCreate());
      ASSERT_EQ(ls[i]->lost, 0) << i;
    }
    // Which index hosts is not fixed. Tests use host and guest where the role matters, and ls[i]
    // where the context number does.
    ASSERT_EQ(ls[0]->host + ls[1]->host, 1);
    hostIndex = ls[0]->host ? 0 : 1;
    host = ls[hostIndex];
    guest = ls[1 - hostIndex];
  }
  void TearDown() override {
    for (int i = 0; i < 2; ++i) {
      use(i);
      delete ls[i];
    }
    ssHooksSet(SS_HOOKS{});
    SyncPeers::TearDown();
  }
  void frame() { kyTaskManagerRun(kyDefaultTaskManager); }
  // Checks before each frame and once more after the last, so a condition that already holds runs
  // no frame, and limit is the largest number of frames run.
  bool until(const std::function<bool()>& done, int limit) {
    for (int k = 0; k < limit; ++k) {
      if (done()) return true;
      frame();
    }
    return done();
  }
  // Leaves context i current; a caller that needs another one must select it again. 0xFF means
  // that the context has no sync object.
  uint8_t phaseOf(int i) {
    use(i);
    return aoSyncGet() ? aoSyncGet()->own.phase : 0xFF;
  }
  // Both through the round trip and the input opening (till both have
  // input, unless told not to wait).
  void openInput(bool waitReady = true) {
    for (ssNetLockstep* l : ls) l->BeginRtt();
    // The limit of 700 lies above the phase's own 600-frame timeout, so a round trip that fails
    // stops running and is caught by the lost check, not by this wait.
    ASSERT_TRUE(until([&] { return !ls[0]->RttRunning() && !ls[1]->RttRunning(); }, 700));
    ASSERT_EQ(ls[0]->lost + ls[1]->lost, 0);
    for (ssNetLockstep* l : ls) l->RestartInput();
    if (waitReady) {
      ASSERT_TRUE(until([&] { return ls[0]->inputReady && ls[1]->inputReady; }, 300));
    }
  }

  // ls owns the two objects; host and guest only point at them. A test that replaces an entry of
  // ls, as TimeoutsSetLost does, must not use those two pointers afterwards.
  ssNetLockstep* ls[2] = {};
  ssNetLockstep* host = nullptr;
  ssNetLockstep* guest = nullptr;
  int hostIndex = 0;
};

// The two sides offer values that differ in all four places, so a mix of both or the guest's own
// set cannot pass.
TEST_F(SsNetPeers, TheGuestAdoptsTheHostsStartValues) {
  const int32_t hostValues[4] = {5, 1, 0, 111}, guestValues[4] = {3, 0, 1, 222};
  host->BeginStartValues(hostValues);
  guest->BeginStartValues(guestValues);
  ASSERT_TRUE(until([&] { return !host->StartRunning() && !guest->StartRunning(); }, 700));
  EXPECT_EQ(phaseOf(0), 2);
  EXPECT_EQ(phaseOf(1), 2);
  for (ssNetLockstep* l : ls) {
    EXPECT_EQ(l->lost, 0);
    EXPECT_EQ(l->startAgreed.valid, 1u);
    EXPECT_EQ(std::vector<int32_t>(l->startAgreed.value, l->startAgreed.value + 4),
              std::vector<int32_t>(hostValues, hostValues + 4));
    EXPECT_EQ(l->startOwn.valid, 1u);
  }
}

// Each put carries a running number in stickX, from 1 on one peer and from 1001 on the other, so a
// recorded pair tells exactly which two inputs were joined. The lists must agree by position,
// though the peers may become ready on different frames.
TEST_F(SsNetPeers, InputIsReadyOnlyWhenBothAreConfirmedAndBothSeeTheSamePairs) {
  ASSERT_NO_FATAL_FAILURE(openInput(false));
  EXPECT_GE(ssNetInputDelay, 3);  // the round trip's + 1
  std::vector<std::pair<int16_t, int16_t>> seen[2];
  int16_t next[2] = {1, 1001};
  for (int k = 0; k < 200 && (seen[0].size() < 40 || seen[1].size() < 40); ++k) {
    for (int i = 0; i < 2; ++i) ls[i]->InputPut(SS_NET_INPUT{1, 0, next[i]++});
    frame();
    for (int i = 0; i < 2; ++i)
      if (ls[i]->inputReady) {
        // In the peers' order: [0] own, [1] the peer's; the host's first.
        const SS_NET_INPUT* c = ls[i]->confirmed;
        // confirmed starts with the own input on either machine, so the pair is turned to host
        // first before the lists are compared.
        const SS_NET_INPUT& h = ls[i]->host ? c[0] : c[1];
        const SS_NET_INPUT& g = ls[i]->host ? c[1] : c[0];
        seen[i].emplace_back(h.stickX, g.stickX);
      }
  }
  ASSERT_GE(seen[0].size(), 40u);
  ASSERT_GE(seen[1].size(), 40u);
  EXPECT_EQ(phaseOf(0), 3);
  for (size_t k = 0; k < 40; ++k) EXPECT_EQ(seen[0][k], seen[1][k]) << k;
  const int16_t hostBase = hostIndex == 0 ? 1 : 1001;
  // At most 200 inputs are put, so a real host input lies from the base up to base + 199. A zero
  // or a guest's number falls outside.
  EXPECT_GE(seen[0][39].first, hostBase);
  EXPECT_LT(seen[0][39].first, hostBase + 200);
  // A peer that stops sending holds the other: no frame is ready without it.
  for (int k = 0; k < 40; ++k) {
    // Steps the host's object alone, both its slots per pass, while the guest's stands still.
    // Forty passes use up the guest input that had already arrived.
    use(hostIndex);
    host->Update(0);
    host->Update(1);
  }
  EXPECT_EQ(host->inputReady, 0);
}

// Each side offers one value that wins the merge, count 100 from the second and time 3100 from the
// first or second alike, so both must compute {1, 100, 3100} without a further exchange.
TEST_F(SsNetPeers, ResultValuesAreMergedAlikeAndKeptAliveEveryEighthFrame) {
  ASSERT_NO_FATAL_FAILURE(openInput());
  const int32_t a[3] = {1, 120, 3000}, b[3] = {1, 100, 3100};
  ls[0]->BeginValueSync(a);
  ls[1]->BeginValueSync(b);
  ASSERT_TRUE(until([&] { return ls[0]->StartValuesReady() && ls[1]->StartValuesReady(); }, 240));
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(std::vector<int32_t>(ls[i]->merged, ls[i]->merged + 3), (std::vector<int32_t>{1, 100, 3100})) << i;
    EXPECT_EQ(phaseOf(i), 4);
    // The before state hands out zero input, ready.
    EXPECT_EQ(ls[i]->inputReady, 1);
    EXPECT_EQ(ls[i]->confirmed[1].stickX, 0);
  }
  // A keep-alive on the message channel every eighth frame.
  std::vector<int> sends;
  for (int k = 0; k < 24; ++k) {
    use(0);
    // The counter moves when a message is sent, so comparing it around a frame finds the frames
    // that sent one. The context is selected again after frame(), which runs both peers' tasks.
    const uint32_t before = aoSyncGet()->own.counter;
    frame();
    use(0);
    if (aoSyncGet()->own.counter != before) sends.push_back(k);
  }
  // A period of eight puts three sends into 24 frames wherever the first falls, so only the
  // distances are checked.
  ASSERT_GE(sends.size(), 3u);
  EXPECT_EQ(sends[1] - sends[0], 8);
  EXPECT_EQ(sends[2] - sends[1], 8);
}

// A lost session never reports its values as ready, so a caller waiting for them must watch for
// the loss as well.
TEST_F(SsNetPeers, DifferentKeysLoseTheSession) {
  ASSERT_NO_FATAL_FAILURE(openInput());
  const int32_t a[3] = {1, 120, 3000}, b[3] = {0, 100, 3100};
  ls[0]->BeginValueSync(a);
  ls[1]->BeginValueSync(b);
  ASSERT_TRUE(until([&] { return ls[0]->lost && ls[1]->lost; }, 240));
  for (ssNetLockstep* l : ls) {
    EXPECT_FALSE(l->StartValuesReady());
    EXPECT_TRUE(l->SessionLost());
  }
}

TEST_F(SsNetPeers, TimeoutsSetLost) {
  struct Case {
    const char* what;
    std::function<void(ssNetLockstep*)> begin;
    int frames;
  };
  // The peer never takes part: only the first object runs.
  const int32_t start[4] = {1, 0, 0, 1};
  const Case cases[] = {
      {"start", [&](ssNetLockstep* l) { l->BeginStartValues(start); }, 600},
      {"round trip", [](ssNetLockstep* l) { l->BeginRtt(); }, 600},
      {"input open", [](ssNetLockstep* l) { l->RestartInput(); }, 600},
  };
  for (const Case& c : cases) {
    use(0);
    delete ls[0];
    ls[0] = static_cast<ssNetLockstep*>(ssNetLockstepCreate());
    // Set by hand because the input case here skips the round trip that otherwise provides the
    // delay.
    ssNetInputDelay = 3;
    c.begin(ls[0]);
    int k = 0;
    for (; k < 700 && !ls[0]->lost; ++k) {
      use(0);
      // Keeps the order of a real frame: the first slot, the round trip object if there is one,
      // then the second slot.
      ls[0]->Update(0);
      if (aoRtt* r = aoRttGet()) r->Update(0);
      ls[0]->Update(1);
    }
    EXPECT_EQ(ls[0]->lost, 1) << c.what;
    // The counter also rises for the pass that sets lost, so a limit of 600 shows as 601.
    EXPECT_EQ(k, c.frames + 1) << c.what;
    EXPECT_EQ(aoRttGet(), nullptr) << c.what;
  }
}

TEST_F(SsNetPeers, AValuePhaseAloneRunsOutAfter240Frames) {
  ASSERT_NO_FATAL_FAILURE(openInput());
  const int32_t vals[3] = {1, 1, 1};
  ls[0]->BeginValueSync(vals);
  int k = 0;
  for (; k < 300 && !ls[0]->lost; ++k) {
    use(0);
    ls[0]->Update(0);
    ls[0]->Update(1);
  }
  EXPECT_EQ(ls[0]->lost, 1);
  // 240 frames after the peer was last heard: its last payload arrives on the
  // phase's second frame.
  EXPECT_EQ(k, 242);
  EXPECT_FALSE(ls[0]->StartValuesReady());
}

TEST_F(SsNetPeers, AFlagOnEitherSideWinsOnBoth) {
  for (ssNetLockstep* l : ls) l->ResetResultValues();
  // Two little-endian words: the flag 1, then 36.
  const uint8_t flagged[8] = {1, 0, 0, 0, 36, 0, 0, 0};
  guest->SetGuestValue(flagged);
  // The host never casts a choice here. The guest's flag alone completes the exchange, and the
  // host's choice is then marked as set and flagged on both sides.
  ASSERT_TRUE(until([&] { return host->FinalExchangeComplete() && guest->FinalExchangeComplete(); }, 300));
  for (int i = 0; i < 2; ++i) {
    ssNetLockstep* l = ls[i];
    EXPECT_TRUE(l->AnyDeclined()) << i;
    EXPECT_EQ(l->hostChoice.set, 1) << i;
    EXPECT_EQ(l->hostChoice.words[0], 1) << i;
    EXPECT_EQ(l->hostChoice.words[4], 0) << i;  // the host's second word as cleared
    EXPECT_EQ(l->guest.words[4], 36) << i;
  }
  frame();
  EXPECT_EQ(phaseOf(0), 12);
  // A second set is ignored until the exchange begins again.
  guest->SetGuestValue(flagged + 4);
  EXPECT_EQ(guest->guest.words[0], 1);
}

TEST_F(SsNetPeers, ChoicesWithoutFlagsArriveOnBoth) {
  for (ssNetLockstep* l : ls) l->ResetResultValues();
  // Both first words are zero, so nothing is flagged; the second words 5 and 9 differ to show that
  // neither side's choice lands in the other's place.
  const uint8_t g[8] = {0, 0, 0, 0, 5, 0, 0, 0}, h[8] = {0, 0, 0, 0, 9, 0, 0, 0};
  guest->SetGuestValue(g);
  frame();
  host->SetFinalValue(h);
  ASSERT_TRUE(until([&] { return host->FinalExchangeComplete() && guest->FinalExchangeComplete(); }, 300));
  for (ssNetLockstep* l : ls) {
    EXPECT_FALSE(l->AnyDeclined());
    EXPECT_EQ(l->GuestValue()[4], 5);
    EXPECT_EQ(l->FinalValue()[4], 9);
  }
}

TEST_F(SsNetPeers, EndingGivesZeroInputAndACleanEndIsNeverLost) {
  ASSERT_NO_FATAL_FAILURE(openInput());
  // Input that is not zero, so the zeros checked below can only come from the ending.
  for (ssNetLockstep* l : ls) l->InputPut(SS_NET_INPUT{0, 0x0A, 500});
  guest->StartEndPhase();
  EXPECT_EQ(guest->ending, 1);
  int frames = 0;
  // Holds each side's ending flag as of the previous frame. The guest starts as true because it
  // has just begun the end; the host turns true once it has seen the peer's.
  uint8_t wasEnding[2] = {guest == ls[0], guest == ls[1]};
  while (frames < 700 && !(host->ended && guest->ended)) {
    frame();
    ++frames;
    for (int i = 0; i < 2; ++i) {
      ssNetLockstep* l = ls[i];
      // From the frame after the end was seen, the before state hands out zeros.
      const bool check = wasEnding[i] != 0;
      wasEnding[i] = l->ending;
      if (!check) continue;
      EXPECT_EQ(l->inputReady, 1);
      EXPECT_EQ(l->confirmed[0].stickX, 0);
      EXPECT_EQ(l->confirmed[1].buttons, 0);
    }
  }
  ASSERT_TRUE(host->ended && guest->ended);
  EXPECT_EQ(host->ending, 1);  // seen from the peer
  // The guest's session goes: the ended host does not count it as lost.
  use(1 - hostIndex);
  aoSessionGoOffline();
  for (int k = 0; k < 5; ++k) frame();
  EXPECT_FALSE(host->SessionLost());
  EXPECT_FALSE(guest->SessionLost());
}

// A second special stage on the same objects after an end: it starts clean
// (no ending or end carried over) and agrees on its own start values.
TEST_F(SsNetPeers, ASecondStageAfterAnEndStartsClean) {
  ASSERT_NO_FATAL_FAILURE(openInput());
  guest->StartEndPhase();
  ASSERT_TRUE(until([&] { return host->ended && guest->ended; }, 700));
  const int32_t values[4] = {4, 1, 0, 333};
  for (ssNetLockstep* l : ls) {
    l->BeginStartValues(values);
    // Checked before any frame runs: BeginStartValues itself has to clear the old end.
    EXPECT_EQ(l->ending, 0);
    EXPECT_EQ(l->Ended(), 0);
  }
  ASSERT_TRUE(until([&] { return !host->StartRunning() && !guest->StartRunning(); }, 700));
  for (ssNetLockstep* l : ls) {
    EXPECT_EQ(l->lost, 0);
    EXPECT_EQ(l->startAgreed.value[3], 333);
  }
}

TEST_F(SsNetPeers, ThePeerLeavingLosesTheSessionAndTheTasksAreTheirs) {
  // Task names and priorities.
  int found = 0;
  // Walks the tasks between the list's head and tail sentinels. Each of the two objects has a
  // before and an after task, and one counts only with the right priority, hence 4.
  for (KY_TCB* t = kyDefaultTaskManager->head.next; t && t != &kyDefaultTaskManager->tail; t = t->next) {
    if (std::strcmp(t->name, "ssNetBefore") == 0) found += t->priority == kSsNetBeforePriority;
    if (std::strcmp(t->name, "ssNetAfter") == 0) found += t->priority == kSsNetAfterPriority;
  }
  EXPECT_EQ(found, 4);
  ASSERT_NO_FATAL_FAILURE(openInput());
  use(1 - hostIndex);
  aoSessionGoOffline();
  ASSERT_TRUE(until([&] { return host->lost != 0; }, 120));
  EXPECT_EQ(host->StateAt(kSsNetBeforeSlot), nullptr);
  EXPECT_EQ(host->StateAt(kSsNetAfterSlot), nullptr);
  // A lost object reports the step as reached, so that nobody waits for a peer that is gone.
  EXPECT_EQ(host->PeersAtStep(), true);
}

}  // namespace

namespace {

TEST_F(SsNetPeers, MemberNamesByPlayerSlotAndERRORForAMissingMember) {
  use(0);
  ss::CNetLockstep* l = ssNetGetInstance();
  ASSERT_NE(l, nullptr);
  const std::string own = aoSessionGet()->Member(l->own).name;
  const std::string peer = aoSessionGet()->Member(l->peer).name;
  EXPECT_NE(own, peer);
  // Slot 0 on this machine's pad: the own member; slot 1 remote: the peer.
  gmStartValue[0] = 0;
  gmStartValue[1] = -1;
  // Must be an ASSERT: the comparisons below build on a string that a null pointer would break.
  ASSERT_NE(ssNetMemberRecord(0), nullptr);
  EXPECT_EQ(ssNetMemberRecord(0), own);
  EXPECT_EQ(ssNetMemberRecord(1), peer);
  // A negative start value marks a remote slot, zero or more a pad on this machine. Now slot 0 is
  // the peer's and slot 1 the own member's.
  gmStartValue[0] = -1;
  gmStartValue[1] = 2;
  EXPECT_EQ(ssNetMemberRecord(0), peer);
  EXPECT_EQ(ssNetMemberRecord(1), own);
  // The first player playing the partner exchanges the two slots.
  const int32_t firstCharacter = gmCampaignValue[0];
  // The start values stay at -1 and 2, so the swapped names come from this value alone.
  gmCampaignValue[0] = 1;
  EXPECT_EQ(ssNetMemberRecord(0), own);
  EXPECT_EQ(ssNetMemberRecord(1), peer);
  gmCampaignValue[0] = firstCharacter;
  EXPECT_STREQ(ssHooks().netMemberName(2), "ERROR");
  EXPECT_STREQ(ssHooks().netMemberName(-1), "ERROR");
  // Without a stage lockstep the result flow asks this object.
  GM_GAME_HOOKS game{};
  aoGameHooksFill(&game);
  EXPECT_EQ(game.netResultQuery(), static_cast<gm::CResultNetQuery*>(l));
  // Being signed in is not enough for a name; the mode has to be online.
  aoNetModeSet(kAoModeSignedIn);
  EXPECT_EQ(ssNetMemberRecord(0), nullptr);
  aoNetModeSet(kAoModeOnline);
  // Removes the instance that ssNetGetInstance gave, since TearDown deletes just the two in ls.
  // Without it there is no name even in online mode.
  ssNetInstanceDelete();
  EXPECT_EQ(ssNetMemberRecord(0), nullptr);
  // These globals outlive the test, so they are put back for the ones that follow.
  gmStartValue[0] = 0;
  gmStartValue[1] = -1;
}

}  // namespace
