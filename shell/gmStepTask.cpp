/*
 * Runs the installed step once per update and deletes the object when none remains.
 */
#include "shell/gmStepTask.h"

namespace gm {

void CStepTask::Execute(int) {
  if (step_) (this->*step_)();
}

void CStepTask::SetStep(Step step) {
  step_ = step;
  frameCounter_ = 0;
}

void CStepTask::StepEnd() { SetStep(Step{}); }

int CStepTask::StepUpdate() {
  if (!step_) {
    delete this;
    return 1;
  }
  // Counting comes before the step runs, so a successor installed inside it starts at 0.
  framesBefore_ = frameCounter_;
  if (frameCounter_ != kAoFramesFrozen) ++frameCounter_;
  Execute(0);
  return 0;
}

int CStepTaskOwner::Update(int) { return StepUpdate(); }

}  // namespace gm
