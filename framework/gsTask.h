// Pausable game tasks: framework tasks whose work area begins with a
// GS_TASK_HEAD and whose main callback runs only while the current pause
// level is below the task's own level.
//
// The system task "GS_TASKMT_SYS" (priority 0, created first) copies the
// requested level into the current one at the start of every frame, so a
// pause requested anywhere in a frame applies from the next frame on.
#pragma once
#include <cstdint>

#include "framework/kyTask.h"

struct GS_TASK_HEAD;
using GS_TASK_FUNC = void (*)(GS_TASK_HEAD* head);

struct GS_TASK_HEAD {
  KY_TCB* task;
  GS_TASK_FUNC main;     // called while pauseLevel > gsPauseLevel
  GS_TASK_FUNC destroy;  // called once when the task ends; may be null
  uint16_t pauseLevel;   // 0xFFFF: never paused in practice
  void* extra;           // zeroed extra work from the heap's high end; null when none
};

// Option bit 0: the task is never paused (pause level 0xFFFF).
constexpr int kGsTaskNoPause = 1;
// The pause level while the pause menu is open.
constexpr int32_t kGsPauseMenuLevel = 3;

// The current level (-1: nothing paused); written only by "GS_TASKMT_SYS".
extern int32_t gsPauseLevel;
// The level game code asks for: 3 while the pause menu is open, -1 otherwise.
extern int32_t gsPauseLevelRequest;

// A pausable task in kyDefaultTaskManager, its user word A the group bit
// 1 << group (groups 15 and up become 14 unless options is negative), user
// word B 2. Returns null when the pool is full or the extra block cannot be
// had (nothing is left behind then).
GS_TASK_HEAD* gsTaskCreate(const char* name, int group, GS_TASK_FUNC main, GS_TASK_FUNC destroy, int options,
                           uint16_t pauseLevel, uint16_t priority, uint32_t extraSize);
// The head at the start of a pausable task's work area.
inline GS_TASK_HEAD* gsTaskHead(KY_TCB* task) {
  return static_cast<GS_TASK_HEAD*>(kyTaskWork(task));
}

// Main and end function of every pausable task.
int gsTaskRunMain(KY_TCB* task);
int gsTaskRunDestroy(KY_TCB* task);

// Creates "GS_TASKMT_SYS" unless it exists; both levels become -1. Returns its head.
GS_TASK_HEAD* gsTaskSysCreate();
