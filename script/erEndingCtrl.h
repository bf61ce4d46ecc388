// The in-stage ending control, "ENDING_CTRL", as far as the stage's objects
// see it: a task whose work holds its step word and a second work word. The
// ending's own steps come with cut-scene scripting; until then nothing moves
// the step but the objects that are documented to (and tests).
#pragma once
#include <cstdint>

struct GM_GMK_HOOKS;
struct GS_TASK_HEAD;

struct GM_ENDING_CTRL {
  int32_t step;
  int32_t word2;
};

// Creates the task (and sets the stage status bit of the ending control);
// null when the pool is full. A second call while it runs keeps the first.
GS_TASK_HEAD* gmEndingCtrlCreate();
// The running control's work, null while the task does not exist.
GM_ENDING_CTRL* gmEndingCtrl();
// Ends the task when it runs.
void gmEndingCtrlEnd();

// The ending control's slots of the gimmicks' hooks: its step (-1 without
// it), the step's move from one value to the next, its second word.
void erGmkHooksFill(GM_GMK_HOOKS* hooks);
