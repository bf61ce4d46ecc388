/*
 * Wraps the session and the sync layer in small routines that a lockstep object calls from its
 * phases. A frame starts with aoLockstepPumpIn and closes with aoLockstepPumpOut, and the phases
 * between them read and write the open channel. Exchanges that last several frames keep their
 * progress in the caller's sub-state, so they are called again each frame until it moves on.
 */
#include "online/aoLockstepSteps.h"

#include <algorithm>
#include <cstring>

#include "online/net/aoContext.h"
#include "special_stage/online/aoNetLockstep.h"
#include "online/net/aoRtt.h"
#include "online/net/aoSession.h"
#include "online/net/aoSync.h"

void aoLockstepStartSteps(aoNetLockstep& lockstep, uint8_t phase, uint8_t size) {
  switch (lockstep.SubState()) {
    case 0:
    case 1:
      if (!lockstep.StepThenMeet(0)) return;
      aoSyncOpenStateIn(phase, size, 12);
      // This second step keeps sub-state 3, where the caller begins to read the peer's element,
      // out of reach until the peers are at it too.
      aoSyncNextStep();
      lockstep.SetSubState(2);
      return;
    case 2:
      if (aoSyncPeersAtStep()) lockstep.SetSubState(3);
      return;
    default:
      return;
  }
}

void aoLockstepOpenRecords(aoNetLockstep& lockstep, uint8_t phase) {
  if (!lockstep.StepThenMeet(0)) return;
  aoSyncOpenStateIn(phase, kAoLockstepRecordElement, 16);
  lockstep.SetSubState(2);
}

bool aoLockstepSessionHeld() { return aoNetModeGet() >= 2 && aoSessionInGame() && aoSessionActiveCount() == 2; }

AO_LOCKSTEP_SEAT aoLockstepTakeSeat() {
  AO_LOCKSTEP_SEAT seat;
  seat.host = aoSessionIsHost() ? 1 : 0;
  seat.own = aoSessionOwnIndex();
  seat.peer = 1 - seat.own;
  // madeSync records who made the manager, so that aoLockstepRelease leaves alone one that was
  // there before.
  if (!aoSyncGet()) {
    aoSyncCreate();
    seat.madeSync = true;
  }
  return seat;
}

void aoLockstepRelease(bool ownsSync, bool dropChannels) {
  if (aoRtt* rtt = aoRttGet()) delete rtt;
  if (!ownsSync || !aoSyncGet()) return;
  if (dropChannels) aoSyncDropChannels();
  aoSyncManagerDelete();
}

void aoLockstepNextStep(AO_CONTEXT* ctx, aoNetLockstep& lockstep) {
  aoContextScope scope(ctx);
  if (!lockstep.SessionLost()) aoSyncNextStep();
}

bool aoLockstepPeersAtStep(AO_CONTEXT* ctx, aoNetLockstep& lockstep) {
  aoContextScope scope(ctx);
  return lockstep.SessionLost() || aoSyncPeersAtStep();
}

void aoLockstepPumpIn() {
  aoSessionRun();
  aoSyncReceive();
}

void aoLockstepPumpOut() {
  aoSyncSendStep();
  aoSessionStep();
}

// A value of 5 travels as 6 and counts as sent; 0xFFFFFFFF wraps to 0 and does not.
bool aoLockstepValueSent(uint32_t wire) { return wire != 0 && wire != 0xFFFFFFFEu; }

bool aoLockstepOpenInput(uint8_t phase, int32_t delay, uint8_t side) {
  if (!aoSyncPeersAtStep()) return false;
  aoSyncSetPhase(phase);
  aoSyncOpenInput(delay & 0xFF, side);
  return true;
}

bool aoLockstepSendInput(const uint8_t input[kAoLockstepInputBytes]) {
  if (aoSyncPeerEnding()) return true;
  // While the channel is not ready the input is not written, and the result is false all the same.
  if (aoSyncInputReady()) aoSyncInputWrite(input);
  return false;
}

bool aoLockstepTakeInputs(int32_t own, int32_t peer, const uint8_t** ownInput, const uint8_t** peerInput) {
  if (!aoSyncInputReady()) return false;
  *ownInput = aoSyncInputGet(own);
  *peerInput = *ownInput ? aoSyncInputGet(peer) : nullptr;
  return *ownInput && *peerInput;
}

void aoLockstepSendZeroInput() {
  if (!aoSyncInputReady()) return;
  const uint8_t zero[kAoLockstepInputBytes] = {};
  aoSyncInputWrite(zero);
}

bool aoLockstepValueSteps(aoNetLockstep& lockstep, const uint8_t* message, int32_t length, bool peerMerged) {
  switch (lockstep.SubState()) {
    case 0:
    case 1:
      if (lockstep.StepThenMeet(0)) lockstep.SetSubState(2);
      return false;
    case 2:
      // Posted once, since the sub-state moves on in the same call.
      aoSyncSidePost(message, length);
      lockstep.SetSubState(3);
      return false;
    case 3:
      if (peerMerged) lockstep.SetSubState(4);
      return false;
    default:
      return lockstep.StepThenMeet(4);
  }
}

bool aoLockstepValueTimeOut(uint32_t frame, uint32_t quiet, uint32_t cap) {
  // The smaller count keeps silence from before the exchange out of it: at frame 10, with 500
  // silent frames and a quiet limit of 300, 10 is compared and the wait goes on.
  return frame >= cap || std::min(frame, aoSyncFramesSinceHeard()) >= quiet;
}

void aoLockstepAskEnd(uint8_t phase) {
  aoSyncOpenRestIn(phase);
  aoSyncRequestEnd();
}

void aoLockstepRest(uint32_t frame, uint8_t phase) {
  if (frame == 0) aoSyncOpenRestIn(phase);
  aoSyncKeepAlive(frame);
}

void aoLockstepRecordWrite(const uint8_t record[kAoLockstepRecordBytes], uint8_t out[kAoLockstepRecordElement]) {
  // The leading 1 marks a written element; the reader ignores one that begins otherwise.
  aoSyncStore32(out, 1);
  std::memcpy(out + 4, record, kAoLockstepRecordBytes);
}

void aoLockstepSendRecord(const uint8_t* record) {
  if (!aoSyncStateInSync()) return;
  if (!record) return aoSyncStateFinish();
  uint8_t e[kAoLockstepRecordElement];
  aoLockstepRecordWrite(record, e);
  aoSyncStateWrite(e);
}
