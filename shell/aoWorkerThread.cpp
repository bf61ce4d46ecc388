/*
 * Runs one job on its own thread. Start first stops an earlier thread, and Main calls Run and
 * publishes the finished flag before it ends the frame's background work.
 */
#include "shell/aoWorkerThread.h"

#include "framework/kyFrame.h"

aoWorkerThread::~aoWorkerThread() { Stop(); }

uint32_t aoWorkerThread::Main(KY_THREAD* self) {
  auto* worker = static_cast<aoWorkerThread*>(self->user);
  worker->Run(0);
  // The result is there to be polled: an unpaced frame waits for this.
  worker->finished_.store(1, std::memory_order_release);
  kyFrameWorkEnd();
  return 0;
}

void aoWorkerThread::Stop() {
  if (!running_.load(std::memory_order_acquire)) return;
  // The signal has to precede the join, which would otherwise wait for a Run that was never told
  // to return.
  kyThreadSignal(&thread_);
  kyThreadJoin(&thread_);
  kyThreadClose(&thread_);
  running_.store(0, std::memory_order_release);
  status_.store(0, std::memory_order_release);
}

bool aoWorkerThread::Start(int word, int priority) {
  Stop();
  status_.store(0, std::memory_order_release);
  finished_.store(0, std::memory_order_release);
  word_ = word;
  kyFrameWorkBegin();
  uint32_t id = kyThreadCreate(&thread_, &aoWorkerThread::Main, this, word, priority, kAoWorkerStackSize,
                               "aoWorkerThread");
  if (id == 0) {
    // Main never ran, so the work begun above is ended here.
    kyFrameWorkEnd();
    return false;
  }
  threadId_.store(id, std::memory_order_release);
  running_.store(1, std::memory_order_release);
  return true;
}
