/*
 * Keeps a two-player special stage in step over the network: it agrees on start values, measures
 * the input delay, exchanges inputs, and later settles the result values and a choice. Entry
 * points install phases in two state slots, and the phases move on through sub-states or install
 * their successors. BeginRtt has to come before RestartInput, whose first phase uses the measured
 * delay. A lost session, a timeout or mismatched result values set lost, which SessionLost reports
 * until ended is set.
 */
#include "online/ssNetLockstep.h"

#include <cstring>
#include <new>

#include "online/aoLockstepSteps.h"
#include "online/net/aoContext.h"
#include "online/net/aoRtt.h"
#include "online/net/aoSession.h"
#include "online/net/aoSync.h"
#include "special_stage/base/ssInput.h"

namespace {

constexpr uint16_t kSsRttPriority = 0x2000;
constexpr uint8_t kSsPhaseStart = 2, kSsPhaseInput = 3, kSsPhaseValues = 4, kSsPhaseChoice = 11, kSsPhaseEnd = 12;
constexpr uint8_t kSsNetInputSide = 12;
// The shared lockstep helpers read and write these buffers by their own sizes, so the two sets of
// constants must not drift apart.
static_assert(kSsNetChoiceElement == kAoLockstepRecordElement);
static_assert(kSsNetInputBytes == kAoLockstepInputBytes);

}  // namespace

// --- wire ---------------------------------------------------------------------------

int32_t ssNetTakeStart(const uint8_t element[kSsNetStartElement], int32_t out[4]) {
  // The first word is the valid mark; while it is 0 nothing has arrived and out stays untouched.
  // The four values follow from byte 4.
  if (!element || aoSyncLoad32(element) == 0) return 0;
  for (int i = 0; i < 4; ++i) out[i] = static_cast<int32_t>(aoSyncLoad32(element + 4 + 4 * i));
  return 1;
}

void ssNetStartWrite(const SS_NET_START& start, uint8_t out[kSsNetStartElement]) {
  aoSyncStore32(out, start.valid);
  for (int i = 0; i < 4; ++i) aoSyncStore32(out + 4 + 4 * i, static_cast<uint32_t>(start.value[i]));
}

// The key goes out unchanged, the other two as + 1: a count of 5 travels as 6, and -1 wraps to 0.
void ssNetValuesWrite(const int32_t values[3], uint8_t out[kSsNetValueMessage]) {
  aoSyncStore32(out, static_cast<uint32_t>(values[0]));
  aoSyncStore32(out + 4, static_cast<uint32_t>(values[1]) + 1);
  aoSyncStore32(out + 8, static_cast<uint32_t>(values[2]) + 1);
}

// Returns 0 while the peer's values are missing, -1 if the keys differ and 1 once merged is
// filled. Taking the smaller count and the larger time gives both sides the same result: counts 12
// and 10 become 10 on either side.
int32_t ssNetMergeValues(const int32_t own[3], const uint8_t* message, int32_t length, int32_t merged[3]) {
  if (!message || length != kSsNetValueMessage) return 0;
  const uint32_t key = aoSyncLoad32(message);
  const uint32_t count = aoSyncLoad32(message + 4), value = aoSyncLoad32(message + 8);
  // Count and value travel as + 1: 0 is "none yet".
  if (!aoLockstepValueSent(count) || !aoLockstepValueSent(value)) return 0;
  if (key != static_cast<uint32_t>(own[0])) return -1;
  const uint32_t ownCount = static_cast<uint32_t>(own[1]), ownValue = static_cast<uint32_t>(own[2]);
  const uint32_t peerCount = count - 1, peerValue = value - 1;
  merged[0] = own[0];
  merged[1] = static_cast<int32_t>(peerCount < ownCount ? peerCount : ownCount);
  // The larger time, but never past what a run can record: a peer cannot
  // raise the result at will, and both peers cap alike.
  uint32_t time = peerValue > ownValue ? peerValue : ownValue;
  if (time > static_cast<uint32_t>(kSsNetTimeCap)) time = kSsNetTimeCap;
  merged[2] = static_cast<int32_t>(time);
  return 1;
}

