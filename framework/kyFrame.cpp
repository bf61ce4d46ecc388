#include "framework/kyFrame.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "framework/kyDebug.h"
#include "framework/kyDevice.h"
#include "framework/kyDraw.h"
#include "framework/kyFile.h"
#include "framework/kyInput.h"
#include "framework/kyKeyboard.h"
#include "framework/kyTask.h"
#include "framework/kyThread.h"
#include "framework/kyTimer.h"
#include "framework/kyWindow.h"

namespace {

// Read by the run trace and by tests on the game thread; atomic so that a
// reader on another thread never tears it.
std::atomic<uint64_t> gFrames{0};
std::atomic<bool> gPacing{true};
bool gHandOffLateReported = false;

// Unpaced, the game thread waits this long at most for the render thread's
// pass over its last list, and for the background work under way; neither
// takes nearly as long.
constexpr uint32_t kHandOffLimitMs = 10000;

// Background work under way (kyFrameWorkBegin): written by the workers'
// threads, read by the game thread.
std::atomic<int32_t> gWork{0};
std::mutex gWorkMutex;
std::condition_variable gWorkCv;
bool gWorkLateReported = false;

// Without pacing nothing else holds the game thread back: it would run any
// number of frames ahead of the render thread, whose passes carry out the
// render requests the game waits for. So once a frame has closed its list
// it waits until the render thread has drawn it: the requests of a frame
// are carried out before the next frame's tasks run, however fast either
// thread is, and the render thread writes nothing while the tasks run.
void frameHandOff() {
  if (kyRenderThreadId() == 0 || kyThreadHasEnded(&kyRenderThread)) return;
  if (kyDrawWaitDrawn(kHandOffLimitMs) || gHandOffLateReported) return;
  gHandOffLateReported = true;
  kyDebugPrintf("kyFrameStep: the render thread has not drawn the last frame for %u ms; frames go on without it\n",
                kHandOffLimitMs);
}

// Unpaced, a frame also waits for the background work under way (a save
// file's read or write, a course built on a worker), so that its tasks find
// it finished in the same frame on every run, however busy the machine.
void workWait() {
  std::unique_lock<std::mutex> g(gWorkMutex);
  const bool done = gWorkCv.wait_for(g, std::chrono::milliseconds(kHandOffLimitMs),
                                     [] { return gWork.load(std::memory_order_acquire) <= 0; });
  if (done || gWorkLateReported) return;
  gWorkLateReported = true;
  kyDebugPrintf("kyFrameStep: background work has not finished for %u ms; frames go on without it\n",
                kHandOffLimitMs);
}

}  // namespace

int kyWindowRun() {
  KY_WINDOW* w = kyWindowRecord();
  if (!w || !plWindowExists(w->handle)) return 0;
  PlWindowInfo info;
  if (plWindowGetInfo(w->handle, &info) && !info.visible) plWindowShow(w->handle, PlShow::Normal);
  for (;;) {
    PlPump r = plMessagePump();
    if (r == PlPump::Quit) break;
    if (r == PlPump::Dispatched) continue;
    // The record stays until shut-down, but look it up again: a message may
    // have destroyed the window.
    w = kyWindowRecord();
    if (w && w->idleStep) w->idleStep();
  }
  return 1;
}

void kyFrameStep() {
  if (kyWindowQuitting()) return;
  kyDeviceLostStep();
  if (kyWindowInMoveSize()) {
    kySleep(1);
    return;
  }
  const bool paced = gPacing.load(std::memory_order_relaxed);
  if (paced) kyFramePace(&kyFrameTimer);
  kyDrawListSwap();
  if (!paced) {
    frameHandOff();
    workWait();
  }
  kyInputUpdate();
  kyKeyboardUpdate();
  kyFileUpdate();
  gFrames.fetch_add(1, std::memory_order_relaxed);
  if (kyDefaultTaskManager) kyTaskManagerStep(kyDefaultTaskManager);
}

uint64_t kyFrameCount() {
  return gFrames.load(std::memory_order_relaxed);
}

void kyFrameCountReset() {
  gFrames.store(0);
}

void kyFramePacingSet(bool on) {
  gPacing.store(on);
}

bool kyFramePacing() {
  return gPacing.load();
}

void kyFrameWorkBegin() {
  gWork.fetch_add(1, std::memory_order_acq_rel);
}

void kyFrameWorkEnd() {
  {
    std::lock_guard<std::mutex> g(gWorkMutex);
    gWork.fetch_sub(1, std::memory_order_acq_rel);
  }
  gWorkCv.notify_all();
}
