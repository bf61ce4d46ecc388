/*
 * Runs one timed goal at a time on the run record: a start arms it, the frame step counts it down,
 * and reaching the gate settles it as passed or failed. Only a running gate can be settled, so a
 * reach after a timeout changes nothing.
 */
#include "special_stage/course/ssRingGate.h"

#include "special_stage/base/ssRun.h"
#include "special_stage/base/ssSound.h"
#include "special_stage/screens/ssFix.h"

void ssGateStart(int32_t frames, int32_t needed) {
  SS_RUN_RECORD* r = ssRunInst;
  if (!r) return;
  r->gateTime = r->gateLeft = frames;
  r->gateFailFrames = 0;
  r->gateCounted = 0;
  r->gateNeeded = needed;
  r->gateState = kSsGateRunning;
  ssSoundPlayEffect("RingGate");
}

void ssGateStep() {
  SS_RUN_RECORD* r = ssRunInst;
  if (!r) return;
  if (r->gateState == kSsGateRunning) {
    if (r->gateLeft > 0) --r->gateLeft;
    // A gate with enough rings stays running at 0 until it is reached.
    if (r->gateLeft == 0 && r->gateCounted < r->gateNeeded) {
      // Failed with no time left: the panel's countdown is over at once, so
      // the display closes it (with -1 here it would blink for ever).
      r->gateState = kSsGateNone;
      r->gateFailFrames = kSsGateFailShown;
      ssFixShowGateFail();
    }
    return;
  }
  if (r->gateFailFrames != -1) ++r->gateFailFrames;
}

void ssGateReach(uint32_t rings) {
  SS_RUN_RECORD* r = ssRunInst;
  if (!r || r->gateState != kSsGateRunning) return;
  if (r->gateCounted >= r->gateNeeded) {
    r->gateState = kSsGatePassed;
    // Halving rounds down and player 0 takes the rest, so 7 rings give 4 and 3.
    const uint32_t half = rings / 2;
    const uint32_t share[2] = {rings - half, half};
    for (int i = 0; i < 2; ++i) {
      r->player[i].rings += share[i];
      r->player[i].ringsPending = share[i];
    }
    ssSoundPlayEffect("SpStage05");
    ssFixShowGateResult();
  } else {
    r->gateState = kSsGateNone;
    r->gateFailFrames = r->gateLeft < kSsGateFailShown ? kSsGateFailShown - r->gateLeft : 0;
    ssFixShowGateFail();
  }
  // Cleared last, since the failure branch still reads the time left.
  r->gateLeft = 0;
}
