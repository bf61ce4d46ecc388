// Step tasks: a framework task whose work begins with a step record. Each
// frame the current step function runs once; a step moves on by storing its
// successor in the record, and the frame counter tells a step how many
// frames it has run. A null step ends the task at its next run.
//
// This is the least the system initialisation task needs; the game's own
// class-based step tasks come later and keep the same rules.
#pragma once
#include <cstdint>

#include "framework/kyTask.h"

struct GS_STEP_RECORD;
using GS_STEP_FN = void (*)(GS_STEP_RECORD* record);

struct GS_STEP_RECORD {
  uint32_t frame;   // frames spent in the current step (0 on its first)
  uint32_t word;    // free for the steps
  GS_STEP_FN step;  // null: finished
};

// The step record at the start of a step task's work area.
inline GS_STEP_RECORD* gsStepRecord(KY_TCB* task) {
  return static_cast<GS_STEP_RECORD*>(kyTaskWork(task));
}

// Creates a step task in kyDefaultTaskManager with its record {0, 0, first}.
// Null when the pool is full.
KY_TCB* gsStepTaskCreate(const char* name, uint16_t priority, GS_STEP_FN first, KY_TASK_END end);