int32_t ssNetTakeChoice(const uint8_t element[kSsNetChoiceElement], uint8_t words[8]) {
  if (!element || element[0] == 0) return 0;
  std::memcpy(words, element + 4, 8);
  return 1;
}

void ssNetChoiceWrite(const SS_NET_CHOICE& choice, uint8_t out[kSsNetChoiceElement]) {
  aoLockstepRecordWrite(choice.words, out);
}

// --- the object -------------------------------------------------------------------------

ssNetLockstep::ssNetLockstep() : ctx_(&aoCtx()) {
  // Without a running two-player session the object still exists but starts as lost, so its phases
  // stop at their first check. keepSync is cleared if taking the seat made the sync, which tells
  // the destructor to release it.
  if (aoNetModeGet() >= 2 && aoSessionInGame() && aoSessionPlayerCount() == 2) {
    lost = 0;
    const AO_LOCKSTEP_SEAT seat = aoLockstepTakeSeat();
    host = static_cast<uint8_t>(seat.host);
    own = seat.own;
    peer = seat.peer;
    if (seat.madeSync) keepSync = 0;
  } else {
    lost = 1;
  }
}

ssNetLockstep::~ssNetLockstep() {
  aoContextScope scope(ctx_);
  aoLockstepRelease(!keepSync, true);
}

// Gives null when memory runs out, so the caller has to check.
ss::CNetLockstep* ssNetLockstepCreate() { return new (std::nothrow) ssNetLockstep; }

// Phases run inside this scope, so the network calls they make act on the context stored at
// construction.
int ssNetLockstep::Update(int task) {
  aoContextScope scope(ctx_);
  return TaskUpdate(task, kSsNetBeforeSlot);
}

void ssNetLockstep::PumpIn() { aoLockstepPumpIn(); }

void ssNetLockstep::PumpOut() { aoLockstepPumpOut(); }

// --- entry points ------------------------------------------------------------------------

void ssNetLockstep::BeginStartValues(const int32_t v[4]) {
  CNetLockstep::BeginStartValues(v);
  SetState(kSsNetAfterSlot, &ssNetLockstep::PhaseStart);
}

void ssNetLockstep::BeginRtt() { SetState(kSsNetAfterSlot, &ssNetLockstep::PhaseRtt); }

void ssNetLockstep::RestartInput() {
  CNetLockstep::RestartInput();
  SetState(kSsNetAfterSlot, &ssNetLockstep::PhaseInputOpen);
}

// Neutral input replaces the exchanged one at once, so confirmed stays ready while PhaseEnd waits
// for the peer.
void ssNetLockstep::StartEndPhase() {
  ending = 1;
  SetState(kSsNetBeforeSlot, &ssNetLockstep::PhaseZeroInput);
  SetState(kSsNetAfterSlot, &ssNetLockstep::PhaseEnd);
}

void ssNetLockstep::BeginValueSync(const int32_t v[3]) {
  CNetLockstep::BeginValueSync(v);
  SetState(kSsNetAfterSlot, &ssNetLockstep::PhaseValueSync);
}

// --- net query ------------------------------------------------------------------------------

bool ssNetLockstep::SessionLost() {
  // Once ended is set the answer is false even if lost is set. Before that, a loss is latched in
  // lost and the session is not asked again.
  if (ended) return false;
  if (lost) return true;
  aoContextScope scope(ctx_);
  if (!aoLockstepSessionHeld()) lost = 1;
  return lost != 0;
}

void ssNetLockstep::NextStep() { aoLockstepNextStep(ctx_, *this); }

bool ssNetLockstep::PeersAtStep() { return aoLockstepPeersAtStep(ctx_, *this); }

void ssNetLockstep::ResetResultValues() {
  CNetLockstep::ResetResultValues();
  SetState(kSsNetBeforeSlot, &ssNetLockstep::PhaseChoice);
  SetState(kSsNetAfterSlot, &aoNetLockstep::PhaseIdle);
}

// --- phases ------------------------------------------------------------------------------------

