/*
 * Packs render-thread work into small call objects and hands each to dmDeferredCallPushTask with a
 * DRAW priority. The objects hold their arguments by value, so a caller's argument record need not
 * outlive the call.
 */
#include "game/manager/effects/gmDeferred.h"

#include "framework/kyDraw.h"
#include "framework/kyRender.h"
#include "ui/dmLayout.h"

std::atomic<int32_t> gmDeferred2DPassRuns{0};

namespace {

struct Pass2D {
  const void* owner;
  void operator()() const {
    // Relaxed is enough: the counter orders no other data.
    gmDeferred2DPassRuns.fetch_add(1, std::memory_order_relaxed);
    dmLayoutSetOrtho();
    // The layout is flushed before the box key runs, so sorted layout items cannot mix with the
    // box's.
    kyDrawExecute(kGmDeferredLayoutKey, 0, 0);
    kyDrawSortedFlush();
    kyDrawExecute(kGmDeferredBoxKey, 0, 0);
    kyDrawSortedFlush();
  }
};

struct ExecKey {
  GM_DEFERRED_EXEC_ARGS args;
  void operator()() const {
    kyDrawExecute(args.key, args.exec1, args.exec2);
    // Only the low byte counts: 0x100 does not flush.
    if (args.flush & 0xFF) kyDrawSortedFlush();
  }
};

struct ClearColour {
  uint32_t argb;
  void operator()() const {
    // The bytes go in as r, g, b, a: 0x80FF0000 gives 255, 0, 0, 128.
    kyRenderClearColorSet(KY_COLOR_BYTES{static_cast<uint8_t>(argb >> 16), static_cast<uint8_t>(argb >> 8),
                                         static_cast<uint8_t>(argb), static_cast<uint8_t>(argb >> 24)});
  }
};

}  // namespace

int gmDeferred2DPass(const void* owner) {
  dmDeferredCallPushTask(kGmDeferredPassPriority, Pass2D{owner});
  return 1;
}

int gmDeferredExecKey(const GM_DEFERRED_EXEC_ARGS& args) {
  dmDeferredCallPushTask(args.priority, ExecKey{args});
  return 1;
}

int gmDeferredExecKeyArgs(uint16_t priority, uint32_t key, uint32_t kept1, uint32_t exec1, uint32_t exec2,
                          uint32_t flush, uint32_t kept2) {
  return gmDeferredExecKey(GM_DEFERRED_EXEC_ARGS{priority, key, kept1, exec1, exec2, flush, kept2});
}

void gmSetClearColor(uint32_t argb) { gmSetClearColorAt(kGmDeferredPassPriority, argb); }

void gmSetClearColorAt(uint16_t priority, uint32_t argb) { dmDeferredCallPushTask(priority, ClearColour{argb}); }
