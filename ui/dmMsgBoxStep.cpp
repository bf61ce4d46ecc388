#include "ui/dmMsgBoxStep.h"

#include "ui/dmProgram.h"

void dmMsgBoxStep::StateIdle() {
  gmNop();
}

int dmMsgBoxStep::Run(int) {
  if (state_ != State{}) (this->*state_)();
  return 0;
}

int dmMsgBoxStep::Update(int) {
  if (HasState()) {
    aoStateStep(this);
    if (HasState()) return 0;
  }
  // No state (before or after the run): the task's work is over.
  Unbind();
  return 0;
}
