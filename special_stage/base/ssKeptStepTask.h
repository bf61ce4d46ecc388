// A step task that outlives its framework task: while a step is installed
// the bound task runs it each frame; once no step is left the task is ended
// and the object stays (a module singleton that loads and unloads through
// short-lived tasks, and is deleted by the release list's take-down).
#pragma once
#include "shell/gmStepTask.h"

namespace ss {

class CKeptStepTask : public gm::CStepTask, public aoTaskOwner {
 public:
  int Update(int) override {
    if (!CurrentStep()) {
      Unbind();
      return 0;
    }
    StepUpdate();
    return 0;
  }
  // Installs the step and binds a task to run it.
  template <class T>
  void Run(void (T::*step)(), const char* name) {
    SetStep(step);
    Bind(name, 0);
  }
  bool Running() const { return Task() != nullptr; }
};

}  // namespace ss
