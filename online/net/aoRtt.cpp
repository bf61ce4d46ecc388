/*
 * Runs one side of the delay measurement as a chain of steps. Both sides pass a handshake and a
 * role step; then the host measures and announces, while the guest echoes until it reads the
 * announcement. Each path raises the sync step three times, and these numbers hold one side until
 * the other has caught up. The result stays in the context after the object is gone, where the
 * polling function at the end picks it up.
 */
#include "online/net/aoRtt.h"

#include <algorithm>

#include "online/net/aoContext.h"
#include "online/net/aoSession.h"
#include "online/net/aoSync.h"

namespace {

uint32_t rttWord(const uint8_t* p) { return aoSyncLoad32(p); }

void rttWrite(uint32_t first, uint32_t second) {
  uint8_t element[kAoRttElementSize];
  aoSyncStore32(element, first);
  aoSyncStore32(element + 4, second);
  aoSyncMsgWrite(element);
}

// The other member's element (null without a message channel).
const uint8_t* rttPeerElement() { return aoSyncMsgPeer(1 - aoSessionOwnIndex()); }

}  // namespace

void aoRttTakeEcho(AO_RTT_STATS* stats, uint32_t frame, const uint8_t element[kAoRttElementSize]) {
  const uint32_t v = rttWord(element);
  if (v == 0) return;
  const uint32_t b = v - 1;
  // Frames travel as frame + 1 because 0 means nothing yet. A value of 6 read in frame 9 is frame
  // 5 and adds a trip of 4. The signed 64-bit compare lets frame 0 pass the initial highest of -1.
  if (b > frame || static_cast<int64_t>(b) <= stats->highest) return;
  stats->highest = static_cast<int32_t>(b);
  stats->sum += frame == b ? 1 : frame - b;
  ++stats->count;
}

int32_t aoRttDelayOf(uint32_t sum, uint32_t count) {
  if (count == 0) return kAoRttStartDelay;
  const uint64_t half = (uint64_t{sum} + 1) >> 1;
  // Rounds up twice: a sum of 45 over 10 trips gives half 23, then (23 + 9) / 10 = 3 frames.
  const uint64_t d = (half + count - 1) / count;
  return static_cast<int32_t>(std::clamp<uint64_t>(d, kAoRttDelayMin, kAoRttDelayMax));
}

int32_t aoRttTakeAnnounce(const uint8_t element[kAoRttElementSize], int32_t* delay) {
  if (rttWord(element) != 0xFFFFFFFFu) return 0;
  const auto d = static_cast<int32_t>(rttWord(element + 4));
  if (d < kAoRttDelayMin || d > kAoRttDelayMax) return -1;
  *delay = d;
  return 1;
}

aoRtt::aoRtt(uint16_t priority) : ctx_(&aoCtx()) {
  ctx_->rtt = this;
  ctx_->rttDelay = kAoRttStartDelay;
  SetStep(&aoRtt::StepHandshake);
  Bind("Rtt", priority);
}

aoRtt::~aoRtt() {
  if (ctx_->rtt == this) ctx_->rtt = nullptr;
  Unbind();
}

int aoRtt::Update(int index) {
  aoContextScope scope(ctx_);
  return gm::CStepTaskOwner::Update(index);
}

void aoRtt::StepHandshake() {
  if (FramesBefore() == 0) aoSyncNextStep();
  if (!aoSyncPeersAtStep()) return;
  aoSyncSetPhase(kAoRttPhase);
  aoSyncOpenMsg(kAoRttElementSize, 4);
  SetStep(&aoRtt::StepRole);
}

void aoRtt::StepRole() {
  // The step is raised only after the own phase and channel are set, so a peer seen at this step
  // has set its own too.
  if (FramesBefore() == 0) aoSyncNextStep();
  if (!aoSyncPeersAtStep()) return;
  if (aoSessionIsHost()) {
    SetStep(&aoRtt::StepMeasure);
  } else {
    SetStep(&aoRtt::StepEcho);
  }
}

void aoRtt::StepMeasure() {
  const uint32_t frame = FramesBefore();
  if (frame == 0) stats_ = AO_RTT_STATS{};
  rttWrite(frame + 1, 0);
  if (const uint8_t* e = rttPeerElement()) aoRttTakeEcho(&stats_, frame, e);
  // Offline no echo comes back: the delay stays as it is.
  if (aoSyncOffline()) return SetStep(&aoRtt::StepAnnounce);
  // While no echo has come the host stays here; the limit in aoRttPhase is what ends such a wait.
  if (stats_.count == 0 || frame < kAoRttWindow) return;
  delay_ = aoRttDelayOf(stats_.sum, stats_.count);
  ctx_->rttDelay = delay_;
  SetStep(&aoRtt::StepAnnounce);
}

void aoRtt::StepAnnounce() {
  if (FramesBefore() == 0) aoSyncNextStep();
  // Written again each frame until the guest's step shows that it has left StepEcho.
  rttWrite(0xFFFFFFFFu, static_cast<uint32_t>(ctx_->rttDelay));
  if (aoSyncPeersAtStep()) StepEnd();
}

void aoRtt::StepEcho() {
  const uint8_t* e = rttPeerElement();
  if (!e || aoSyncOffline()) return SetStep(&aoRtt::StepDone);
  int32_t delay = 0;
  switch (aoRttTakeAnnounce(e, &delay)) {
    case 1:
      ctx_->rttDelay = delay;
      return SetStep(&aoRtt::StepDone);
    case -1:
      // Both peers must open their input channels with one delay.
      aoSyncFail();
      return StepEnd();
    default:
      // A word of 0 goes back as 0, which the host skips as no echo.
      rttWrite(rttWord(e), 0);
  }
}

void aoRtt::StepDone() {
  if (FramesBefore() == 0) aoSyncNextStep();
  if (aoSyncPeersAtStep()) StepEnd();
}

aoRtt* aoRttCreate(uint16_t priority) { return new aoRtt(priority); }

aoRtt* aoRttGet() { return aoCtx().rtt; }

int32_t aoRttDelay() { return aoCtx().rttDelay; }

int32_t aoRttPhase(uint32_t frames, uint32_t limit, bool lostNow, uint16_t priority, int32_t* delay) {
  if (lostNow || frames >= limit) {
    if (aoRtt* rtt = aoRttGet()) delete rtt;
    return lostNow ? 1 : -1;
  }
  if (frames == 0) {
    aoRttCreate(priority);
    return 0;
  }
  // The measure is over once its object has gone from the context. A measured delay of 3 is then
  // answered as 4.
  if (aoRttGet()) return 0;
  *delay = aoRttDelay() + 1;
  return 1;
}
