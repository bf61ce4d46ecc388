// The polling tasks of the resource objects: an unnamed task of the default
// pool at priority 0 whose first work word points back at its object. The
// object keeps the task; the task's end function clears that field.
#pragma once
#include <cstdint>

#include "framework/kyTask.h"

// User word B the polling tasks carry (render textures use their own).
inline constexpr uint32_t kErPollUserB = 2;
inline constexpr uint32_t kErPollUserBRenderTex = 12;

// A polling task for object; null when the pool is full.
inline KY_TCB* erPollTaskStart(void* object, KY_TASK_MAIN main, KY_TASK_END end, uint32_t userB) {
  if (!kyDefaultTaskManager) return nullptr;
  KY_TCB* task = kyTaskCreate(kyDefaultTaskManager, main, end, 0, 0, userB, "");
  if (task) *static_cast<void**>(kyTaskWork(task)) = object;
  return task;
}

template <typename T>
T* erPollObject(KY_TCB* task) {
  return static_cast<T*>(*static_cast<void**>(kyTaskWork(task)));
}

// Ends the task without its end function (the object is going away or
// clears its own field) and nulls the field.
inline void erPollTaskStop(KY_TCB*& task) {
  if (!task) return;
  KY_TCB* t = task;
  task = nullptr;
  t->end = nullptr;
  kyTaskEnd(t);
}
