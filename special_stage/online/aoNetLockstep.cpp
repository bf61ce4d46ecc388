/*
 * Runs up to two member-function states, one per slot, around the session's pumping. A derived
 * object's task update goes through TaskUpdate to RunSlot, and OnRun then calls the installed
 * state, which may replace or end itself.
 */
#include "special_stage/online/aoNetLockstep.h"

#include "special_stage/online/ssHooks.h"

aoNetLockstep::aoNetLockstep() : aoStateTable(2) { aoTaskOwnerSet::Resize(2); }

aoNetLockstep::~aoNetLockstep() = default;

void aoNetLockstep::SetState(int slot, State state) {
  if (slot != 0 && slot != 1) return;
  states_[slot] = state;
  SetFrameCounter(slot, 0);
}

void aoNetLockstep::EndState() {
  const int slot = aoStateTable::RunningSlotOnThisThread();
  if (slot >= 0) SetState(slot, nullptr);
}

void aoNetLockstep::Restart() {
  SetState(0, nullptr);
  SetState(1, nullptr);
  if (ssHooks().syncRestartChannel) ssHooks().syncRestartChannel();
}

void aoNetLockstep::PhaseIdle() {
  if (SessionLost()) Restart();
}

bool aoNetLockstep::StepThenMeet(int32_t at) {
  // With at = 3, the first run takes the step and leaves sub-state 4; later runs only poll, and
  // the caller moves on after true.
  if (SubState() != at) return PeersAtStep();
  NextStep();
  SetSubState(at + 1);
  return false;
}

int aoNetLockstep::OnRun(int n) {
  if ((n == 0 || n == 1) && states_[n]) (this->*states_[n])();
  return 0;
}

int aoNetLockstep::TaskUpdate(int task, int beforeSlot) {
  // Only the lowest bit counts: a before slot of 0 makes 1 the after slot.
  const int afterSlot = 1 - (beforeSlot & 1);
  if (task == 0) {
    PumpIn();
    RunSlot(1 - afterSlot);
    SessionLost();
  } else {
    SessionLost();
    RunSlot(afterSlot);
    PumpOut();
  }
  return 0;
}
