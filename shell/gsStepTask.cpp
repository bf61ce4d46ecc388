#include "shell/gsStepTask.h"

namespace {
int gsStepTaskMain(KY_TCB* task);
}  // namespace

KY_TCB* gsStepTaskCreate(const char* name, uint16_t priority, GS_STEP_FN first, KY_TASK_END end) {
  KY_TCB* task = kyTaskCreate(kyDefaultTaskManager, gsStepTaskMain, end, priority, 0, 0, name);
  if (!task) return nullptr;
  GS_STEP_RECORD* rec = gsStepRecord(task);
  rec->frame = 0;
  rec->word = 0;
  rec->step = first;
  return task;
}

namespace {
// Main function of every step task: ends the task when the step is null;
// otherwise runs the step, then the frame counter restarts at 0 when the
// step changed and counts up (stopping at 0xFFFFFFFF) when it did not.
int gsStepTaskMain(KY_TCB* task) {
  GS_STEP_RECORD* rec = gsStepRecord(task);
  GS_STEP_FN step = rec->step;
  if (!step) {
    kyTaskEnd(task);
    return 0;
  }
  step(rec);
  if (rec->step != step) {
    rec->frame = 0;
  } else if (rec->frame != 0xFFFFFFFFu) {
    ++rec->frame;
  }
  return 0;
}
}  // namespace
