// Programs and state records.
//
// A program is an object that lives in one framework heap block together with
// a 16-byte header and owns one unnamed task of the default pool; the task
// calls the program's Update every pass. The program ends either itself
// (`delete this`: the task is ended without its end function and the block is
// freed) or through its task being ended by someone else (the end function
// forgets the task and deletes the program; the block is freed as well).
//
//   auto* p = new (priority) MyProgram(args);   // dmProgramNew underneath
//
// Most programs and step objects run a small state machine through a state
// record: a member function of the object, called once per frame by
// dmStateDispatch, with a frame counter that restarts at -1 on every change
// so that a state sees 0 on its first run and does its set-up then.
#pragma once
#include <cstddef>
#include <cstdint>
#include <new>

#include "framework/kyTask.h"

// The shared empty function: no arguments, no result. Used wherever a
// callback must do nothing.
void gmNop();

// --- state records ---

template <class T>
struct DM_STATE {
  using Fn = void (T::*)();

  Fn fn = nullptr;      // current state; null: none (the dispatch only counts)
  T* object = nullptr;  // what the state function is called on
  int32_t word = 0;     // kept for the owner
  int32_t frame = -1;   // runs of the current state, 0 on its first run

  // Enters a state (null: none); the counter restarts at -1.
  void Set(Fn next) {
    fn = next;
    frame = -1;
  }
  bool Is(Fn state) const { return fn == state; }
};

// The shared Update of programs and step objects: counts the frame, then
// calls the state function when both it and its object are set.
template <class T>
void dmStateDispatch(DM_STATE<T>* state) {
  ++state->frame;
  if (state->fn && state->object) (state->object->*state->fn)();
}

// --- programs ---

inline constexpr uint32_t kDmProgramHeaderBytes = 16;

class dmProgram;

// The hidden header in front of a program object.
struct DM_PROGRAM_HEADER {
  KY_TCB* task;        // null once the task has ended
  dmProgram* program;  // the program base inside the block, null until constructed
};
static_assert(sizeof(DM_PROGRAM_HEADER) <= kDmProgramHeaderBytes);

// Creates the task (default pool, the priority, user words 0 and 2, empty
// name) and a heap block of size + 16 bytes (mode 0); the block's first word
// holds the task and the task's first work word the block. Returns the
// storage 16 bytes into the block, where the caller constructs a class
// derived from dmProgram. Null (and no task) when the pool or the heap is
// full.
void* dmProgramNew(uint16_t priority, size_t size);

class dmProgram {
 public:
  // Storage from dmProgramNew; a null result fails the new-expression with
  // null instead of throwing.
  static void* operator new(size_t size, uint16_t priority) noexcept { return dmProgramNew(priority, size); }
  // The deleting destructor: with a task still held, clears its end function,
  // frees the block and ends the task; otherwise frees the block.
  static void operator delete(void* storage);
  // Used when a constructor throws.
  static void operator delete(void* storage, uint16_t) { operator delete(storage); }

  // Called by the task every pass. Most programs dispatch their state here.
  virtual void Update(KY_TCB* task) = 0;
  // The task from the block's header; null once it was ended from outside.
  KY_TCB* Task() const;
  virtual ~dmProgram();

  dmProgram(const dmProgram&) = delete;
  dmProgram& operator=(const dmProgram&) = delete;

 protected:
  // Must be built in storage of dmProgramNew (through the operator new above).
  dmProgram();

 private:
  friend struct dmProgramAccess;
  DM_PROGRAM_HEADER* header_;
};
