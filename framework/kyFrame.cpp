#include "framework/kyFrame.h"

#include <atomic>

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
  if (gPacing.load(std::memory_order_relaxed)) kyFramePace(&kyFrameTimer);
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
