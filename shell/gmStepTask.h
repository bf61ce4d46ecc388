// Step tasks: task objects that run one step per frame. A step is a member
// function of the object; a step moves on by installing its successor, which
// runs from the next frame (the running step finishes its own code first).
//
// The frame counter counts runs since the current step was installed; each
// run first copies it into the frames-before field, then counts it up
// (unless frozen at 0xFFFFFFFF), so a step sees FramesBefore() == 0 on its
// first run and does its one-time entry work then. Installing a step, even
// the running one again, restarts the counter at 0.
//
// With no step installed the next update deletes the object. Most step tasks
// are bound to one framework task: derive from gm::CStepTaskOwner, install
// the first step and Bind in the constructor.
#pragma once
#include <cstdint>
#include <type_traits>

#include "shell/aoStateTable.h"
#include "shell/aoTaskOwner.h"
#include "shell/gmTaskObject.h"

namespace gm {

class CStepTask : public CTaskObject {
 public:
  using Step = void (CStepTask::*)();

  // A derived class's step as the record type (only ever called on the
  // object that installed it).
  template <class T>
  static Step StepOf(void (T::*step)()) {
    static_assert(std::is_base_of_v<CStepTask, T>, "a step is a member of the task's own class");
    return static_cast<Step>(step);
  }

  // Calls the current step, when there is one. The index is not used.
  void Execute(int index) override;

  // Installs a step (null: none) and restarts the frame counter.
  void SetStep(Step step);
  template <class T>
  void SetStep(void (T::*step)()) { SetStep(StepOf(step)); }

  // The terminal step: no step, counter 0. Called from a step, the object is
  // deleted at the next update; installed as a step, at the update after the
  // one that runs it.
  void StepEnd();

  // One frame of the object (see above). Returns 0 after running a step;
  // 1 when there was none and the object deleted itself: the caller must not
  // touch it any more.
  int StepUpdate();

  Step CurrentStep() const { return step_; }
  uint32_t FramesBefore() const { return framesBefore_; }
  uint32_t FrameCounter() const { return frameCounter_; }
  // kAoFramesFrozen stops the count.
  void SetFrameCounter(uint32_t value) { frameCounter_ = value; }
  int32_t SubStep() const { return subStep_; }
  void SetSubStep(int32_t value) { subStep_ = value; }

 protected:
  CStepTask() = default;

 private:
  uint32_t framesBefore_ = 0;
  uint32_t frameCounter_ = 0;
  int32_t subStep_ = 0;
  Step step_ = nullptr;
};

// Stores the object's step and restarts its frame counter: the way a step
// changes to the next one.
template <class T>
void aoStateSet(T* object, void (T::*step)()) {
  object->SetStep(step);
}

// A step task bound to one framework task, whose update is the step task's.
// Destruction ends the task; the object is always deleted through its root.
class CStepTaskOwner : public CStepTask, public aoTaskOwner {
 public:
  int Update(int index) override;
};

}  // namespace gm
