// The one-thread frame the ui tests build their fixtures from, in layers:
// the heap with the default task pool, the draw lists (matrix stacks, draw
// memory, the render module), and the steps of a frame: the game thread's
// task pass and list swap, then the render thread's pass over that list.
// Set-up steps assert; call them under ASSERT_NO_FATAL_FAILURE.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "framework/kyDraw.h"
#include "framework/kyHeap_local.h"
#include "framework/kyMalloc.h"
#include "framework/kyMatrixStack.h"
#include "framework/kyRender.h"
#include "framework/kyRenderRequest.h"
#include "framework/kyRenderState.h"
#include "framework/kyTask.h"
#include "platform/plRegion.h"

namespace uitest {

// The data region, a heap of heapBytes and the default task pool of `tasks`
// tasks.
inline void heapAndTasksStart(uint32_t heapBytes, uint32_t tasks) {
  ASSERT_TRUE(plRegionInit());
  ASSERT_EQ(kyHeapInit(heapBytes), 1);
  ASSERT_NE(kyTaskManagerCreate(tasks, 64), nullptr);
}
// Ends the pool; nothing the test made may be left on the heap.
inline void heapAndTasksStop() {
  kyTaskManagerDestroy(kyDefaultTaskManager);
  EXPECT_EQ(kyHeapBlocksInUse(), 0);
  kyHeapTerm();
}

// Matrix stacks, the double-buffered draw lists and the render module.
inline void drawListsStart() {
  ASSERT_EQ(kyMatrixStacksInit(), 1);
  ASSERT_EQ(kyDrawMemInit(0x20000, 0x100000, 0x100000), 1);
  ASSERT_EQ(kyRenderInit(0), 1);
}
inline void drawListsStop() {
  kyRenderTerm();
  kyDrawMemTerm();
  kyMatrixStacksTerm();
}

// The game thread's half of a frame: the task pass, then the list is closed.
inline void gameFrame() {
  kyTaskManagerRun(kyDefaultTaskManager);
  kyDrawListSwap();
}
// The render thread starts a pass: frame counters and render state reset.
inline void renderPassReset() {
  kyRenderFrameReset();
  kyRenderStateNewPass();
  kyRenderStateReset();
}
// The pass's first-key commands and its DRAW tasks.
inline void renderPassDraw() {
  kyDrawExecute(kKyDrawKeyFirst, 0, 0);
  kyDrawTasksRun();
}
// A whole render pass over the list closed last: the draws, then the render
// requests queued so far.
inline void renderPassWithRequests() {
  kyDrawListAcquire();
  renderPassReset();
  renderPassDraw();
  kyRenderRequestsRun();
}

// A live task of the default pool by name; task names keep their first 15
// characters.
inline KY_TCB* findTask(const char* name) {
  const std::string want = std::string(name).substr(0, kKyTaskNameMax);
  for (KY_TCB* t = kyDefaultTaskManager->head.next; t && t != &kyDefaultTaskManager->tail; t = t->next) {
    if (t->main != kyTaskEndedMain() && std::string(t->name) == want) return t;
  }
  return nullptr;
}

// The live tasks of the default pool with this name.
inline int countTasks(const char* name) {
  const std::string want = std::string(name).substr(0, kKyTaskNameMax);
  int n = 0;
  for (KY_TCB* t = kyDefaultTaskManager->head.next; t && t != &kyDefaultTaskManager->tail; t = t->next) {
    if (t->main != kyTaskEndedMain() && std::string(t->name) == want) ++n;
  }
  return n;
}

// Takes every free block of the default task pool with tasks that do
// nothing, so that the code under test finds the pool full; release() or the
// end of the scope ends them (their blocks come back at the next pass).
class TaskPoolFill {
 public:
  TaskPoolFill() {
    while (KY_TCB* t = kyTaskCreate(kyDefaultTaskManager, idle, nullptr, 1, 0, 0, "FILL")) taken_.push_back(t);
  }
  ~TaskPoolFill() { release(); }
  TaskPoolFill(const TaskPoolFill&) = delete;
  TaskPoolFill& operator=(const TaskPoolFill&) = delete;
  void release() { giveBack(taken_.size()); }
  // Ends the last n of them: n blocks come free at the next pass.
  void giveBack(size_t n) {
    for (; n > 0 && !taken_.empty(); --n) {
      kyTaskEnd(taken_.back());
      taken_.pop_back();
    }
  }
  size_t taken() const { return taken_.size(); }
  // Takes free blocks until n are left (blocks given back count once a
  // pass has run).
  void leaveFree(size_t n) {
    const KY_TASK_MANAGER* m = kyDefaultTaskManager;
    while (m->count - uint32_t(m->inUse) > n) {
      KY_TCB* t = kyTaskCreate(kyDefaultTaskManager, idle, nullptr, 1, 0, 0, "FILL");
      if (!t) break;
      taken_.push_back(t);
    }
  }

 private:
  static int idle(KY_TCB*) { return 0; }
  std::vector<KY_TCB*> taken_;
};

// A test of task-driven objects alone: a small heap and task pool, one task
// pass at a time.
class TaskPoolTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(heapAndTasksStart(1u << 20, 16)); }
  void TearDown() override { heapAndTasksStop(); }
  static void pass() { kyTaskManagerRun(kyDefaultTaskManager); }
};

}  // namespace uitest
