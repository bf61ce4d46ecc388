// A worker: an object whose Run executes on a framework thread of its own
// (16 KB of stack), one job per start. The save file's storage runs on one.
// A job counts as the frame's background work (kyFrameWorkBegin) from its
// start until Run has returned, so an unpaced frame never polls a job that
// is still running: its end is seen in the same frame on every run.
//
// Run is expected to return when the thread's stop event is signalled
// (poll StopRequested). The worker reports progress through its status word,
// which the worker thread writes and the game thread polls, so it is atomic;
// so is the running flag.
#pragma once
#include <atomic>
#include <cstdint>

#include "framework/kyThread.h"

// Stack size of every worker thread.
inline constexpr size_t kAoWorkerStackSize = 0x4000;

class aoWorkerThread {
 public:
  aoWorkerThread() = default;
  // Stops the thread when it runs (signal, join, close). A derived class
  // whose Run uses its own members must call Stop in its own destructor:
  // by the time this one runs those members are gone.
  virtual ~aoWorkerThread();

  aoWorkerThread(const aoWorkerThread&) = delete;
  aoWorkerThread& operator=(const aoWorkerThread&) = delete;

  // Runs on the worker thread; the argument is always 0.
  virtual int Run(int arg) = 0;

  // (Re)starts the thread running Run(0): a running thread is stopped first,
  // then the status word is cleared. `word` is passed on to the thread's
  // creation and kept; `priority` is a hint. Returns false (and stays
  // stopped) when no thread could be made.
  bool Start(int word, int priority);
  // When running: signal the stop event, join and close the thread; then
  // running = 0 and status = 0. Harmless when stopped. Game thread only.
  void Stop();

  bool IsRunning() const { return running_.load(std::memory_order_acquire) != 0; }
  // The platform id of the current (or last) thread, 0 before the first.
  uint32_t ThreadId() const { return threadId_.load(std::memory_order_acquire); }
  int Word() const { return word_; }

  // True once Run has returned (its thread may still be ending); cleared
  // by Start.
  bool Finished() const { return finished_.load(std::memory_order_acquire) != 0; }

  int32_t Status() const { return status_.load(std::memory_order_acquire); }
  void SetStatus(int32_t value) { status_.store(value, std::memory_order_release); }

  // For Run: true once when the stop event has been signalled (the poll
  // consumes the signal).
  bool StopRequested() { return kyThreadStopRequested(&thread_) != 0; }
  KY_THREAD* Thread() { return &thread_; }

 private:
  static uint32_t Main(KY_THREAD* self);

  int word_ = 0;
  KY_THREAD thread_;
  std::atomic<uint32_t> threadId_{0};
  std::atomic<int32_t> running_{0};
  std::atomic<int32_t> status_{0};
  std::atomic<int32_t> finished_{0};
};
