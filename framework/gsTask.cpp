/*
 * Puts a head at the start of each task's work area, holding the owner's callbacks and a pause
 * level. The task manager calls two shared functions, which find that head again and forward to
 * the owner. One system task copies the requested level into the current one, against which each
 * main call is tested.
 */
#include "framework/gsTask.h"

#include "framework/kyDebug.h"
#include "framework/kyDebugRepeat.h"
#include "framework/kyMalloc.h"

namespace {
void gsTaskSysMain(GS_TASK_HEAD* head);
void gsTaskSysDestroy(GS_TASK_HEAD* head);
}  // namespace

int32_t gsPauseLevel = -1;
int32_t gsPauseLevelRequest = -1;

namespace {

constexpr uint32_t kUserWordB = 2;
constexpr int kTopGroup = 15;  // bit 0x8000: only for callers passing negative options

GS_TASK_HEAD* sysHead = nullptr;

static_assert(sizeof(GS_TASK_HEAD) <= 64, "the head must fit the default manager's work area");

GS_TASK_HEAD* create(const char* name, uint32_t userA, GS_TASK_FUNC main, GS_TASK_FUNC destroy,
                     uint16_t pauseLevel, uint16_t priority, uint32_t extraSize) {
  if (!kyDefaultTaskManager) {
    kyDebugPrintf("gsTaskCreate: no task manager for \"%s\"\n", name ? name : "");
    return nullptr;
  }
  KY_TCB* task = kyTaskCreate(kyDefaultTaskManager, gsTaskRunMain, gsTaskRunDestroy, priority, userA, kUserWordB,
                              name);
  if (!task) return nullptr;
  GS_TASK_HEAD* head = gsTaskHead(task);
  head->task = task;
  head->main = main;
  head->destroy = nullptr;  // until the head is complete: ending it now must not reach the owner
  head->pauseLevel = pauseLevel;
  head->extra = nullptr;
  if (extraSize) {
    // The high end: these blocks live as long as their task, apart from the rest.
    void* extra = kyHeapAlloc(extraSize, 1);
    if (!extra) {
      // An owner that asks again each frame meets this each frame: one line, then a count.
      kyDebugRepeat(nullptr, "gsTaskCreate: no heap block of %u bytes for \"%s\"\n", extraSize, name ? name : "");
      // The head has neither destroy nor extra yet, so gsTaskRunDestroy would call no owner code
      // and free nothing.
      kyTaskEnd(task);
      return nullptr;
    }
    kyMemZero(extra, extraSize);
    head->extra = extra;
  }
  head->destroy = destroy;
  return head;
}

}  // namespace

GS_TASK_HEAD* gsTaskCreate(const char* name, int group, GS_TASK_FUNC main, GS_TASK_FUNC destroy, int options,
                           uint16_t pauseLevel, uint16_t priority, uint32_t extraSize) {
  // With options 0, group 15 becomes 14; with -1 it stays 15, and bit 0 of -1 also selects 0xFFFF
  // below.
  if (options >= 0 && group >= kTopGroup) group = kTopGroup - 1;
  if (options & kGsTaskNoPause) pauseLevel = 0xFFFF;
  return create(name, 1u << group, main, destroy, pauseLevel, priority, extraSize);
}

int gsTaskRunMain(KY_TCB* task) {
  GS_TASK_HEAD* head = gsTaskHead(task);
  // At level 3 a task with pauseLevel 3 stands still and one with 4 runs; at -1 even pauseLevel 0
  // runs.
  if (static_cast<int32_t>(head->pauseLevel) > gsPauseLevel && head->main) head->main(head);
  return 0;
}

int gsTaskRunDestroy(KY_TCB* task) {
  GS_TASK_HEAD* head = gsTaskHead(task);
  if (head->destroy) head->destroy(head);
  // Freed after the owner's destroy, which may still use the block.
  if (head->extra) {
    kyHeapFree(head->extra);
    head->extra = nullptr;
  }
  return 0;
}

GS_TASK_HEAD* gsTaskSysCreate() {
  // A repeated call leaves both levels alone, so it cannot undo a pause.
  if (sysHead) return sysHead;
  GS_TASK_HEAD* head = create("GS_TASKMT_SYS", 1u << kTopGroup, gsTaskSysMain, gsTaskSysDestroy, 0xFFFF, 0, 0);
  if (!head) return nullptr;
  sysHead = head;
  gsPauseLevel = -1;
  gsPauseLevelRequest = -1;
  return head;
}

namespace {
void gsTaskSysMain(GS_TASK_HEAD*) {
  gsPauseLevel = gsPauseLevelRequest;
}

void gsTaskSysDestroy(GS_TASK_HEAD*) {
  sysHead = nullptr;
  // At 0, unlike -1, tasks with pauseLevel 0 stop while those from 1 up still run.
  gsPauseLevel = 0;
  gsPauseLevelRequest = 0;
}
}  // namespace
