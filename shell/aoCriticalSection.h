// A critical section owned by an object. Objects that the game thread and a
// worker thread both touch embed (or derive from) one; nothing else in the
// task-owner and state-table classes locks.
#pragma once
#include "framework/kyThread.h"

class aoCriticalSection {
 public:
  aoCriticalSection();
  // Deletes the section; it must not be held by anyone at that point.
  virtual ~aoCriticalSection();

  aoCriticalSection(const aoCriticalSection&) = delete;
  aoCriticalSection& operator=(const aoCriticalSection&) = delete;

  // Recursive for the owning thread, like every framework section.
  void Enter();
  // true when entered.
  bool TryEnter();
  void Leave();

 private:
  KY_CS cs_;
};

// Holds an aoCriticalSection for a scope.
class aoCriticalSectionLock {
 public:
  explicit aoCriticalSectionLock(aoCriticalSection& cs) : cs_(cs) { cs_.Enter(); }
  ~aoCriticalSectionLock() { cs_.Leave(); }
  aoCriticalSectionLock(const aoCriticalSectionLock&) = delete;
  aoCriticalSectionLock& operator=(const aoCriticalSectionLock&) = delete;

 private:
  aoCriticalSection& cs_;
};
