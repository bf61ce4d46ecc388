// Stand-ins for the render layer's scratch buffer, sorted list, DRAW tasks,
// scenes and copy shaders while they are being written beside this code.
// Every definition is weak: the real ones replace them at link time, and
// this file goes away once they are in.
#include <algorithm>
#include <cstring>

#include "framework/kyDevice.h"
#include "framework/kyRender.h"
#include "framework/kyRenderImmediate.h"

// Backs a frame's drawing with fixed static storage: a bump-allocated scratch buffer and an array
// of command pointers that a flush sorts and hands to executors. Frame reset empties both, so
// scratch pointers are good only until then. Scene begin and target switching call each other, and
// the scene-open flag keeps begin and end paired on the device.
#define KY_PENDING __attribute__((weak))

namespace {
alignas(16) uint8_t gScratch[1 << 18];
uint32_t gScratchUsed = 0;
KY_DRAW_SORTED_ENTRY gSorted[kKyDrawSortedMax];
uint32_t gSortedCount = 0;
KY_TASK_MANAGER* gDrawTasks = nullptr;
int gSceneOpen = 0;
KY_COLOR_BYTES gClear = {0, 0, 0, 255};
KY_DRAW_EXECUTOR gSortedHandler = nullptr;
}  // namespace

// Sizes round up to 16, so n = 20 takes 32 bytes and every block keeps the buffer's alignment.
// Returns null when the rest is too small.
KY_PENDING void* kyRenderScratchAlloc(uint32_t n) {
  const uint32_t size = (n + 15u) & ~15u;
  if (size > sizeof gScratch - gScratchUsed) return nullptr;
  void* p = gScratch + gScratchUsed;
  gScratchUsed += size;
  return p;
}
KY_PENDING uint32_t kyRenderScratchUsed() { return gScratchUsed; }
KY_PENDING void kyRenderFrameReset() {
  gScratchUsed = 0;
  gSortedCount = 0;
}
// Keeps only the pointer, so the command must outlive the flush. A full list drops it and returns
// 0.
KY_PENDING int kyDrawSortedAdd(const KY_DRAW_CMD* cmd, int32_t priority, int32_t subPriority) {
  if (gSortedCount >= kKyDrawSortedMax) return 0;
  gSorted[gSortedCount++] = {priority, subPriority, cmd};
  return 1;
}
KY_PENDING uint32_t kyDrawSortedCount() { return gSortedCount; }
KY_PENDING void kyDrawSortedFlush() {
  const uint32_t n = gSortedCount;
  gSortedCount = 0;
  // Higher priority first, then higher subPriority: (5,1), (7,0), (5,3) run as (7,0), (5,3),
  // (5,1). Stability keeps full ties in the order added.
  std::stable_sort(gSorted, gSorted + n, [](const KY_DRAW_SORTED_ENTRY& x, const KY_DRAW_SORTED_ENTRY& y) {
    return x.priority != y.priority ? x.priority > y.priority : x.subPriority > y.subPriority;
  });
  kyRenderStatePush();
  for (uint32_t i = 0; i < n; ++i) {
    const KY_DRAW_CMD* c = gSorted[i].cmd;
    if (c->handler < 0) {
      // Negative handlers index the executor table: -6 looks up entry 33. An empty entry skips the
      // command.
      if (KY_DRAW_EXECUTOR fn = kyDrawExecutorGet(27 - c->handler)) fn(c, 0, 0);
    } else if (gSortedHandler) {
      gSortedHandler(c, 0, 0);
    }
  }
  kyRenderStatePop();
}
KY_PENDING void kyDrawSortedHandlerSet(KY_DRAW_EXECUTOR fn) { gSortedHandler = fn; }
KY_PENDING KY_TASK_MANAGER* kyDrawTaskManager() {
  if (!gDrawTasks) gDrawTasks = kyTaskManagerCreate(kKyDrawTaskCount, kKyDrawTaskWorkSize);
  return gDrawTasks;
}
KY_PENDING KY_TCB* kyDrawTaskStart(const KY_DRAW_TASK_BLOCK* block) {
  KY_TCB* t = kyTaskCreate(kyDrawTaskManager(), block->main, nullptr, static_cast<uint16_t>(block->priority), 0, 0,
                           "DRAW");
  if (t) {
    kyDrawTaskUser(t)[0] = block->user[0];
    kyDrawTaskUser(t)[1] = block->user[1];
  }
  return t;
}
KY_PENDING void kyDrawTasksRun() {
  kyTaskManagerStep(kyDrawTaskManager());
  kyTaskManagerReset(kyDrawTaskManager());
}
KY_PENDING int kyRenderBeginScene(KY_RENDER_TARGET* target, uint32_t clearFlags, const KY_COLOR_BYTES* color,
                                  float depth, uint32_t stencil) {
  // With a new target this call re-enters kyRenderBeginScene, which clears and opens the scene;
  // the check below then returns without a second clear. The nested call finds the target already
  // current, which ends the recursion.
  kyRenderSetTarget(target, clearFlags, color, depth, stencil);
  if (gSceneOpen) return 1;
  PlDevice* d = kyDevice();
  if (!d) return 0;
  if (clearFlags) plDeviceClear(d, 0, nullptr, clearFlags, kyRenderPackColor(color ? *color : gClear), depth, stencil);
  if (!plSucceeded(plDeviceBeginScene(d))) return 0;
  gSceneOpen = 1;
  return 1;
}
KY_PENDING void kyRenderEndScene() {
  if (gSceneOpen && kyDevice()) plDeviceEndScene(kyDevice());
  // Reset even without a device, so a later begin can open a scene again.
  gSceneOpen = 0;
}
KY_PENDING int kyRenderSceneOpen() { return gSceneOpen; }
KY_PENDING void kyRenderClearColorSet(const KY_COLOR_BYTES& c) { gClear = c; }
KY_PENDING KY_COLOR_BYTES kyRenderClearColor() { return gClear; }
KY_PENDING int kyBlitShadersCreate() { return 0; }
KY_PENDING int kyBlitShadersSet() { return 0; }
