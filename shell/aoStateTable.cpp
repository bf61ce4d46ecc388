/*
 * Runs numbered states and counts their frames. Run marks a slot with the calling thread's id
 * while OnRun works, and Frames and the sub-state calls find their slot by that mark. A thread has
 * at most one marked slot, because a nested run lifts the outer mark first.
 */
#include "shell/aoStateTable.h"

#include <new>

#include "framework/kyMalloc.h"
#include "platform/plThread.h"

aoStateTable::aoStateTable(int n) { aoStateTable::Resize(n); }

aoStateTable::~aoStateTable() { FreeSlots(); }

void aoStateTable::FreeSlots() {
  kyDelete(slots_);
  slots_ = nullptr;
  count_ = 0;
}

void aoStateTable::Resize(int n) {
  FreeSlots();
  if (n <= 0) return;
  auto* slots = static_cast<Slot*>(kyNew(sizeof(Slot) * static_cast<size_t>(n)));
  // The count is still 0 here, so after a failed allocation every state is out of range and Run
  // does nothing.
  if (!slots) return;
  for (int i = 0; i < n; ++i) new (&slots[i]) Slot{};
  slots_ = slots;
  count_ = n;
}

int aoStateTable::RunningSlotOnThisThread() const {
  const uint32_t self = plCurrentThreadId();
  for (int i = 0; i < count_; ++i)
    if (slots_[i].running.load(std::memory_order_acquire) && slots_[i].threadId.load(std::memory_order_acquire) == self)
      return i;
  return -1;
}

int aoStateTable::Run(int n) {
  if (n < 0 || n >= count_) return 0;

  const int outer = RunningSlotOnThisThread();
  if (outer >= 0) {
    // Nested: the outer state steps aside so that the calling-thread queries
    // answer for state n, then takes its mark back.
    slots_[outer].running.store(0, std::memory_order_release);
    // With the outer mark gone, this call finds no running slot and takes the ordinary path below.
    int result = Run(n);
    // The nested state may have shrunk the table, so the outer slot is checked again.
    if (outer < count_) slots_[outer].running.store(1, std::memory_order_release);
    return result;
  }

  Slot& slot = slots_[n];
  // A slot still busy here is held by another thread; its counter and mark are left to that
  // thread.
  if (slot.running.load(std::memory_order_acquire)) return OnRun(n);

  // From a counter of 0, the first run sees 0 and leaves 1; the second sees 1.
  slot.framesBefore = slot.frameCounter;
  if (slot.frameCounter != kAoFramesFrozen) ++slot.frameCounter;
  // Stored before the running flag, so a thread that sees the flag set also sees this id.
  slot.threadId.store(plCurrentThreadId(), std::memory_order_release);
  slot.running.store(1, std::memory_order_release);
  int result = OnRun(n);
  // OnRun may have resized the table: index again.
  if (n < count_) slots_[n].running.store(0, std::memory_order_release);
  return result;
}

uint32_t aoStateTable::Frames() const {
  int i = RunningSlotOnThisThread();
  return i < 0 ? 0 : slots_[i].framesBefore;
}

int32_t aoStateTable::SubState() const {
  int i = RunningSlotOnThisThread();
  return i < 0 ? 0 : slots_[i].subState;
}

void aoStateTable::SetSubState(int32_t value) {
  int i = RunningSlotOnThisThread();
  if (i >= 0) slots_[i].subState = value;
}

uint32_t aoStateTable::FrameCounter(int n) const {
  return n >= 0 && n < count_ ? slots_[n].frameCounter : 0;
}

void aoStateTable::SetFrameCounter(int n, uint32_t value) {
  if (n >= 0 && n < count_) slots_[n].frameCounter = value;
}

int aoStateStep(aoSingleState* object) {
  object->framesBefore = object->frameCounter;
  if (object->frameCounter != kAoFramesFrozen) ++object->frameCounter;
  return object->Run(0);
}
