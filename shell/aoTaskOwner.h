// Task owners: the way class-based objects get a framework task.
//
// aoTaskOwner binds an object to one task of kyDefaultTaskManager: each pass
// the task calls the object's Update(0). aoTaskOwnerSet binds an object to
// several tasks, one per slot; its slots remember which thread is inside
// which slot, so CurrentTask answers for the calling thread and a slot run
// from inside another slot's run on the same thread is handled (Run).
//
// A binding ends by Unbind, by destruction, or by the task being ended from
// outside (kyTaskEnd runs the end function, which unbinds); OnUnbind runs
// exactly once per binding in every case. The task's work area holds the
// owner pointer, and whichever side ends first clears it, so the other side
// never reaches a dead object or a retired task.
#pragma once
#include <atomic>
#include <cstdint>

#include "framework/kyTask.h"

class aoTaskOwner {
 public:
  aoTaskOwner() = default;
  // Unbinds; OnUnbind then reaches only this base's (empty) version, so a
  // class that needs its own OnUnbind at destruction calls Unbind itself.
  virtual ~aoTaskOwner();

  aoTaskOwner(const aoTaskOwner&) = delete;
  aoTaskOwner& operator=(const aoTaskOwner&) = delete;

  // Called by the bound task once per pass with 0. May delete the object; a
  // non-zero result says it did.
  virtual int Update(int index) = 0;
  // Called after every binding ends, with 0.
  virtual void OnUnbind(int index);

  // Unbinds the current task first (its OnUnbind(0) runs before the new task
  // exists), then binds a new task named `name` at `priority`. false when the
  // pool is full: the object is then unbound, and bound once a block is free
  // (kyTaskAskAgain), unless Unbind or destruction comes first.
  bool Bind(const char* name, uint16_t priority);
  // When bound: ends the task (unless it is already ending), forgets it and
  // calls OnUnbind(0). Nothing but forgetting a waiting bind when unbound.
  void Unbind();

  KY_TCB* Task() const { return task_; }

 private:
  static int TaskMain(KY_TCB* task);
  static int TaskEnd(KY_TCB* task);
  static void BindAgain(void* owner, int32_t);

  KY_TCB* task_ = nullptr;
  // The bind that found the pool full, made again once there is room.
  char askName_[kKyTaskNameMax + 1] = {};
  uint16_t askPriority_ = 0;
};

class aoTaskOwnerSet {
 public:
  aoTaskOwnerSet() = default;
  // Unbinds every slot (base OnUnbind only, see aoTaskOwner) and frees them.
  virtual ~aoTaskOwnerSet();

  aoTaskOwnerSet(const aoTaskOwnerSet&) = delete;
  aoTaskOwnerSet& operator=(const aoTaskOwnerSet&) = delete;

  // Called through Run by slot's task once per pass. A non-zero result means
  // the object no longer exists and must not be touched.
  virtual int Update(int slot) = 0;
  // Called after a slot's binding ends.
  virtual void OnUnbind(int slot);

  // Unbinds every slot that has a task, then replaces the slots by n empty
  // ones (none for n <= 0).
  void Resize(int n);
  // Unbind(slot), then a new task for the slot. false for a slot outside the
  // table or a full pool; as with aoTaskOwner::Bind, a slot that found the
  // pool full is bound once a block is free.
  bool Bind(int slot, const char* name, uint16_t priority);
  // Like aoTaskOwner::Unbind, then OnUnbind(slot). Nothing but forgetting a
  // waiting bind for an empty slot; nothing for one outside the table.
  void Unbind(int slot);
  // The task of the slot that runs on the calling thread, null when none.
  KY_TCB* CurrentTask() const;
  // Runs Update(slot) with the slot marked as running on the calling thread.
  // A run nested in another slot's run on the same thread takes that slot's
  // mark away for its duration; a slot already running on another thread
  // runs without bookkeeping. Returns 1 when Update returned non-zero (the
  // object is gone), else 0; 0 without a call for a slot outside the table.
  int Run(int slot);

  int SlotCount() const { return count_; }
  KY_TCB* Task(int slot) const;

 private:
  struct Slot {
    KY_TCB* task = nullptr;
    std::atomic<uint32_t> threadId{0};
    std::atomic<int32_t> running{0};
    char askName[kKyTaskNameMax + 1] = {};
    uint16_t askPriority = 0;
  };

  static int TaskMain(KY_TCB* task);
  static int TaskEnd(KY_TCB* task);
  static void BindAgain(void* owner, int32_t slot);
  int RunningSlotOnThisThread() const;
  void FreeSlots();

  int32_t count_ = 0;
  Slot* slots_ = nullptr;
};
