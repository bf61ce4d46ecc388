// The common base of the two online lockstep objects (the stage's and the
// special stage's): two state slots, each with a state (a member function,
// null for none) and a frame counter; the two framework tasks that run them;
// and the net query the result screens and the game manager ask.
//
// The sync layer lives above this folder: Restart reaches it through the
// special stage's hooks (SS_HOOKS::syncRestartChannel).
#pragma once
#include <cstdint>

#include "game/manager/screens/gmResultServices.h"
#include "shell/aoStateTable.h"
#include "shell/aoTaskOwner.h"

class aoNetLockstep : public aoStateTable, public aoTaskOwnerSet, public gm::CResultNetQuery {
 public:
  using State = void (aoNetLockstep::*)();

  // A derived class's state as the record type (only ever called on the
  // object that installed it).
  template <class T>
  static State StateOf(void (T::*state)()) {
    return static_cast<State>(state);
  }

  aoNetLockstep();
  ~aoNetLockstep() override;

  // Installs a state in slot 0 or 1 (null: none) and restarts its frame
  // counter; the state starts from the slot's next run.
  void SetState(int slot, State state);
  template <class T>
  void SetState(int slot, void (T::*state)()) {
    SetState(slot, StateOf(state));
  }
  // Clears the state of the slot running on the calling thread.
  void EndState();
  // Clears both slots and opens a message channel of 32 bytes with a side
  // capacity of 32 (the lost session's resting place).
  void Restart();
  State StateAt(int slot) const { return slot == 0 || slot == 1 ? states_[slot] : nullptr; }
  // Runs the slot's state once (frame counted), when it has one.
  void RunSlot(int slot) { aoStateTable::Run(slot); }

  // The idle state: it only watches for a lost session (then Restart).
  void PhaseIdle();

  // A step barrier over two sub-states of the running state: in sub-state
  // `at` it takes the next step and moves on to at + 1; in any other it is
  // true once the peers have reached that step.
  bool StepThenMeet(int32_t at);

 protected:
  int OnRun(int n) override;
  // The task update shared by the lockstep objects that keep this order:
  // task 0 pumps the session in, runs the before slot, then asks whether the
  // session is lost; task 1 asks, runs the after slot, then pumps out.
  int TaskUpdate(int task, int beforeSlot);
  virtual void PumpIn() {}
  virtual void PumpOut() {}

 private:
  State states_[2] = {};
};
