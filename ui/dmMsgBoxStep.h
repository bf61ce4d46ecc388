// The step object every piece of the message box is made of: a state that is
// a member function, a frame count (the count before this frame's increment
// is FramesBefore, 0 on a state's first frame), a sub-state word and the
// framework task that runs it (aoTaskOwner).
//
// Update counts the frame and runs the state; when no state is left (before
// or after the run) it ends its task. The message part overrides Update: its
// task lives as long as the part.
#pragma once
#include <cstdint>
#include <type_traits>

#include "shell/aoStateTable.h"
#include "shell/aoTaskOwner.h"

class dmMsgBoxStep : public aoSingleState, public aoTaskOwner {
 public:
  using State = void (dmMsgBoxStep::*)();

  template <class T>
  static State StateOf(void (T::*state)()) {
    static_assert(std::is_base_of_v<dmMsgBoxStep, T>, "a state is a member of the step object's class");
    return static_cast<State>(state);
  }

  // Stores the state and restarts the frame count at 0 (null: no state).
  void SetState(State state) {
    state_ = state;
    frameCounter = 0;
  }
  template <class T>
  void SetState(void (T::*state)()) { SetState(StateOf(state)); }
  void ClearState() { SetState(State{}); }

  bool HasState() const { return state_ != State{}; }
  template <class T>
  bool InState(void (T::*state)()) const { return state_ == StateOf(state); }
  State CurrentState() const { return state_; }

  uint32_t FramesBefore() const { return framesBefore; }
  uint32_t Frames() const { return frameCounter; }
  int32_t SubState() const { return subState_; }
  void SetSubState(int32_t value) { subState_ = value; }

  // The shared idle state: the kit's empty function gmNop (ui/dmProgram.h).
  // The message part idles in it and a message-only selection waits in it.
  void StateIdle();

  // Runs the current state (aoSingleState).
  int Run(int index) override;
  // The task's frame (see above). Never deletes the object: returns 0.
  int Update(int index) override;

 protected:
  dmMsgBoxStep() = default;

 private:
  int32_t subState_ = 0;
  State state_ = State{};
};
