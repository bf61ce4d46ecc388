#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>

#include "platform/plThread.h"
#include "shell/aoWorkerThread.h"

namespace {

constexpr uint32_t kBoundMs = 10000;  // bounded waits: a hung worker fails the test instead of hanging it

// Reports its thread and stack, sets status 1, waits for the stop event,
// then sets status 2 (which Stop clears again).
class Worker : public aoWorkerThread {
 public:
  Worker() : started(plEventCreate()) {}
  ~Worker() override {
    Stop();
    plEventDestroy(started);
  }
  int Run(int arg) override {
    arg_ = arg;
    runThread = plCurrentThreadId();
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
      size_t size = 0;
      pthread_attr_getstacksize(&attr, &size);
      stackSize = size;
      pthread_attr_destroy(&attr);
    }
    SetStatus(1);
    plEventSet(started);
    plEventWait(Thread()->stopEvent.handle, kPlWaitForever);
    SetStatus(2);
    return 0;
  }

  PlEvent* started;
  std::atomic<uint32_t> runThread{0};
  std::atomic<size_t> stackSize{0};
  std::atomic<int> arg_{-1};
};

TEST(WorkerThread, RunsOnItsOwnThreadWithStatusWordsAndStopsOnSignal) {
  EXPECT_EQ(kAoWorkerStackSize, 0x4000u);
  Worker w;
  EXPECT_FALSE(w.IsRunning());
  w.Stop();  // harmless while stopped

  ASSERT_TRUE(w.Start(7, 0));
  ASSERT_TRUE(plEventWait(w.started, kBoundMs));
  EXPECT_TRUE(w.IsRunning());
  EXPECT_EQ(w.Status(), 1);
  EXPECT_EQ(w.arg_.load(), 0);
  EXPECT_EQ(w.Word(), 7);
  EXPECT_EQ(w.runThread.load(), w.ThreadId());
  EXPECT_NE(w.ThreadId(), plCurrentThreadId());
  EXPECT_GE(w.stackSize.load(), kAoWorkerStackSize);

  w.Stop();  // signal and join: Run has returned
  EXPECT_FALSE(w.IsRunning());
  EXPECT_EQ(w.Status(), 0);
}

TEST(WorkerThread, StartStopsTheRunningThreadFirstAndDestructionStopsIt) {
  auto* w = new Worker;
  ASSERT_TRUE(w->Start(0, 0));
  ASSERT_TRUE(plEventWait(w->started, kBoundMs));
  uint32_t first = w->ThreadId();

  ASSERT_TRUE(w->Start(0, 0));  // joins the first thread before making the second
  ASSERT_TRUE(plEventWait(w->started, kBoundMs));
  EXPECT_NE(w->ThreadId(), first);
  EXPECT_EQ(w->Status(), 1);
  delete w;  // joins; the sanitizer build checks nothing outlives it
}

}  // namespace
