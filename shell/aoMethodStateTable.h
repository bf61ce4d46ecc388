// A state table whose states are member functions: slot n holds a record (a
// member function of the owning class taking no arguments) and running
// state n calls it. An empty record does nothing, though the run is still
// counted. Storing a record restarts its slot's frame counter at 0, so the
// new state's first run sees Frames() == 0.
//
// Derived classes store their own member functions; State() converts them to
// the record type (the call is only ever made on the object that stored it).
#pragma once
#include <type_traits>

#include "shell/aoStateTable.h"

class aoMethodStateTable : public aoStateTable {
 public:
  using Method = void (aoMethodStateTable::*)();

  template <class T>
  static Method State(void (T::*method)()) {
    static_assert(std::is_base_of_v<aoMethodStateTable, T>, "a state is a member of the table's own class");
    return static_cast<Method>(method);
  }

  // Two slots, both empty.
  aoMethodStateTable();
  // n slots, all empty.
  explicit aoMethodStateTable(int n);
  // Frees the records, then the slots; the count is 0 afterwards.
  ~aoMethodStateTable() override;

  // Replaces records and slots by n empty ones.
  void Resize(int n) override;

  // Stores the record of state n and restarts its frame counter; nothing for
  // a state outside the table. A null record empties the slot.
  void SetState(int n, Method method);
  template <class T>
  void SetState(int n, void (T::*method)()) { SetState(n, State(method)); }

  // The same for the state running on the calling thread: a state switches
  // itself to the next one this way. Nothing when no state of this table
  // runs on the calling thread.
  void SetCurrent(Method method);
  template <class T>
  void SetCurrent(void (T::*method)()) { SetCurrent(State(method)); }
  // Ends the running state: SetCurrent with the empty record.
  void EndState() { SetCurrent(Method{}); }

  // true when slot 0's record names the same function (two empty records
  // are equal). Only slot 0 is compared.
  bool IsRecord(Method method) const;
  template <class T>
  bool IsRecord(void (T::*method)()) const { return IsRecord(State(method)); }

  Method Record(int n) const;

 protected:
  // Calls record n when it holds a function.
  int OnRun(int n) override;

 private:
  void FreeRecords();

  Method* records_ = nullptr;
};