void ssNetLockstep::WriteStart() {
  // startOwn.valid is raised only when the sync is in step, and PhaseStart waits for it before
  // moving to sub-state 4.
  if (!aoSyncStateInSync()) return;
  startOwn.valid = 1;
  uint8_t e[kSsNetStartElement];
  ssNetStartWrite(startOwn, e);
  aoSyncStateWrite(e);
}

// Both sides send their values, but the host's win: the host keeps its own and the other side
// copies the peer's. The element is still written in sub-state 4, for a peer that may not have
// read it yet, and startOwn changes only after both have met.
void ssNetLockstep::PhaseStart() {
  if (SessionLost()) return EndState();
  const uint32_t frame = Frames();
  if (frame >= kSsNetPhaseFrames) {
    lost = 1;
    return EndState();
  }
  if (frame == 0) SetSubState(0);
  switch (SubState()) {
    case 0:
    case 1:
      aoLockstepStartSteps(*this, kSsPhaseStart, kSsNetStartElement);
      break;
    case 2:
      aoLockstepStartSteps(*this, kSsPhaseStart, kSsNetStartElement);
      WriteStart();
      break;
    case 3:
      WriteStart();
      break;
    default:
      WriteStart();
      if (!StepThenMeet(4)) return;
      startOwn = startAgreed;
      return EndState();
  }
  if (SubState() != 3) return;
  int32_t peerValues[4];
  if (ssNetTakeStart(aoSyncStatePeer(peer), peerValues)) {
    if (!host) std::memcpy(startAgreed.value, peerValues, sizeof peerValues);
    else std::memcpy(startAgreed.value, startOwn.value, sizeof startAgreed.value);
    startAgreed.valid = 1;
    if (startOwn.valid) SetSubState(4);
  }
}

// A result of 0 means still measuring, below 0 failed, above 0 done.
void ssNetLockstep::PhaseRtt() {
  const bool lostNow = SessionLost();
  const int32_t r = aoRttPhase(Frames(), kSsNetPhaseFrames, lostNow, kSsRttPriority, &ssNetInputDelay);
  if (r < 0) lost = 1;
  if (r != 0) EndState();
}

void ssNetLockstep::PhaseInputOpen() {
  if (SessionLost()) return Restart();
  if (Frames() == 0) {
    inputReady = 0;
    aoSyncNextStep();
  }
  if (Frames() >= kSsNetPhaseFrames) {
    lost = 1;
    return Restart();
  }
  if (!aoLockstepOpenInput(kSsPhaseInput, ssNetInputDelay, kSsNetInputSide)) return;
  SetState(kSsNetAfterSlot, &ssNetLockstep::PhaseInputWrite);
  SetState(kSsNetBeforeSlot, &ssNetLockstep::PhaseInputRead);
}

// inputReady is cleared first, so a frame without both inputs is marked not ready and confirmed
// keeps its old contents.
void ssNetLockstep::PhaseInputRead() {
  if (SessionLost()) return Restart();
  inputReady = 0;
  const uint8_t *a = nullptr, *b = nullptr;
  if (!aoLockstepTakeInputs(own, peer, &a, &b)) return;
  confirmed[0] = ssNetInputRead(a);
  confirmed[1] = ssNetInputRead(b);
  inputReady = 1;
}

// A true result from sending means the run is to end, and both slots change over.
void ssNetLockstep::PhaseInputWrite() {
  if (SessionLost()) return Restart();
  uint8_t w[kSsNetInputBytes];
  ssNetInputWrite(input, w);
  if (aoLockstepSendInput(w)) StartEndPhase();
}

void ssNetLockstep::PhaseZeroInput() {
  if (SessionLost()) return Restart();
  confirmed[0] = confirmed[1] = SS_NET_INPUT{};
  inputReady = 1;
}

// Asks for the end once, then waits without a frame limit until all have ended or the session is
// lost. Both ways out set ended.
void ssNetLockstep::PhaseEnd() {
  if (SessionLost()) {
    ended = 1;
    return Restart();
  }
  if (Frames() == 0) aoLockstepAskEnd(kSsPhaseEnd);
  if (!aoSyncAllEnded()) return;
  ended = 1;
  ToValuesDone();
}

