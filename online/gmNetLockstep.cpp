/*
 * Keeps two players' stages in step: it agrees on start values, measures the input delay,
 * exchanges pads, merges the stage's values, swaps result records and ends the exchange. The
 * object has two task slots with a state each; slot 0 receives and then runs its state, slot 1
 * runs its state and then sends. Entry points pick the next phase, and Publish copies flags, pads
 * and values into link for the game to read. PhaseInputOpen uses the delay that PhaseRoundTrip
 * found. A lost session is remembered in lost and a finished end in endDone, which overrides it.
 */
#include "online/gmNetLockstep.h"

#include <algorithm>
#include <cstring>

#include "framework/kyTask.h"
#include "game/manager/flow/gmLoadWait.h"
#include "online/aoLockstepSteps.h"
#include "online/aoStageStats.h"
#include "online/gmNetMember.h"
#include "online/net/aoContext.h"
#include "online/net/aoRtt.h"
#include "online/net/aoSync.h"

namespace {

constexpr uint16_t kBeforePriority = 0x900;
constexpr uint16_t kAfterPriority = 0x1100;
constexpr uint16_t kRttPriority = 0x10FF;
constexpr uint8_t kPhaseStart = 5, kPhaseInput = 6, kPhaseWait = 7, kPhaseResult = 9, kPhaseEnd = 10;
constexpr uint32_t kNone = 0xFFFFFFFFu;
static_assert(kGmNetResultElement == kAoLockstepRecordElement);

uint16_t load16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
void store16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

}  // namespace

// Byte layout: first at 0, mode at 2, the three words at 4, 8 and 12.
void gmNetValuesRead(GM_NET_VALUES* out, const uint8_t block[16]) {
  out->first = load16(block);
  out->mode = load16(block + 2);
  for (int i = 0; i < 3; ++i) out->v[i] = aoSyncLoad32(block + 4 + 4 * i);
}

void gmNetValuesWrite(const GM_NET_VALUES& in, uint8_t block[16]) {
  store16(block, in.first);
  store16(block + 2, in.mode);
  for (int i = 0; i < 3; ++i) aoSyncStore32(block + 4 + 4 * i, in.v[i]);
}

// Gives 0 for an element not written yet, -1 for a start word the loader refuses and 1 for a good
// one; word and seed are set on 1 alone.
int32_t gmNetTakeStart(const uint8_t element[kGmNetStartElement], uint32_t* word, uint32_t* seed) {
  if (aoSyncLoad32(element) != 1) return 0;
  const uint32_t w = aoSyncLoad32(element + 4);
  if (!gmLoadStartWordValid(w)) return -1;
  *word = w;
  *seed = aoSyncLoad32(element + 8);
  return 1;
}

int32_t gmNetMergeValues(const GM_NET_VALUES& own, const uint8_t* message, int32_t length, GM_NET_VALUES* merged) {
  if (!message || length != kGmNetValueMessage) return 0;
  GM_NET_VALUES peer;
  gmNetValuesRead(&peer, message);
  // The third value travels as third + 1, so 0 means "none yet".
  if (!aoLockstepValueSent(peer.v[1])) return 0;
  *merged = own;
  // merged already holds the own block here, so a caller that gets -1 has to reset it, as
  // PhaseValue does.
  if (peer.mode != own.mode) return -1;
  if (own.mode == 0) {
    merged->first = std::min(own.first, peer.first);
    // Compared as signed, so 0xFFFFFFFF counts as -1 and loses to a 0 from the other side.
    merged->v[0] = static_cast<uint32_t>(std::max(static_cast<int32_t>(own.v[0]), static_cast<int32_t>(peer.v[0])));
    // The wire form is one higher: own 5 and a received 8 compare as 5 and 7, giving 5.
    merged->v[1] = std::min(own.v[1], peer.v[1] - 1);
    merged->v[2] = std::min(own.v[2], peer.v[2]);
  }
  return 1;
}

