/*
 * Keeps an array of member-function records beside the base class's slots, equal in count, so one
 * range check covers both. The base class's Run counts the frame and then reaches OnRun here,
 * which calls the record on this object.
 */
#include "shell/aoMethodStateTable.h"

#include <new>

#include "framework/kyMalloc.h"

aoMethodStateTable::aoMethodStateTable() : aoMethodStateTable(2) {}

aoMethodStateTable::aoMethodStateTable(int n) { aoMethodStateTable::Resize(n); }

aoMethodStateTable::~aoMethodStateTable() {
  FreeRecords();
  aoStateTable::Resize(0);
}

void aoMethodStateTable::FreeRecords() {
  kyDelete(records_);
  records_ = nullptr;
}

void aoMethodStateTable::Resize(int n) {
  FreeRecords();
  aoStateTable::Resize(n);
  const int count = SlotCount();
  if (count == 0) return;
  auto* records = static_cast<Method*>(kyNew(sizeof(Method) * static_cast<size_t>(count)));
  if (!records) {
    // Records and slots always have the same count.
    aoStateTable::Resize(0);
    return;
  }
  for (int i = 0; i < count; ++i) new (&records[i]) Method{};
  records_ = records;
}

void aoMethodStateTable::SetState(int n, Method method) {
  if (n < 0 || n >= SlotCount()) return;
  records_[n] = method;
  SetFrameCounter(n, 0);
}

void aoMethodStateTable::SetCurrent(Method method) {
  // The slot is found by the calling thread's mark, so this works only from inside a run.
  int n = RunningSlotOnThisThread();
  if (n >= 0) SetState(n, method);
}

bool aoMethodStateTable::IsRecord(Method method) const {
  return SlotCount() > 0 && records_[0] == method;
}

aoMethodStateTable::Method aoMethodStateTable::Record(int n) const {
  return n >= 0 && n < SlotCount() ? records_[n] : Method{};
}

int aoMethodStateTable::OnRun(int n) {
  // Copied before the call, so a state may replace its own record or resize the table while it
  // runs.
  Method method = Record(n);
  if (method) (this->*method)();
  return 0;
}
