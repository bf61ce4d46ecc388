// Threads, events and critical sections of the framework: a thin layer over
// platform/plThread.h that keeps the records and numbering the rest of the
// framework expects.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/plThread.h"

// An auto-reset event. Its name is its number written in decimal; the name is
// never looked up, so only the number is kept.
struct KY_EVENT {
  int32_t owned = 0;   // 1 when kyEventCreate allocated the record
  int32_t number = 0;  // from the global event counter, in creation order
  PlEvent* handle = nullptr;
};

// The critical section is ready from construction; kyCsInit/kyCsDelete keep
// the framework's call pattern (see below).
using KY_CS = PlCriticalSection;

struct KY_THREAD;
// A thread routine receives its own KY_THREAD record; the return value is the
// exit code (the render thread returns 0).
using KY_THREAD_ROUTINE = uint32_t (*)(KY_THREAD* self);

struct KY_THREAD {
  uint32_t id = 0;  // platform thread id, 0 while no thread exists
  PlThread* handle = nullptr;
  KY_EVENT stopEvent;  // set by kyThreadSignal, polled by the thread
  KY_CS cs;
  void* user = nullptr;  // the user object given to kyThreadCreate
  KY_THREAD_ROUTINE routine = nullptr;
  PlEvent* startGate = nullptr;  // holds the new thread until its record is complete
};

// --- threads ---

// Starts routine(record) with the given stack size. The thread is held before
// its routine until the stop event, section and user object are in place, so
// the routine always sees a complete record. `unused` is ignored (start-up
// passes 2); priority is a hint; name is the debugger's name of the thread
// (start-up names the render thread "DRAW_THREAD"). Returns the thread id, 0
// on failure (then no event or section is left behind).
uint32_t kyThreadCreate(KY_THREAD* t, KY_THREAD_ROUTINE routine, void* user, int unused, int priority,
                        size_t stackSize, const char* name = nullptr);
// Deletes the section and closes the stop event. A thread that has ended (or
// parked, platform/plThread.h) also gives back its platform record; one still
// running keeps it (closing does not stop a thread).
void kyThreadClose(KY_THREAD* t);
// Sets the stop event. Returns 1.
int kyThreadSignal(KY_THREAD* t);
// 1 when the stop event is signalled; a successful poll consumes the signal.
int kyThreadStopRequested(KY_THREAD* t);
// Waits for the thread to end, or to park for good (plThreadPark: the
// display went away under one of its calls).
void kyThreadJoin(KY_THREAD* t);
// 1 when the thread has ended, or parked for good (does not wait).
int kyThreadHasEnded(KY_THREAD* t);
// Ends the calling thread with exit code 0. Only for threads made by
// kyThreadCreate: it unwinds to the thread's start, so locals are destroyed.
[[noreturn]] void kyThreadExit();

// The render thread's id: 0 while no render thread exists. Start-up stores the
// id kyThreadCreate returned; shut-down sets 0 again.
void kyRenderThreadIdSet(uint32_t id);
uint32_t kyRenderThreadId();
// value while no render thread exists; otherwise 1 on the render thread and 0
// on any other thread.
int kyIsRenderThread(int value);

// Sleeps through the platform clock (advances the manual clock in tests).
void kySleep(uint32_t milliseconds);

// --- events ---

// Makes an auto-reset, non-signalled event with the next number. With a null
// record one is allocated and marked owned. Returns the record, null when the
// event could not be made.
KY_EVENT* kyEventCreate(KY_EVENT* e);
// Closes the event; frees an owned record, clears a caller's record.
void kyEventClose(KY_EVENT* e);
void kyEventSet(KY_EVENT* e);
// 1 when signalled (consumes the signal), 0 otherwise; never waits.
int kyEventPoll(KY_EVENT* e);
// The number the next event will get.
int32_t kyEventCounter();

// --- critical sections ---

// The platform section needs no set-up or tear-down beyond its record's own
// life, so these two only keep the framework's call sites; the section must
// not be held by anyone when either is called.
void kyCsInit(KY_CS* cs);
void kyCsDelete(KY_CS* cs);
void kyCsEnter(KY_CS* cs);
// Non-zero when entered (recursive for the owner).
int kyCsTryEnter(KY_CS* cs);
void kyCsLeave(KY_CS* cs);

// The render thread ("DRAW_THREAD"). Start-up creates it; the window stops
// and joins it when the window is destroyed.
extern KY_THREAD kyRenderThread;
