/*
 * Keeps one heap record that the mode's objects write into and read back. Creating allocates it
 * only when missing and then resets it, so a second create restarts the words in the same memory.
 * The player calls find their half through one helper, which gives null without a record. Reaching
 * the emerald passes the totals and run time on to the result record.
 */
#include "special_stage/base/ssRun.h"

#include "framework/kyMalloc.h"
#include "special_stage/base/ssInput.h"
#include "special_stage/base/ssResult.h"
#include "special_stage/base/ssUtil.h"

SS_RUN_RECORD* ssRunInst = nullptr;

namespace {

constexpr uint32_t kRingCap = 999;
constexpr float kMarkRest = 32767.0f;

SS_RUN_PLAYER* playerOf(int32_t player) {
  if (!ssRunInst) return nullptr;
  return &ssRunInst->player[player >= 1 ? 1 : 0];
}

}  // namespace

void ssRunCreate() {
  if (!ssRunInst) {
    ssRunInst = static_cast<SS_RUN_RECORD*>(kyHeapAlloc(sizeof(SS_RUN_RECORD), 0));
    if (!ssRunInst) return;
    *ssRunInst = SS_RUN_RECORD{};
  }
  ssRunReset();
}

void ssRunDelete() {
  ssInputRelease();
  kyHeapFree(ssRunInst);
  ssRunInst = nullptr;
}

void ssRunReset() {
  SS_RUN_RECORD* r = ssRunInst;
  if (!r) return;
  // Read out before the whole record is overwritten, then put back below.
  const int32_t pushValue[2] = {r->player[0].pushValue, r->player[1].pushValue};
  const int32_t switchPlayer = r->switchPlayer;
  const int32_t switchVariant = r->switchVariant;
  *r = SS_RUN_RECORD{};
  for (int i = 0; i < 2; ++i) {
    r->player[i].pushValue = pushValue[i];
    r->player[i].markFloat = kMarkRest;
  }
  r->switchPlayer = switchPlayer;
  r->switchVariant = switchVariant;
  r->gateFailFrames = -1;
  r->gateState = kSsGateNone;
}

uint32_t ssRunPlayerRings(int32_t player) {
  const SS_RUN_PLAYER* p = playerOf(player);
  // The counts are unsigned, so more pending than total would wrap to a huge number: 5 rings with
  // 8 pending gives 0, 1200 with 100 pending gives 999.
  if (!p || p->ringsPending > p->rings) return 0;
  const uint32_t shown = p->rings - p->ringsPending;
  return shown > kRingCap ? kRingCap : shown;
}

uint32_t ssRunRingTotal() {
  const uint32_t sum = ssRunPlayerRings(0) + ssRunPlayerRings(1);
  return sum > kRingCap ? kRingCap : sum;
}

void ssRunLoseRings(int32_t player, uint32_t n) {
  SS_RUN_PLAYER* p = playerOf(player);
  if (!p) return;
  p->rings = p->rings > n ? p->rings - n : 0;
}

void ssRunPush(int32_t player, float angle, int32_t frames, int32_t value) {
  SS_RUN_PLAYER* p = playerOf(player);
  if (!p) return;
  p->pushFlag = 1;
  p->pushFrames = frames;
  // An angle of 10000 is stored as 42767; larger sums are wrapped.
  p->pushAngle = ssWrapAngle(angle + 32767.0f);
  p->pushValue = value;
}

void ssRunSetMark(int32_t player, int32_t value) {
  SS_RUN_PLAYER* p = playerOf(player);
  if (!p) return;
  p->markValue = value;
  p->markCounter = 0;
  p->markFloat = kMarkRest;
}

int32_t ssGateTimeShown() {
  const SS_RUN_RECORD* r = ssRunInst;
  if (!r) return -1;
  switch (r->gateState) {
    case kSsGateRunning:
      return r->gateCounted >= r->gateNeeded ? -1 : r->gateLeft;
    case kSsGatePassed:
      return -1;
    default:
      if (r->gateFailFrames < 0) return -1;  // no gate
      // 20 frames after the failure this gives 40, from frame 60 on 0.
      return r->gateFailFrames < kSsGateFailShown ? kSsGateFailShown - r->gateFailFrames : 0;
  }
}

void ssRunEmeraldReach(int32_t passed) {
  SS_RUN_RECORD* r = ssRunInst;
  if (!r) return;
  r->emeraldReached = 1;
  r->emeraldPassed = passed ? 1 : 0;
  // These are the raw totals, with pending rings included and without the cap of 999.
  ssResultRecord(int32_t(r->player[0].rings), int32_t(r->player[1].rings), r->runFrames, r->emeraldPassed);
}
