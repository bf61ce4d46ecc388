// Render set-up, the DRAW tasks, the scratch buffer, the sorted list and one
// render pass.
#include "framework/kyRender.h"

#include <utility>

#include "framework/kyDebug.h"
#include "framework/kyDevice.h"
#include "framework/kyDrawLocal.h"
#include "framework/kyRenderImmediate.h"
#include "framework/kyRenderState.h"
#include "framework/kyRenderTarget.h"
#include "framework/kyRender_local.h"
#include "framework/kyRenderRequest.h"
#include "framework/kyScreenCopy.h"
#include "framework/kyStopwatch.h"
#include "framework/kyTimer.h"

namespace {

KY_TASK_MANAGER* gDrawTasks = nullptr;

// Scratch: render thread only.
uint32_t gScratchUsed = 0;
bool gScratchFullReported = false;

// Sorted list: render thread only.
KY_DRAW_SORTED_ENTRY gSorted[kKyDrawSortedMax];
uint32_t gSortedCount = 0;
bool gSortedFullReported = false;
KY_DRAW_EXECUTOR gSortedHandler = nullptr;

KY_RENDER_HOOKS gRenderHooks{};


// An entry is drawn before another when its key is greater: farther away
// (greater priority) first, then the greater sub-priority, both signed.
inline int64_t sortKey(const KY_DRAW_SORTED_ENTRY& e) {
  return static_cast<int64_t>(static_cast<uint64_t>(static_cast<int64_t>(e.priority)) << 32 |
                              (static_cast<uint32_t>(e.subPriority) ^ 0x80000000u));
}

}  // namespace

// ---------------------------------------------------------------------------
// Set-up.

int kyRenderInit(uint32_t /*reserved*/) {
  gDrawTasks = kyTaskManagerCreate(kKyDrawTaskCount, kKyDrawTaskWorkSize);
  if (!gDrawTasks) return 0;
  kyClockRenderStart();
  kyCsInit(&kyDrawLock);
  kyDrawRingReset();
  gSortedCount = 0;
  gScratchUsed = 0;
  return 1;
}

void kyRenderTerm() {
  kyRenderForgetTarget();
  kyBlitShadersRelease();
  if (gDrawTasks) kyTaskManagerDestroy(gDrawTasks);
  gDrawTasks = nullptr;
  kyCsDelete(&kyDrawLock);
}

void kyRenderHooksSet(const KY_RENDER_HOOKS& hooks) {
  gRenderHooks = hooks;
}

const KY_RENDER_HOOKS& kyRenderHooks() { return gRenderHooks; }

// ---------------------------------------------------------------------------
// DRAW tasks.

KY_TASK_MANAGER* kyDrawTaskManager() {
  return gDrawTasks;
}

KY_TCB* kyDrawTaskStart(const KY_DRAW_TASK_BLOCK* block) {
  if (!gDrawTasks) return nullptr;
  KY_TCB* t = kyTaskCreate(gDrawTasks, block->main, nullptr, static_cast<uint16_t>(block->priority), 0, 0, "DRAW");
  if (!t) return nullptr;
  uintptr_t* user = kyDrawTaskUser(t);
  user[0] = block->user[0];
  user[1] = block->user[1];
  return t;
}

void kyDrawTasksRun() {
  if (!gDrawTasks) return;
  kyTaskManagerStep(gDrawTasks);
  kyTaskManagerReset(gDrawTasks);
}

// ---------------------------------------------------------------------------
// Scratch.

void* kyRenderScratchAlloc(uint32_t n) {
  uint8_t* base = kyDrawScratch();
  uint32_t size = kyDrawScratchSize();
  // The buffer comes from the aligned allocator, so offsets keep the alignment.
  uint32_t offset = (gScratchUsed + 15u) & ~15u;
  if (base && offset >= gScratchUsed && offset <= size && n <= size - offset) {
    gScratchUsed = offset + n;
    return base + offset;
  }
  if (!gScratchFullReported) {
    gScratchFullReported = true;
    kyDebugPrintf("kyRenderScratchAlloc: scratch buffer full (%u of %u bytes used), %u bytes refused this pass\n",
                  gScratchUsed, size, n);
  }
  return nullptr;
}

uint32_t kyRenderScratchUsed() {
  return gScratchUsed;
}

void kyRenderFrameReset() {
  gScratchUsed = 0;
  gScratchFullReported = false;
  gSortedCount = 0;
  gSortedFullReported = false;
}

// ---------------------------------------------------------------------------
// Sorted list.

int kyDrawSortedAdd(const KY_DRAW_CMD* cmd, int32_t priority, int32_t subPriority) {
  if (gSortedCount >= kKyDrawSortedMax) {
    if (!gSortedFullReported) {
      gSortedFullReported = true;
      kyDebugPrintf("kyDrawSortedAdd: sorted list full (%u entries), translucent draws dropped this pass\n",
                    kKyDrawSortedMax);
    }
    return 0;
  }
  gSorted[gSortedCount++] = KY_DRAW_SORTED_ENTRY{priority, subPriority, cmd};
  return 1;
}

