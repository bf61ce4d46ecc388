/*
 * Ties C++ objects to framework tasks, either one task per object or one per slot of a table. Each
 * pass the task manager calls TaskMain, which reads the owner from the task's work area and calls
 * its Update, for a set by way of Run. An ending can start at the object (Unbind) or at the task
 * (TaskEnd); the side that starts it clears the work area's owner, which tells the other side not
 * to start it again. A bind that finds no task free is queued and comes back through BindAgain.
 */
#include "shell/aoTaskOwner.h"

#include <cstring>
#include <new>

#include "framework/kyMalloc.h"
#include "platform/plThread.h"

namespace {

// The start of a bound task's work area.
struct OwnerWork {
  aoTaskOwner* owner;
};

struct OwnerSetWork {
  int32_t slot;
  aoTaskOwnerSet* owner;
};

// Keeps a bind's name for asking again (task names keep 15 characters); a
// bind asked again already passes the kept name.
void askNameKeep(char (&to)[kKyTaskNameMax + 1], const char* name) {
  if (name == to) return;
  // A null name is kept as an empty one, and a longer one is cut to kKyTaskNameMax characters,
  // leaving room for the terminator.
  const size_t n = name ? strnlen(name, kKyTaskNameMax) : 0;
  if (n) std::memcpy(to, name, n);
  to[n] = 0;
}

OwnerWork* ownerWork(KY_TCB* task) { return static_cast<OwnerWork*>(kyTaskWork(task)); }
OwnerSetWork* ownerSetWork(KY_TCB* task) { return static_cast<OwnerSetWork*>(kyTaskWork(task)); }

}  // namespace

// --- aoTaskOwner ---------------------------------------------------------

aoTaskOwner::~aoTaskOwner() { Unbind(); }

void aoTaskOwner::OnUnbind(int) {}

int aoTaskOwner::TaskMain(KY_TCB* task) {
  if (aoTaskOwner* owner = ownerWork(task)->owner) owner->Update(0);
  return 0;
}

int aoTaskOwner::TaskEnd(KY_TCB* task) {
  OwnerWork* work = ownerWork(task);
  if (aoTaskOwner* owner = work->owner) {
    // Cleared first: Unbind then sees the task as already ending.
    work->owner = nullptr;
    // With the owner already null, Unbind skips kyTaskEnd and only forgets the task and calls
    // OnUnbind.
    owner->Unbind();
  }
  return 0;
}

void aoTaskOwner::BindAgain(void* owner, int32_t) {
  auto* self = static_cast<aoTaskOwner*>(owner);
  self->Bind(self->askName_, self->askPriority_);
}

bool aoTaskOwner::Bind(const char* name, uint16_t priority) {
  Unbind();
  KY_TCB* task = kyTaskCreate(kyDefaultTaskManager, TaskMain, TaskEnd, priority, 0, 0, name);
  if (!task) {
    // An object whose task never came would wait for ever, and so would
    // whatever waits on it.
    askNameKeep(askName_, name);
    askPriority_ = priority;
    // The request is keyed by BindAgain, this object and index 0; Unbind must pass the same three
    // to withdraw it.
    kyTaskAskAgain(kyDefaultTaskManager, BindAgain, this, 0, askName_);
    return false;
  }
  ownerWork(task)->owner = this;
  task_ = task;
  return true;
}

void aoTaskOwner::Unbind() {
  // Comes before the test for a task, because a waiting bind exists just when there is none, and
  // left queued it could call into a destroyed object.
  kyTaskAskAgainCancel(kyDefaultTaskManager, BindAgain, this, 0);
  KY_TCB* task = task_;
  if (!task) return;
  OwnerWork* work = ownerWork(task);
  if (work->owner) {
    // Cleared before kyTaskEnd, so that TaskEnd finds no owner and does not enter Unbind a second
    // time.
    work->owner = nullptr;
    kyTaskEnd(task);
  }
  task_ = nullptr;
  // Called last, when task_ is already null, so an override sees an unbound object and may bind it
  // again.
  OnUnbind(0);
}

// --- aoTaskOwnerSet ------------------------------------------------------

aoTaskOwnerSet::~aoTaskOwnerSet() {
  for (int i = 0; i < count_; ++i) Unbind(i);
  FreeSlots();
}

void aoTaskOwnerSet::OnUnbind(int) {}

void aoTaskOwnerSet::FreeSlots() {
  kyDelete(slots_);
  slots_ = nullptr;
  count_ = 0;
}

