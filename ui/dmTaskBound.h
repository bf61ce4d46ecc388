// Task-bound objects: an object that owns at most one unnamed task of the
// default pool, which calls its Update every pass. Unlike a program (see
// ui/dmProgram.h) the object lives wherever its owner put it, and it can be
// moved to a new task of another priority at any time (dmProgramRebind).
//
// The binding is shell/aoTaskOwner's; what this adds is the OnUnbind flag:
// 0 when the object itself ends or replaces its task (unbind, rebind,
// destruction), 1 when the task was ended from outside. Rebinding ends the
// old task without its end function, calls OnUnbind(0) once, and only then
// creates the new task.
#pragma once
#include <cstdint>

#include "framework/kyTask.h"
#include "shell/aoTaskOwner.h"
#include "ui/dmPart.h"
#include "ui/dmProgram.h"

namespace gm {
class CTaskBound;
}
KY_TCB* dmProgramRebind(gm::CTaskBound* object, uint16_t priority);
void dmProgramUnbind(gm::CTaskBound* object);

namespace gm {

class CTaskBound : public virtual CBase {
 public:
  // Called by the bound task every pass with that task.
  virtual void Update(KY_TCB* task) = 0;
  // The bound task, null when unbound.
  KY_TCB* Task() const { return binder_.Task(); }
  // When bound: ends the task without its end function and calls OnUnbind(0)
  // (this class's empty one: the derived part is gone by then).
  ~CTaskBound() override;
  // After a binding ended: 0 ended by the object, 1 by someone else.
  virtual void OnUnbind(int fromOutside);

 protected:
  CTaskBound();

 private:
  friend KY_TCB* ::dmProgramRebind(CTaskBound* object, uint16_t priority);
  friend void ::dmProgramUnbind(CTaskBound* object);

  class Binder final : public aoTaskOwner {
   public:
    explicit Binder(CTaskBound* owner) : owner_(owner) {}
    int Update(int index) override;
    void OnUnbind(int index) override;

   private:
    CTaskBound* owner_;
  };

  // Unbinds with OnUnbind(0).
  void UnbindSelf();

  Binder binder_;
  bool unbinding_ = false;  // true while the object ends its own task
};

}  // namespace gm

// When bound: ends the task without its end function, OnUnbind(0), task
// null. Then binds a new task (default pool, the priority, user words 0 and
// 2, empty name). Returns it; null when the pool is full (then unbound).
KY_TCB* dmProgramRebind(gm::CTaskBound* object, uint16_t priority);
// The first half of dmProgramRebind: nothing when unbound.
void dmProgramUnbind(gm::CTaskBound* object);

// A bound step object: a task-bound object whose Update dispatches its state
// record. T is the derived class; the state runs on the object itself unless
// the owner points state.object elsewhere.
template <class T>
class dmStepObject : public gm::CTaskBound {
 public:
  void Update(KY_TCB*) override {
    // Taken here, not in the constructor: T is fully built only now.
    if (!state.object) state.object = static_cast<T*>(this);
    dmStateDispatch(&state);
  }

  DM_STATE<T> state;

 protected:
  dmStepObject() = default;
};
