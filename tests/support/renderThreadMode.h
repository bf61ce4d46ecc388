// The render side of the test frames on a thread of its own, as the program
// runs it: the game thread closes a list and hands it over, the render
// thread draws it (the real executors and node callbacks) while the game
// thread runs the next frame's task pass. So a ThreadSanitizer build sees
// every access that the two threads make without order, which the one-thread
// frame (uiDeviceHarness.h) hides.
//
// A frame here:
//   1. the task pass of frame N, while the render thread draws list N - 1;
//   2. wait until that draw is done;
//   3. the render thread carries out the render requests published so far
//      (frame N - 1's and older), the game thread waiting;
//   4. the list swap closes list N; the render thread starts drawing it.
// Render requests of frame N are carried out between frames N + 1 and N + 2,
// always at the same point, so a run gives the same results however fast
// either thread is (one frame later than the one-thread frame, which carries
// them out before frame N + 1). The device is the render thread's while the
// mode runs; sync() waits for the draw before the test thread reads what was
// drawn.
//
// KY_TEST_RENDER_THREAD=1 in the environment turns the mode on for the stage
// fixtures (tests/game/objects/gmStageTestFixture.h); `make test-tsan` runs
// the stage suites so.
#pragma once
#include <condition_variable>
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
#include "tests/support/uiFrameEnv.h"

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
    post(Job::kRequests);
    sync();
    kyDrawListSwap();
    post(Job::kDraw);
  }
  // Until the render thread has finished what it was given.
  void sync() {
    std::unique_lock<std::mutex> lock(m_);
    cv_.wait(lock, [this] { return !busy_; });
  }

 private:
  enum class Job { kNone, kDraw, kRequests, kQuit };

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
      if (j == Job::kDraw && kyDrawListAcquire() >= 0) {
        renderPassReset();
        renderPassDraw();
      } else if (j == Job::kRequests) {
        kyRenderRequestsRun();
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

}  // namespace uitest
