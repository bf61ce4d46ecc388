#include "framework/kyTimer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>

#include "framework/kyStopwatch.h"
#include "platform/plClock.h"

KY_TIMER kyPresentTimer;
KY_TIMER kyFrameTimer;

namespace {

std::atomic<float> gRefreshFactor{1.0f};
std::atomic<float> gTimerFactor{1.0f};
std::atomic<KY_TIMER*> gPaceTimer{nullptr};
std::atomic<bool> gPresentPacing{false};
// The render thread's last present and how many presents in a row came one
// frame period after the one before (see kyPresentsFollowFrameRate).
std::atomic<int64_t> gLastPresent{0};
std::atomic<int> gPresentsAtFrameRate{0};
constexpr int kPresentsToFollow = 8;
// When the game thread's last frame following the presents started (the
// game thread's own).
int64_t gLastFrameStart = 0;

// One frame period in counts at the current frame rate.
int64_t framePeriodCounts() {
  return static_cast<int64_t>(static_cast<double>(plClockFrequency()) * gTimerFactor.load() / 60.0 + 0.5);
}

// Moves the deadline forward by whole periods until it lies after now, so
// missed ticks are skipped and the phase stays fixed. Caller holds t->cs.
void stepPastNow(KY_TIMER* t, int64_t now) {
  if (t->period <= 0 || now < t->deadline) return;
  t->deadline += ((now - t->deadline) / t->period + 1) * t->period;
}

}  // namespace

KY_TIMER* kyTimerCreate(KY_TIMER* t) {
  bool owned = false;
  if (!t) {
    t = new (std::nothrow) KY_TIMER;
    if (!t) return nullptr;
    owned = true;
  }
  t->owned = owned ? 1 : 0;
  t->number = kyEventCounter();
  t->event = plEventCreate();
  t->frequency = static_cast<float>(plClockFrequency());
  t->last = 0;
  t->deadline = 0;
  t->period = 0;
  kyCsInit(&t->cs);
  return t;
}

void kyTimerDestroy(KY_TIMER* t) {
  if (!t) return;
  KY_TIMER* expected = t;
  gPaceTimer.compare_exchange_strong(expected, nullptr);
  plEventDestroy(t->event);
  t->event = nullptr;
  kyCsDelete(&t->cs);
  if (t->owned) {
    delete t;
    return;
  }
  t->number = 0;
  t->frequency = 0.0f;
  t->last = t->deadline = t->period = 0;
}

void kyTimerArm(KY_TIMER* t, uint32_t microseconds) {
  kyCsEnter(&t->cs);
  t->period = static_cast<int64_t>(static_cast<double>(t->frequency) * microseconds / 1000000.0 + 0.5);
  int64_t now = plClockCounter();
  t->last = now;
  t->deadline = now + t->period;
  kyCsLeave(&t->cs);
}

void kyTimerSignal(KY_TIMER* t) {
  if (t && t->event) plEventSet(t->event);
}

void kyTimerWait(KY_TIMER* t) {
  kyCsEnter(&t->cs);
  int64_t deadline = t->deadline;
  if (deadline == 0) {
    kyCsLeave(&t->cs);
    return;
  }
  stepPastNow(t, plClockCounter());
  deadline = t->deadline;
  kyCsLeave(&t->cs);
  do {
    plSleepMs(1);
  } while (plClockCounter() < deadline);
}

void kyFramePace(KY_TIMER* t) {
  if (gPresentPacing.load() || !kyPresentsFollowFrameRate()) {
    // The display does not pace presents at the frame rate (no retrace wait:
    // presents paced by the present timer or not at all, or a refresh rate
    // other than the frame rate): the frame waits on the clock, whose ticks
    // keep their phase. The render thread stops re-arming the timer, so its
    // phase is no longer moved by presents.
    KY_TIMER* registered = t;
    gPaceTimer.compare_exchange_strong(registered, nullptr);
    kyTimerWait(t);
    return;
  }
  plEventWait(t->event, 0);
  kyPaceTimerRegister(t);
  kyCsEnter(&t->cs);
  if (t->deadline == 0) {
    kyCsLeave(&t->cs);
    // Never armed: the render thread's next present is the only pace.
    plEventWait(t->event, kPlWaitForever);
    return;
  }
  stepPastNow(t, plClockCounter());
  int64_t deadline = t->deadline;
  kyCsLeave(&t->cs);
  plEventWait(t->event, 0);
  // A present that comes less than half a period after the last frame
  // started is the one that frame already stood for (it started on its
  // deadline just before the present): it starts no second frame.
  const int64_t soonest = gLastFrameStart + framePeriodCounts() / 2;
  for (;;) {
    int64_t now = plClockCounter();
    if ((plEventWait(t->event, 0) && now >= soonest) || now >= deadline) {
      gLastFrameStart = now;
      return;
    }
    plSleepMs(1);
  }
}

bool kyPresentsFollowFrameRate() {
  return gPresentsAtFrameRate.load(std::memory_order_relaxed) >= kPresentsToFollow;
}

void kyPaceTimerRegister(KY_TIMER* t) {
  gPaceTimer.store(t);
}

KY_TIMER* kyPaceTimer() {
  return gPaceTimer.load();
}

void kySetRefreshFactor(float factor) {
  gRefreshFactor.store(factor);
}

float kyRefreshFactor() {
  return gRefreshFactor.load();
}

void kySetTimerFactor(float factor) {
  gTimerFactor.store(factor);
  // A new frame rate: the presents are measured against it afresh.
  gPresentsAtFrameRate.store(0);
  gLastPresent.store(0);
  gLastFrameStart = 0;
}

float kyTimerFactor() {
  return gTimerFactor.load();
}

void kyPresentPacingSet(bool on) {
  gPresentPacing.store(on);
}

bool kyPresentPacing() {
  return gPresentPacing.load();
}

void kyRenderPresentPacingWait() {
  if (gPresentPacing.load()) kyTimerWait(&kyPresentTimer);
}

void kyRenderPresentPacingDone() {
  // Presents follow the frame rate when they came one frame period apart
  // (within an eighth of it) kPresentsToFollow times in a row.
  const int64_t now = plClockCounter();
  const int64_t last = gLastPresent.exchange(now);
  const int64_t period = framePeriodCounts();
  const int64_t off = now - last - period;
  const bool atFrameRate = last != 0 && period > 0 && off <= period / 8 && -off <= period / 8;
  const int runs = gPresentsAtFrameRate.load(std::memory_order_relaxed);
  gPresentsAtFrameRate.store(atFrameRate ? std::min(runs + 1, kPresentsToFollow) : 0, std::memory_order_relaxed);
  if (KY_TIMER* pace = gPaceTimer.load()) {
    kyTimerSignal(pace);
    kyTimerArm(pace, static_cast<uint32_t>(gRefreshFactor.load() * 1000000.0 / 60.0 + 0.5));
  }
  kyStopwatchRead(kyClockRenderStopwatch(), 1);
}