gmNetLockstep::gmNetLockstep() : ctx_(&aoCtx()) {
  ctx_->lockstep = this;
  if (kyDefaultTaskManager) {
    Bind(0, "gmNetBefore", kBeforePriority);
    Bind(1, "gmNetAfter", kAfterPriority);
  }
  if (aoLockstepSessionHeld()) {
    const AO_LOCKSTEP_SEAT seat = aoLockstepTakeSeat();
    host = seat.host;
    own = seat.own;
    peer = seat.peer;
    managerOwned = seat.madeSync ? 1 : 0;
  } else {
    // Without a two-player session the object still exists but starts out lost, so a phase that
    // asks IsLost leaves at once.
    lost = 1;
  }
  Publish();
}

gmNetLockstep::~gmNetLockstep() {
  aoContextScope scope(ctx_);
  if (ctx_->lockstep == this) ctx_->lockstep = nullptr;
  aoLockstepRelease(managerOwned != 0, false);
  gmNetMembersClear();
  Unbind(0);
  Unbind(1);
}

bool gmNetLockstep::IsLost() {
  // After an orderly end a vanished session is expected and no longer counts as a loss.
  if (endDone) return false;
  if (lost) return true;
  // Asked from anywhere (the result screens' net query among them): the
  // session looked at is this object's, whichever context is current.
  aoContextScope scope(ctx_);
  if (!aoLockstepSessionHeld()) lost = 1;
  return lost != 0;
}

int gmNetLockstep::Update(int slot) {
  aoContextScope scope(ctx_);
  if (slot == 0) {
    std::memcpy(ownPad, &link.outButtons, 2);
    ownPad[2] = static_cast<uint8_t>(link.outStick[0]);
    ownPad[3] = static_cast<uint8_t>(link.outStick[1]);
    // Receiving first lets this frame's states see what has just arrived; slot 1 sends last, so
    // what both states wrote is in place by then.
    aoLockstepPumpIn();
    RunSlot(0);
  } else {
    RunSlot(1);
    aoLockstepPumpOut();
  }
  Publish();
  return 0;
}

void gmNetLockstep::Publish() {
  link.stop[0] = endRequested;
  link.stop[1] = endDone;
  link.endFlag = endDone;
  link.running = inputValid;
  const State after = StateAt(1);
  link.inputIdle =
      after != StateOf(&gmNetLockstep::PhaseInputAfter) && after != StateOf(&gmNetLockstep::PhaseIdleClear) ? 1 : 0;
  link.pending = Pending() ? 1 : 0;
  link.sessionFailed = (lost && !endDone) ? 1 : 0;
  link.peerStartWord = startAgreed.word;
  link.exchangedSeed = startAgreed.seed;
  // The link is in the players' order: [0] the host's pad (the main
  // player), [1] the guest's, the same on both peers.
  for (int i = 0; i < 2; ++i) {
    // pads[0] is the own pad and pads[1] the peer's: on the guest, i = 0 picks pads[1], the
    // host's.
    const uint8_t* pad = pads[host ? i : 1 - i];
    link.inButtons[i] = load16(pad);
    link.inStick[i][0] = static_cast<int8_t>(pad[2]);
    link.inStick[i][1] = static_cast<int8_t>(pad[3]);
  }
  link.valuesPresent = StartValuesReady() ? 1 : 0;
  gmNetValuesWrite(merged, link.merged);
  // The HUD's name plates: the players' members while the session holds.
  if (lost) {
    gmNetMembersClear();
  } else {
    gmNetMembersFromSession(own);
  }
}

bool gmNetLockstep::Pending() const {
  const State s = StateAt(0);
  return s == StateOf(&gmNetLockstep::PhaseStart) || s == StateOf(&gmNetLockstep::PhaseRoundTrip);
}

// --- entry points -----------------------------------------------------------------