void aoTaskOwnerSet::Resize(int n) {
  for (int i = 0; i < count_; ++i) {
    if (slots_[i].task) {
      Unbind(i);
    } else {
      // A waiting bind carries a slot index that BindAgain uses on slots_, so it is withdrawn
      // before the table is freed.
      kyTaskAskAgainCancel(kyDefaultTaskManager, BindAgain, this, i);
    }
  }
  FreeSlots();
  // Here, and when the allocation fails, the table stays empty with count_ 0, so every later Bind
  // returns false.
  if (n <= 0) return;
  auto* slots = static_cast<Slot*>(kyNew(sizeof(Slot) * static_cast<size_t>(n)));
  if (!slots) return;
  // kyNew's block is raw memory; the atomics and default values have to be constructed in place.
  for (int i = 0; i < n; ++i) new (&slots[i]) Slot{};
  slots_ = slots;
  count_ = n;
}

KY_TCB* aoTaskOwnerSet::Task(int slot) const {
  return slot >= 0 && slot < count_ ? slots_[slot].task : nullptr;
}

int aoTaskOwnerSet::TaskMain(KY_TCB* task) {
  OwnerSetWork* work = ownerSetWork(task);
  if (aoTaskOwnerSet* owner = work->owner) owner->Run(work->slot);
  return 0;
}

int aoTaskOwnerSet::TaskEnd(KY_TCB* task) {
  OwnerSetWork* work = ownerSetWork(task);
  if (aoTaskOwnerSet* owner = work->owner) {
    work->owner = nullptr;
    owner->Unbind(work->slot);
  }
  return 0;
}

void aoTaskOwnerSet::BindAgain(void* owner, int32_t slot) {
  auto* self = static_cast<aoTaskOwnerSet*>(owner);
  self->Bind(slot, self->slots_[slot].askName, self->slots_[slot].askPriority);
}

bool aoTaskOwnerSet::Bind(int slot, const char* name, uint16_t priority) {
  if (slot < 0 || slot >= count_) return false;
  Unbind(slot);
  KY_TCB* task = kyTaskCreate(kyDefaultTaskManager, TaskMain, TaskEnd, priority, 0, 0, name);
  if (!task) {
    askNameKeep(slots_[slot].askName, name);
    slots_[slot].askPriority = priority;
    kyTaskAskAgain(kyDefaultTaskManager, BindAgain, this, slot, slots_[slot].askName);
    return false;
  }
  *ownerSetWork(task) = OwnerSetWork{slot, this};
  slots_[slot].task = task;
  return true;
}

void aoTaskOwnerSet::Unbind(int slot) {
  if (slot < 0 || slot >= count_) return;
  kyTaskAskAgainCancel(kyDefaultTaskManager, BindAgain, this, slot);
  KY_TCB* task = slots_[slot].task;
  if (!task) return;
  OwnerSetWork* work = ownerSetWork(task);
  if (work->owner) {
    work->owner = nullptr;
    kyTaskEnd(task);
  }
  slots_[slot].task = nullptr;
  OnUnbind(slot);
}

// Relies on Run's marks: a slot counts only while its running flag is set and its thread id is the
// caller's.
int aoTaskOwnerSet::RunningSlotOnThisThread() const {
  const uint32_t self = plCurrentThreadId();
  for (int i = 0; i < count_; ++i)
    if (slots_[i].running.load(std::memory_order_acquire) && slots_[i].threadId.load(std::memory_order_acquire) == self)
      return i;
  return -1;
}

KY_TCB* aoTaskOwnerSet::CurrentTask() const {
  int i = RunningSlotOnThisThread();
  return i < 0 ? nullptr : slots_[i].task;
}

int aoTaskOwnerSet::Run(int slot) {
  if (slot < 0 || slot >= count_) return 0;

  const int outer = RunningSlotOnThisThread();
  if (outer >= 0) {
    // Nested in a run of slot `outer` on this thread: that slot steps aside so
    // the calling-thread queries answer for the inner slot.
    slots_[outer].running.store(0, std::memory_order_release);
    // With the outer mark cleared, this call finds no running slot on the thread and takes the
    // plain path below. After a non-zero result even slots_ is gone, so the mark is not put back.
    if (Run(slot) != 0) return 1;  // the object is gone
    // The inner Update may have resized the table, so the outer slot is marked again only if its
    // index still exists.
    if (outer < count_) slots_[outer].running.store(1, std::memory_order_release);
    return 0;
  }

  if (slots_[slot].running.load(std::memory_order_acquire)) {
    // Already inside this slot on another thread: leave its marks alone.
    return Update(slot) != 0 ? 1 : 0;
  }

  // The id is stored before the flag, so a thread that sees running set also sees the id that
  // belongs to it.
  slots_[slot].threadId.store(plCurrentThreadId(), std::memory_order_release);
  slots_[slot].running.store(1, std::memory_order_release);
  if (Update(slot) != 0) return 1;
  // Update may have resized the table.
  if (slot < count_) slots_[slot].running.store(0, std::memory_order_release);
  return 0;
}
