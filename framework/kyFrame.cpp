#include "framework/kyFrame.h"

#include <atomic>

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
// pass over its last list; a pass never takes nearly as long.
constexpr uint32_t kHandOffLimitMs = 1000;

// Without pacing nothing else holds the game thread back: it would run any
// number of frames ahead of the render thread, whose passes carry out the
// render requests the game waits for. So each frame starts once the render
// thread has drawn the list of the frame before, and the requests of a
// frame are carried out two frames later, however fast either thread is.
void frameHandOff() {
  if (kyRenderThreadId() == 0 || kyThreadHasEnded(&kyRenderThread)) return;
  if (kyDrawWaitDrawn(kHandOffLimitMs) || gHandOffLateReported) return;
  gHandOffLateReported = true;
  kyDebugPrintf("kyFrameStep: the render thread has not drawn the last frame for %u ms; frames go on without it\n",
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
  if (gPacing.load(std::memory_order_relaxed)) {
    kyFramePace(&kyFrameTimer);
  } else {
    frameHandOff();
  }
  kyDrawListSwap();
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