void gmNetLockstep::BeginStart(uint32_t word, uint32_t seed) {
  // A new stage's exchange: the last one's end is over.
  endRequested = endDone = 0;
  startOwn = Start{1, word, seed};
  startAgreed = Start{};
  ownStartWritten_ = 0;
  SetState(0, &gmNetLockstep::PhaseStart);
  Publish();
}

void gmNetLockstep::BeginRoundTrip() {
  SetState(0, &gmNetLockstep::PhaseRoundTrip);
  Publish();
}

// inputDelay is not reset, as PhaseInputOpen opens the channel with the delay measured before.
void gmNetLockstep::RestartInput() {
  values = GM_NET_VALUES{};
  merged = GM_NET_VALUES{};
  gmNetShared = GM_NET_SHARED{};
  aoStageWasHit = 0;
  inputValid = 0;
  inWait = 0;
  SetState(0, &gmNetLockstep::PhaseInputOpen);
  Publish();
}

void gmNetLockstep::BeginValueSync(const uint8_t block[16]) {
  gmNetValuesRead(&values, block);
  SetState(0, &gmNetLockstep::PhaseValue);
  Publish();
}

void gmNetLockstep::StartEndPhase() {
  EnterEnd();
  Publish();
}

void gmNetLockstep::EnterEnd() {
  endRequested = 1;
  // Slot 1 supplies valid zero pads while slot 0 works through the end.
  SetState(1, &gmNetLockstep::PhaseIdleClear);
  SetState(0, &gmNetLockstep::PhaseEnd);
}

// --- net query -----------------------------------------------------------------------

void gmNetLockstep::NextStep() { aoLockstepNextStep(ctx_, *this); }

bool gmNetLockstep::PeersAtStep() { return aoLockstepPeersAtStep(ctx_, *this); }

void gmNetLockstep::ResetResultValues() {
  record[0] = record[1] = Record{};
  resultsDone = 0;
  SetState(0, &aoNetLockstep::PhaseIdle);
  SetState(1, &gmNetLockstep::PhaseResult);
}

// record[0] is the guest's and record[1] the host's; the first value set stays until
// ResetResultValues.
void gmNetLockstep::SetGuestValue(const uint8_t value[8]) {
  if (record[0].set) return;
  std::memcpy(record[0].value, value, 8);
  record[0].set = 1;
}

void gmNetLockstep::SetFinalValue(const uint8_t value[8]) {
  if (record[1].set) return;
  std::memcpy(record[1].value, value, 8);
  record[1].set = 1;
}

bool gmNetLockstep::AnyDeclined() {
  // False until both records are settled, so false alone does not mean that both agreed.
  return resultsDone && ((record[0].set && aoSyncLoad32(record[0].value) != 0) ||
                         (record[1].set && aoSyncLoad32(record[1].value) != 0));
}

// --- phases --------------------------------------------------------------------------

