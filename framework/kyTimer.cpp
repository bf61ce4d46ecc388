#include "framework/kyTimer.h"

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
  double frameRate = 60.0 / gTimerFactor.load();
  double a = std::floor(frameRate + 0.5);
  double r = std::floor(60.0 / gRefreshFactor.load() + 0.5);
  double q = a > r ? a / r : r / a;
  double f = q - std::floor(q);
  if (f > 0.01 && f < 0.99) {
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
  for (;;) {
    int64_t now = plClockCounter();
    if (plEventWait(t->event, 0) || now >= deadline) return;
    plSleepMs(1);
  }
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
  if (KY_TIMER* pace = gPaceTimer.load()) {
    kyTimerSignal(pace);
    kyTimerArm(pace, static_cast<uint32_t>(gRefreshFactor.load() * 1000000.0 / 60.0 + 0.5));
  }
  kyStopwatchRead(kyClockRenderStopwatch(), 1);
}