void kyDrawSortedFlush() {
  uint32_t n = std::exchange(gSortedCount, 0u);
  if (n == 0) return;
  // The order is that of a selection sort in place: for each position from
  // the first, the first of the greatest entries at or behind it is swapped
  // in. The swap moves the displaced entry to the chosen one's place, so
  // entries that compare equal do not always keep the order they were added
  // in; the draw order is kept as the game has it. A tournament tree over
  // the positions finds each choice in log n steps instead of a scan.
  int64_t keys[kKyDrawSortedMax];
  for (uint32_t i = 0; i < n; ++i) keys[i] = sortKey(gSorted[i]);
  // tree[1] is the root, leaves start at `leaves`; a node holds the position
  // of its range's choice, -1 when the range has no entry left.
  int16_t tree[2 * kKyDrawSortedMax];
  uint32_t leaves = 1;
  while (leaves < n) leaves *= 2;
  auto pick = [&keys](int16_t lower, int16_t upper) -> int16_t {
    if (lower < 0) return upper;
    if (upper < 0) return lower;
    return keys[upper] > keys[lower] ? upper : lower;  // ties: the earlier position
  };
  for (uint32_t i = 0; i < leaves; ++i) tree[leaves + i] = i < n ? static_cast<int16_t>(i) : int16_t(-1);
  for (uint32_t k = leaves - 1; k >= 1; --k) tree[k] = pick(tree[2 * k], tree[2 * k + 1]);
  auto update = [&](uint32_t pos, int16_t value) {
    uint32_t k = leaves + pos;
    tree[k] = value;
    for (k /= 2; k >= 1; k /= 2) tree[k] = pick(tree[2 * k], tree[2 * k + 1]);
  };
  for (uint32_t i = 0; i + 1 < n; ++i) {
    uint32_t best = static_cast<uint32_t>(tree[1]);
    if (best != i) {
      std::swap(gSorted[i], gSorted[best]);
      std::swap(keys[i], keys[best]);
      update(best, static_cast<int16_t>(best));  // now holds the displaced entry
    }
    update(i, -1);  // placed
  }
  kyRenderStatePush();
  for (uint32_t i = 0; i < n; ++i) {
    const KY_DRAW_CMD* cmd = gSorted[i].cmd;
    if (cmd->handler < 0) {
      // -1..-4 select the sorted executors -28..-31.
      if (cmd->handler >= kKySortedPrim3D) {
        KY_DRAW_EXECUTOR fn = kyDrawExecutorGet(27 - cmd->handler);
        if (fn) fn(cmd, 0, 0);
      }
    } else if (gSortedHandler) {
      gSortedHandler(cmd, 0, 0);
    }
  }
  kyRenderStatePop();
}

uint32_t kyDrawSortedCount() {
  return gSortedCount;
}

void kyDrawSortedHandlerSet(KY_DRAW_EXECUTOR fn) {
  gSortedHandler = fn;
}

KY_DRAW_EXECUTOR kyDrawSortedHandler() {
  return gSortedHandler;
}

std::atomic<uint32_t> kyClearColor{0xFF000000u};

// ---------------------------------------------------------------------------
// One render pass.

int kyRenderPassRun() {
  if (!kyCsTryEnter(&kyDeviceLock)) return 0;
  const uint32_t argb = kyClearColor.load();
  const KY_COLOR_BYTES clear{uint8_t(argb >> 16), uint8_t(argb >> 8), uint8_t(argb), uint8_t(argb >> 24)};
  kyRenderClearColorSet(clear);
  if (kyDrawListAcquire() >= 0) {
    // A newer frame turns the screen copies before its draws: the copy the
    // frame before drew into becomes the one this frame reads. A list drawn
    // again sees what its first pass saw.
    kyCsEnter(&kyDrawLock);
    const uint64_t list = kyDrawDrawnSeqLocked();
    kyCsLeave(&kyDrawLock);
    kyScreenCopyFrameStart(list);
    kyRenderStateReset();
    kyRenderFrameReset();
    if (kyRenderBeginScene(&kyMainTarget, kKyClearAll, &clear, 1.0f, 0)) {
      kyDrawExecute(kKyDrawKeyFirst, 0, 0);
      kyDrawTasksRun();
      kyRenderToScreen(nullptr, 0);
      kyDrawExecute(kKyDrawKeyLate, 0, 0);
      kyDrawExecute(kKyDrawKeyLast, 0, 0);
      if (gRenderHooks.debugTextFlush) gRenderHooks.debugTextFlush();
      kyRenderEndScene();
    }
    kyRenderRequestsRun();
    kyDrawPassDone();
  } else if (kyRenderBeginScene(nullptr, kKyClearAll, &clear, 1.0f, 0)) {
    kyRenderEndScene();
  }
  kyRenderPresentPacingWait();
  if (PlDevice* d = kyDevice()) {
    if (plDevicePresent(d) == kPlErrDeviceLost) kyDeviceLost.store(1);
  }
  kyRenderPresentPacingDone();
  kyCsLeave(&kyDeviceLock);
  return 1;
}

// Used by the scene functions (kyRenderScene.cpp).
void kyRenderDebugTextCellSize(float width, float height) {
  if (gRenderHooks.debugTextCellSize) gRenderHooks.debugTextCellSize(width, height);
}
