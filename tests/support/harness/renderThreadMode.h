// The render side of the test frames on a thread of its own, as the program
// runs it: the game thread closes a list and hands it over, and the render
// thread draws it (the real executors and node callbacks), then carries out
// the render requests published so far, while the game thread runs the next
// frame's task pass. So a ThreadSanitizer build sees every access that the
// two threads make without order, request handlers included, which the
// one-thread frame (uiDeviceHarness.h) hides.
//
// A frame here:
//   1. the task pass of frame N, while the render thread draws list N - 1
//      and then carries out the requests of frame N - 1 and older;
//   2. wait until that pass is done;
//   3. the list swap closes list N; the render thread starts its pass.
// As in the program, a request of frame N is carried out during the task
// pass of frame N + 1 or before frame N + 2 starts, whichever the threads'
// speeds give. The render thread draws each list once (the program draws the
// last list again while no newer one comes). The device is the render
// thread's while the mode runs; sync() waits for the pass before the test
// thread reads what was drawn or takes a list itself. Every wait is bounded
// by wall time: a pass that does not end within a minute stops the run.
//
// KY_TEST_RENDER_THREAD=1 in the environment turns the mode on for the stage
// fixtures (tests/game/objects/gmStageTestFixture.h); `make test-tsan` runs
// the stage suites so.
#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "framework/kyDevice.h"
#include "framework/kyDraw.h"
#include "framework/kyRenderRequest.h"
#include "framework/kyTask.h"
#include "framework/kyThread.h"
#include "platform/plDevice.h"
#include "platform/plThread.h"
#include "tests/support/harness/uiFrameEnv.h"

namespace uitest {

class RenderThreadMode {
 public:
  // True when the environment asks for the mode.
  static bool wanted() {
    const char* v = std::getenv("KY_TEST_RENDER_THREAD");
    return v && std::strcmp(v, "1") == 0;
  }

  void start() {
    job_ = Job::kNone;
    busy_ = false;
    thread_ = std::thread([this] { run(); });
    std::unique_lock<std::mutex> lock(m_);
    cv_.wait(lock, [this] { return started_; });
  }
  // Waits for the last draw, then ends the thread; the device and the render
  // thread's id go back to the calling thread.
  void stop() {
    post(Job::kQuit);
    thread_.join();
    kyRenderThreadIdSet(0);
    if (kyDevice()) plDeviceSetOwnerThread(kyDevice(), plCurrentThreadId());
    started_ = false;
  }

  void frame() {
    kyTaskManagerRun(kyDefaultTaskManager);
    sync();
    kyDrawListSwap();
    post(Job::kPass);
  }
  // Until the render thread has finished what it was given.
  void sync() {
    std::unique_lock<std::mutex> lock(m_);
    if (cv_.wait_for(lock, kPassLimit, [this] { return !busy_; })) return;
    std::fprintf(stderr, "render thread mode: a render pass has not ended after %lld s\n",
                 static_cast<long long>(kPassLimit.count()));
    std::abort();
  }

 private:
  enum class Job { kNone, kPass, kQuit };
  static constexpr std::chrono::seconds kPassLimit{60};

  void post(Job j) {
    sync();
    std::lock_guard<std::mutex> lock(m_);
    job_ = j;
    busy_ = true;
    cv_.notify_all();
  }

  void run() {
    kyRenderThreadIdSet(plCurrentThreadId());
    if (kyDevice()) plDeviceSetOwnerThread(kyDevice(), plCurrentThreadId());
    {
      std::lock_guard<std::mutex> lock(m_);
      started_ = true;
      cv_.notify_all();
    }
    for (;;) {
      Job j;
      {
        std::unique_lock<std::mutex> lock(m_);
        cv_.wait(lock, [this] { return busy_; });
        j = job_;
      }
      if (j == Job::kPass && kyDrawListAcquire() >= 0) {
        renderPassReset();
        renderPassDraw();
        kyRenderRequestsRun();
        kyDrawPassDone();
      }
      std::lock_guard<std::mutex> lock(m_);
      job_ = Job::kNone;
      busy_ = false;
      cv_.notify_all();
      if (j == Job::kQuit) return;
    }
  }

  std::thread thread_;
  std::mutex m_;
  std::condition_variable cv_;
  Job job_ = Job::kNone;
  bool busy_ = false;
  bool started_ = false;
};

// The mode of the running fixture, null while frames run on one thread.
inline RenderThreadMode* gRenderThread = nullptr;

// Until the render thread (when the mode runs) has finished its pass, so the
// test thread may read what was drawn, change what a draw reads, or take a
// list and draw it itself.
inline void renderThreadSync() {
  if (gRenderThread) gRenderThread->sync();
}

}  // namespace uitest