void gmNetLockstep::PhaseStart() {
  const uint32_t frame = Frames();
  if (frame >= kGmNetPhaseFrames) {
    lost = 1;
    return EndState();
  }
  if (IsLost()) return EndState();
  if (frame == 0) SetSubState(0);
  const int32_t sub = SubState();
  // The channel takes the element on this side's turn, so the write is tried each frame until
  // then, and the flag keeps it to one.
  if (sub >= 2 && !ownStartWritten_ && aoSyncStateInSync()) {
    uint8_t e[kGmNetStartElement];
    aoSyncStore32(e, 1);
    aoSyncStore32(e + 4, startOwn.word);
    aoSyncStore32(e + 8, startOwn.seed);
    aoSyncStateWrite(e);
    ownStartWritten_ = 1;
  }
  switch (sub) {
    case 0:
    case 1:
    case 2:
      aoLockstepStartSteps(*this, kPhaseStart, kGmNetStartElement);
      break;
    case 3: {
      const uint8_t* e = aoSyncStatePeer(peer);
      uint32_t word = 0, seed = 0;
      const int32_t got = e ? gmNetTakeStart(e, &word, &seed) : 0;
      if (got < 0) {
        // Values this side cannot use: the game goes on offline.
        aoSyncFail();
        return EndState();
      }
      if (got > 0) {
        startNext.flag = 1;
        if (host) {
          // The host keeps its own bit 24 and takes bits 25 and 26 from the guest: top bytes 0x07
          // and 0x02 give 1 | 2 = 0x03.
          const uint32_t flags = ((startOwn.word >> 24) & 1u) | ((word >> 24) & 6u);
          startNext.word = (startOwn.word & 0x00FFFFFFu) | flags << 24;
          startNext.seed = startOwn.seed;
        } else {
          startNext.word = word;
          startNext.seed = seed;
        }
      }
      if (startNext.flag && ownStartWritten_) SetSubState(4);
      break;
    }
    default:
      if (!StepThenMeet(4)) break;
      // Taken over after the peers have met, so the link shows nothing agreed before that step.
      startAgreed = startNext;
      startNext = Start{};
      EndState();
  }
}

void gmNetLockstep::PhaseRoundTrip() {
  const uint32_t frame = Frames();
  // Zero keeps the phase running, a negative result marks the session lost and a positive one ends
  // the phase normally; the delay arrives through inputDelay.
  const int32_t r = aoRttPhase(frame, kGmNetPhaseFrames, IsLost(), kRttPriority, &inputDelay);
  if (r < 0) lost = 1;
  if (r != 0) EndState();
}

void gmNetLockstep::PhaseInputOpen() {
  const uint32_t frame = Frames();
  if (frame == 0) {
    inputValid = 0;
    if (!IsLost()) aoSyncNextStep();
  }
  if (frame >= kGmNetPhaseFrames) lost = 1;
  if (IsLost()) return Restart();
  if (!aoLockstepOpenInput(kPhaseInput, inputDelay, 16)) return;
  SetState(0, &gmNetLockstep::PhaseInputBefore);
  SetState(1, &gmNetLockstep::PhaseInputAfter);
}

void gmNetLockstep::PhaseInputBefore() {
  if (IsLost()) return Restart();
  // A true result means the peer is ending, so this side joins the end itself.
  if (aoLockstepSendInput(ownPad)) EnterEnd();
}

void gmNetLockstep::PhaseInputAfter() {
  if (IsLost()) return Restart();
  const uint8_t *a = nullptr, *b = nullptr;
  if (!aoLockstepTakeInputs(own, peer, &a, &b)) {
    // The old pads stay in place; the zero goes out as link.running.
    inputValid = 0;
    return;
  }
  std::memcpy(pads[0], a, 4);
  std::memcpy(pads[1], b, 4);
  inputValid = 1;
}

void gmNetLockstep::PhaseIdleClear() {
  std::memset(pads, 0, sizeof pads);
  // Marked valid although empty, so link.running stays 1.
  inputValid = 1;
}

void gmNetLockstep::PhaseEnd() {
  // Asking may fail the sync layer, so the session is asked again after it.
  if (Frames() == 0 && !IsLost()) aoLockstepAskEnd(kPhaseEnd);
  if (IsLost()) {
    // A loss at this point counts as the end: with endDone set, IsLost gives false and
    // sessionFailed stays 0.
    endDone = 1;
    return Restart();
  }
  if (!aoSyncAllEnded()) return;
  endDone = 1;
  SetState(0, &gmNetLockstep::PhaseWaitNext);
  SetState(1, &gmNetLockstep::PhaseIdleClear);
}

