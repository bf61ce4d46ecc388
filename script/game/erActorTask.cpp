/*
 * Ties an actor's wait step to one manager task through a back pointer in the task's work area,
 * which Main and Finish follow on each call.
 */
#include "script/game/erActorTask.h"

#include "framework/kyTask.h"

namespace er::script {

bool CActorTask::Start(void* actor, Step step, uint16_t priority) {
  actor_ = actor;
  step_ = step;
  // A running task keeps its old priority; only the actor and step change.
  if (task_) return true;
  task_ = kyTaskCreate(kyDefaultTaskManager, &CActorTask::Main, &CActorTask::Finish, priority, 0, 0, nullptr);
  if (task_) *static_cast<CActorTask**>(kyTaskWork(task_)) = this;
  return task_ != nullptr;
}

void CActorTask::End() {
  KY_TCB* t = task_;
  // Cleared before kyTaskEnd so that Main and Finish no longer match this task.
  task_ = nullptr;
  step_ = nullptr;
  if (t) kyTaskEnd(t);
}

int CActorTask::Main(KY_TCB* task) {
  CActorTask* self = *static_cast<CActorTask**>(kyTaskWork(task));
  if (self && self->task_ == task && self->step_) self->step_(self->actor_);
  return 0;
}

int CActorTask::Finish(KY_TCB* task) {
  CActorTask* self = *static_cast<CActorTask**>(kyTaskWork(task));
  if (self && self->task_ == task) {
    self->task_ = nullptr;
    self->step_ = nullptr;
  }
  return 0;
}

}  // namespace er::script