// Also reached from PhaseEnd, so valuesAgreed becomes 1 there too; PhaseValueSync clears it on its
// first frame.
void ssNetLockstep::ToValuesDone() {
  SetState(kSsNetAfterSlot, &ssNetLockstep::PhaseValuesDone);
  SetState(kSsNetBeforeSlot, &ssNetLockstep::PhaseZeroInput);
}

// The peer's values go into merged, not values, because the outgoing message is rebuilt from
// values in each frame and must not change midway. values takes the result only when the steps are
// complete.
void ssNetLockstep::PhaseValueSync() {
  if (SessionLost()) return Restart();
  aoLockstepSendZeroInput();
  const uint32_t frame = Frames();
  if (frame == 0) {
    valuesAgreed = 0;
    SetSubState(0);
  }
  if (aoLockstepValueTimeOut(frame, kSsNetValueFrames, kSsNetPhaseFrames)) {
    lost = 1;
    return EndState();
  }
  uint8_t m[kSsNetValueMessage];
  ssNetValuesWrite(values, m);
  if (aoLockstepValueSteps(*this, m, kSsNetValueMessage, merged[1] != -1 && merged[2] != -1)) {
    std::memcpy(values, merged, sizeof values);
    return ToValuesDone();
  }
  // The peer's values are taken after the steps, so they count from the next frame.
  if (merged[1] != -1 && merged[2] != -1) return;
  int32_t next[3];
  const int32_t r = ssNetMergeValues(values, aoSyncSideGet(peer), aoSyncSideLen(peer), next);
  if (r < 0) {
    lost = 1;
    return EndState();
  }
  if (r > 0) std::memcpy(merged, next, sizeof merged);
}

void ssNetLockstep::PhaseValuesDone() {
  if (SessionLost()) return Restart();
  if (Frames() == 0) valuesAgreed = 1;
  aoLockstepRest(Frames(), kSsPhaseValues);
}

// The first choice received stays; later elements are ignored.
void ssNetLockstep::TakePeerChoice(SS_NET_CHOICE* other) {
  uint8_t words[8];
  if (other->set || !ssNetTakeChoice(aoSyncStatePeer(peer), words)) return;
  std::memcpy(other->words, words, 8);
  other->set = 1;
}

// Sub-state 2 waits for the own choice, 3 for the peer's, and 4 for both sides to meet. If
// words[0] is set on either side, it ends up as 1 on both.
void ssNetLockstep::PhaseChoice() {
  if (SessionLost()) return Restart();
  if (Frames() == 0) SetSubState(0);
  SS_NET_CHOICE& mine = host ? hostChoice : guest;
  SS_NET_CHOICE& other = host ? guest : hostChoice;
  const int32_t sub = SubState();
  if (sub == 0 || sub == 1) return aoLockstepOpenRecords(*this, kSsPhaseChoice);
  switch (sub) {
    case 2:
      TakePeerChoice(&other);
      // A flag on the other side wins here too.
      if (other.set && other.words[0]) {
        mine.words[0] = 1;
        mine.set = 1;
      }
      if (mine.set) SetSubState(3);
      break;
    case 3:
      TakePeerChoice(&other);
      if (other.set) SetSubState(4);
      break;
    default:
      if (!StepThenMeet(4)) break;
      if (mine.words[0] || other.words[0]) mine.words[0] = other.words[0] = 1;
      choiceDone = 1;
      SetState(kSsNetAfterSlot, &aoNetLockstep::PhaseIdle);
      SetState(kSsNetBeforeSlot, &ssNetLockstep::PhaseChoiceDone);
      break;
  }
  // Before the own choice is set, null is passed in place of a record. Sending goes on through
  // sub-states 3 and 4, so a slower peer can still pick the record up.
  if (sub >= 2) aoLockstepSendRecord(mine.set ? mine.words : nullptr);
}

void ssNetLockstep::PhaseChoiceDone() {
  if (SessionLost()) return Restart();
  aoLockstepRest(Frames(), kSsPhaseEnd);
}
