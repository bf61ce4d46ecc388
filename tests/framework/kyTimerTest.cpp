#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "framework/kyFocus.h"
#include "framework/kyStopwatch.h"
#include "framework/kyThread.h"
#include "framework/kyTimer.h"
#include "platform/plClock.h"

namespace {

constexpr int64_t kHz = 10'000'000;
constexpr int64_t kMs = kHz / 1000;

class ManualClock : public ::testing::Test {
 protected:
  void SetUp() override {
    plClockSetManual(true, kHz);
    kySetRefreshFactor(1.0f);
    kySetTimerFactor(1.0f);
    kyTimerCreate(&timer);
  }
  void TearDown() override {
    kyTimerDestroy(&timer);
    kyPaceTimerRegister(nullptr);
    plClockSetManual(false);
  }
  // The render thread's presents, one frame period apart, until the game
  // thread follows them.
  void presentAtFrameRate() {
    for (int i = 0; i < 9; ++i) {
      plClockAdvance(166667);
      kyRenderPresentPacingDone();
    }
    ASSERT_TRUE(kyPresentsFollowFrameRate());
  }
  KY_TIMER timer;
};

TEST_F(ManualClock, ArmRoundsThePeriodToCounts) {
  plClockAdvance(1234);
  kyTimerArm(&timer, 16666);
  EXPECT_EQ(timer.period, 166660);
  EXPECT_EQ(timer.deadline, 1234 + 166660);
  kyTimerArm(&timer, 16667);
  EXPECT_EQ(timer.period, 166670);
}

TEST_F(ManualClock, WaitKeepsTheTickPhaseAndSkipsMissedTicks) {
  KY_TIMER never;
  kyTimerCreate(&never);
  kyTimerWait(&never);  // never armed: returns at once
  EXPECT_EQ(plClockCounter(), 0);
  kyTimerDestroy(&never);

  kyTimerArm(&timer, 16666);
  const int64_t p = 166660;
  plClockAdvance(3 * p + 5000);  // three periods late
  kyTimerWait(&timer);
  EXPECT_GE(plClockCounter(), 4 * p);
  EXPECT_LT(plClockCounter(), 4 * p + kMs);
  EXPECT_EQ(timer.deadline, 4 * p);
  kyTimerWait(&timer);  // the next tick, not a burst of the missed ones
  EXPECT_GE(plClockCounter(), 5 * p);
  EXPECT_LT(plClockCounter(), 5 * p + kMs);
}

TEST_F(ManualClock, FramePaceNeverWaitsBeyondItsDeadline) {
  presentAtFrameRate();
  const int64_t start = plClockCounter();
  kyTimerArm(&timer, 16666);
  kyTimerSignal(&timer);  // a present before the pace started does not count
  kyFramePace(&timer);
  EXPECT_EQ(kyPaceTimer(), &timer);
  EXPECT_GE(plClockCounter(), start + 166660);
  EXPECT_LT(plClockCounter(), start + 166660 + kMs);
}

TEST_F(ManualClock, FramePaceStartsOnePeriodAfterTheLastPresentOfASlowRenderThread) {
  presentAtFrameRate();
  kyTimerArm(&timer, 16666);
  kyPaceTimerRegister(&timer);
  plClockAdvance(166667);
  const int64_t present = plClockCounter();
  kyRenderPresentPacingDone();  // re-arms with 16667 us from the present
  EXPECT_EQ(timer.period, 166670);
  plClockAdvance(5 * kMs);
  kyFramePace(&timer);
  EXPECT_GE(plClockCounter(), present + 166670);
  EXPECT_LT(plClockCounter(), present + 166670 + kMs);
}

TEST_F(ManualClock, FramePaceWakesOnThePresentSignal) {
  // Presents at the frame rate (each 1 ms early: still within reach).
  for (int i = 0; i < 9; ++i) {
    plClockAdvance(166667 - kMs);
    kyRenderPresentPacingDone();
  }
  ASSERT_TRUE(kyPresentsFollowFrameRate());
  const int64_t base = plClockCounter();
  // A deadline far away: the pace must end on the signal, long before it.
  kyTimerArm(&timer, 100'000'000);
  const int64_t deadline = timer.deadline;
  std::atomic<bool> done{false};
  // The counter only moves through the game thread's sleeps inside the pace,
  // so the signal always comes while it waits.
  std::thread render([&] {
    while (plClockCounter() < base + 10 * kMs) std::this_thread::yield();
    kyRenderPresentPacingDone();
    done = true;
  });
  kyFramePace(&timer);
  const int64_t woke = plClockCounter();
  render.join();
  EXPECT_TRUE(done.load());
  EXPECT_GE(woke, base + 10 * kMs);
  EXPECT_LT(woke, deadline);
}

// Presents that come at another rate than the frames' (no retrace wait, a
// 144 Hz display, 60 Hz against 50 frames a second, a slow render thread)
// leave the game thread on its own clock; presents at the frame rate bring
// it back to them, and one late present leaves them again.
TEST_F(ManualClock, FramePaceFollowsPresentsOnlyAtTheFrameRate) {
  struct Case {
    float timerFactor;
    int64_t presentEvery;
    bool follows;
  };
  const Case cases[] = {
      {1.0f, 0, false},             // presents return at once
      {1.0f, kHz / 144, false},     // 144 Hz
      {1.0f, kHz / 120, false},     // 120 Hz
      {1.2f, kHz / 60, false},      // "/50fps" on a 60 Hz display
      {1.0f, 2 * kHz / 60, false},  // a render thread at half the rate
      {1.0f, kHz / 60, true},
      {1.2f, kHz / 50, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.presentEvery);
    kySetTimerFactor(c.timerFactor);
    for (int i = 0; i < 20; ++i) {
      plClockAdvance(c.presentEvery);
      kyRenderPresentPacingDone();
    }
    EXPECT_EQ(kyPresentsFollowFrameRate(), c.follows);
    kyPaceTimerRegister(&timer);
    const int64_t start = plClockCounter();
    kyTimerArm(&timer, static_cast<uint32_t>(c.timerFactor * 16666.67f));
    kyFramePace(&timer);
    if (!c.follows) {
      EXPECT_EQ(kyPaceTimer(), nullptr);  // presents no longer move its phase
      EXPECT_GE(plClockCounter(), start + timer.period);
      EXPECT_LT(plClockCounter(), start + timer.period + kMs);
    } else {
      EXPECT_EQ(kyPaceTimer(), &timer);
    }
  }
  kySetTimerFactor(1.0f);
  for (int i = 0; i < 9; ++i) {
    plClockAdvance(kHz / 60);
    kyRenderPresentPacingDone();
  }
  EXPECT_TRUE(kyPresentsFollowFrameRate());
  plClockAdvance(kHz / 30);
  kyRenderPresentPacingDone();
  EXPECT_FALSE(kyPresentsFollowFrameRate());
}

TEST_F(ManualClock, PresentPacingWaitsOnlyWhenOn) {
  kyTimerCreate(&kyPresentTimer);
  kyTimerArm(&kyPresentTimer, 16667);
  kyPresentPacingSet(false);
  kyRenderPresentPacingWait();
  EXPECT_EQ(plClockCounter(), 0);
  kyPresentPacingSet(true);
  kyRenderPresentPacingWait();
  EXPECT_GE(plClockCounter(), 166670);
  kyPresentPacingSet(false);
  kyTimerDestroy(&kyPresentTimer);
}

TEST_F(ManualClock, StopwatchesReadElapsedTime) {
  KY_STOPWATCH* sw = kyStopwatchInit(nullptr);
  ASSERT_NE(sw, nullptr);
  EXPECT_EQ(sw->owned, 1);
  plClockAdvance(1000);
  kyStopwatchRead(sw, 1);  // start was 0
  EXPECT_FLOAT_EQ(sw->microseconds, 100.0f);
  plClockAdvance(kHz / 60);
  kyStopwatchRead(sw, 0);
  EXPECT_NEAR(sw->frames, 1.0f, 1e-4f);
  EXPECT_NEAR(sw->milliseconds, 16.6666f, 1e-3f);
  kyStopwatchFree(sw);

  kyClockInit();
  plClockAdvance(30 * kMs);
  KY_STOPWATCH snap;
  kyTimerSnapshot(&snap);
  EXPECT_FLOAT_EQ(snap.milliseconds, 30.0f);
  kyTimerSnapshot(&snap);  // not restarted by the snapshot
  EXPECT_FLOAT_EQ(snap.milliseconds, 30.0f);
  kyClockMarkList();
  plClockAdvance(2 * kMs);
  kyClockSinceList(&snap);
  EXPECT_FLOAT_EQ(snap.milliseconds, 2.0f);
}

TEST(Focus, HooksFireOncePerLossAndOnlyAfterOne) {
  static int lost = 0, regained = 0, lastReason = 0;
  lost = regained = 0;
  kyFocusHooksSet([](int r) { ++lost; lastReason = r; }, [](int r) { ++regained; lastReason = r; });
  kyFocusRegained();  // no loss before: nothing
  EXPECT_EQ(regained, 0);
  kyFocusLost();
  kyFocusLost();
  EXPECT_EQ(lost, 1);
  EXPECT_EQ(lastReason, 1);
  kyFocusRegained();
  kyFocusRegained();
  EXPECT_EQ(regained, 1);
  kyFocusLost(2);
  EXPECT_EQ(lastReason, 2);
  kyFocusRegained(2);
  kyFocusHooksClear();
  kyFocusLost();  // no hooks: only the flag
  EXPECT_TRUE(kyFocusFired());
  kyFocusRegained();
  EXPECT_EQ(lost, 2);
}

struct RenderCtx {
  std::atomic<int> seen{-1};
  std::atomic<bool> unwound{false};
};

TEST(Thread, RenderThreadIdentityStopAndExit) {
  kyRenderThreadIdSet(0);
  EXPECT_EQ(kyIsRenderThread(1), 1);
  EXPECT_EQ(kyIsRenderThread(0), 0);

  RenderCtx ctx;
  KY_THREAD t;
  const int32_t before = kyEventCounter();
  uint32_t id = kyThreadCreate(
      &t,
      [](KY_THREAD* self) -> uint32_t {
        auto* c = static_cast<RenderCtx*>(self->user);
        struct Guard {
          RenderCtx* c;
          ~Guard() { c->unwound = true; }
        } guard{c};
        while (!kyThreadStopRequested(self)) std::this_thread::yield();
        c->seen = kyIsRenderThread(7);
        kyThreadExit();
      },
      &ctx, 2, 0, 0x10000, "DRAW_THREAD");
  ASSERT_NE(id, 0u);
  EXPECT_EQ(t.stopEvent.number, before);
  EXPECT_EQ(kyEventCounter(), before + 1);
  kyRenderThreadIdSet(id);
  EXPECT_EQ(kyIsRenderThread(1), 0);
  EXPECT_EQ(kyThreadSignal(&t), 1);
  kyThreadJoin(&t);
  EXPECT_EQ(kyThreadHasEnded(&t), 1);
  EXPECT_EQ(ctx.seen.load(), 1);
  EXPECT_TRUE(ctx.unwound.load());
  kyThreadClose(&t);
  kyRenderThreadIdSet(0);
  EXPECT_EQ(kyIsRenderThread(3), 3);
}

TEST(Thread, EventsAreAutoResetAndNumberedInOrder) {
  KY_EVENT* a = kyEventCreate(nullptr);
  KY_EVENT b;
  kyEventCreate(&b);
  EXPECT_EQ(a->owned, 1);
  EXPECT_EQ(b.owned, 0);
  EXPECT_EQ(b.number, a->number + 1);
  EXPECT_EQ(kyEventPoll(&b), 0);
  kyEventSet(&b);
  EXPECT_EQ(kyEventPoll(&b), 1);
  EXPECT_EQ(kyEventPoll(&b), 0);  // consumed
  kyEventClose(a);
  kyEventClose(&b);
  EXPECT_EQ(b.handle, nullptr);

  KY_CS cs;
  kyCsInit(&cs);
  kyCsEnter(&cs);
  EXPECT_NE(kyCsTryEnter(&cs), 0);  // recursive for the owner
  kyCsLeave(&cs);
  kyCsLeave(&cs);
  kyCsDelete(&cs);
}

}  // namespace