void gmNetLockstep::PhaseValue() {
  const uint32_t frame = Frames();
  if (aoLockstepValueTimeOut(frame, kGmNetValueFrames, kGmNetPhaseFrames)) {
    lost = 1;
    return EndState();
  }
  if (IsLost()) return Restart();
  if (frame == 0) SetSubState(0);
  aoLockstepSendZeroInput();
  // kNone here means nothing merged yet; another value stops the reading of the peer's message.
  if (merged.v[1] == kNone) {
    const int32_t r = gmNetMergeValues(values, aoSyncSideGet(peer), aoSyncSideLen(peer), &merged);
    if (r < 0) {
      merged = GM_NET_VALUES{};
      lost = 1;
      return EndState();
    }
  }
  GM_NET_VALUES sent = values;
  // Changed in the copy alone: 0 goes out as 1, and 0xFFFFFFFF wraps to 0, which the peer reads as
  // none yet.
  sent.v[1] += 1;
  uint8_t message[kGmNetValueMessage];
  gmNetValuesWrite(sent, message);
  if (!aoLockstepValueSteps(*this, message, kGmNetValueMessage, merged.v[1] != kNone)) return;
  values = merged;
  // The block's words: time, rings, score.
  gmNetSharedSet(merged.v[0], merged.v[1], merged.v[2]);
  SetState(0, &gmNetLockstep::PhaseWaitNext);
  SetState(1, &gmNetLockstep::PhaseIdleClear);
}

void gmNetLockstep::PhaseWaitNext() {
  if (IsLost()) return Restart();
  if (Frames() == 0) inWait = 1;
  aoLockstepRest(Frames(), kPhaseWait);
}

void gmNetLockstep::TakeResult(const uint8_t* element) {
  if (!element || aoSyncLoad32(element) != 1) return;
  // On the host the peer's record is the guest's, record[0]; a repeat of the element does not
  // overwrite it.
  Record& r = record[host ? 0 : 1];
  if (!r.set) {
    std::memcpy(r.value, element + 4, 8);
    r.set = 1;
  }
}

void gmNetLockstep::PhaseResult() {
  if (IsLost()) return Restart();
  if (Frames() == 0) SetSubState(0);
  const int32_t sub = SubState();
  if (sub == 0 || sub == 1) return aoLockstepOpenRecords(*this, kPhaseResult);
  if (sub >= 2 && sub <= 3) {
    TakeResult(aoSyncStatePeer(peer));
    // A finished record finishes the other too.
    if ((record[0].set && record[0].value[0]) || (record[1].set && record[1].value[0])) {
      // An unset record is passed over, so its value still comes whole from its owner.
      for (Record& r : record)
        if (r.set) r.value[0] = 1;
    }
    // With both set this takes two frames, 2 to 3 and then 3 to 4.
    if (record[0].set && record[1].set) SetSubState(sub + 1);
  }
  // Sending goes on in sub-states 4 and 5, where the peer may still lack this record.
  if (sub >= 2) {
    const Record& mine = record[host ? 1 : 0];
    aoLockstepSendRecord(mine.set ? mine.value : nullptr);
  }
  switch (sub) {
    case 4:
    case 5:
      if (!StepThenMeet(4)) break;
      if ((record[0].set && record[0].value[0]) || (record[1].set && record[1].value[0])) {
        for (Record& r : record) r.value[0] = 1;
      }
      resultsDone = 1;
      SetState(0, &aoNetLockstep::PhaseIdle);
      SetState(1, &gmNetLockstep::PhaseEndWait);
      break;
    default:
      break;
  }
}

void gmNetLockstep::PhaseEndWait() { aoLockstepRest(Frames(), kPhaseEnd); }

// --- the object --------------------------------------------------------------------------

gmNetLockstep* gmNetGet() { return aoCtx().lockstep; }

gmNetLockstep* gmNetEnsure() {
  // The constructor enters itself in the context, so the pointer from new is not needed.
  if (!aoCtx().lockstep) new gmNetLockstep;
  return aoCtx().lockstep;
}

// The destructor clears the context's pointer, and deleting null does nothing.
void gmNetLockstepDelete() { delete aoCtx().lockstep; }
