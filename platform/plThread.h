// Threads, auto-reset events and critical sections.
#pragma once
#include <cstddef>
#include <cstdint>
#include <mutex>

constexpr uint32_t kPlWaitForever = 0xFFFFFFFFu;

struct PlThread;
using PlThreadRoutine = void (*)(void* arg);

// Starts a named thread running routine(arg). Returns null when the thread
// cannot be made. priority is a hint (0 normal) and may be ignored.
PlThread* plThreadCreate(const char* name, PlThreadRoutine routine, void* arg, size_t stackSize, int priority);
// Waits for the thread to end or to park (plThreadPark): a parked thread is
// let go and never waited for again.
void plThreadJoin(PlThread* t);
// True once the thread's routine has returned.
bool plThreadHasEnded(const PlThread* t);
// True once the thread has parked.
bool plThreadHasParked(const PlThread* t);
// Joins when still running, then frees the record. Null is ignored.
void plThreadDestroy(PlThread* t);
// The calling thread stops for good, where it is: it sleeps until the
// process ends, and a join of it returns. For a thread caught inside a
// library that can neither go on nor be left (the display gone under a
// driver call): whatever it holds stays held, so nothing may wait on that.
[[noreturn]] void plThreadPark();
// The id of the thread (never 0).
uint32_t plThreadId(const PlThread* t);
// The id of the calling thread (never 0); the same id plThreadId reports.
// Inline: every device call asks for it.
extern constinit thread_local uint32_t tPlThreadId;  // 0 until the thread's first ask
uint32_t plThreadIdAssign();
inline uint32_t plCurrentThreadId() {
  const uint32_t id = tPlThreadId;
  return id ? id : plThreadIdAssign();
}

// Auto-reset event: starts unsignalled; a wait that succeeds consumes the signal.
struct PlEvent;
PlEvent* plEventCreate();
void plEventDestroy(PlEvent* e);
void plEventSet(PlEvent* e);
// Waits up to timeoutMs of real time (0 polls, kPlWaitForever has no limit).
// True when the event was signalled (and is now reset).
bool plEventWait(PlEvent* e, uint32_t timeoutMs);

// A critical section: recursive for the owning thread, as on the original platform.
struct PlCriticalSection {
  std::recursive_mutex m;
};
inline void plCsEnter(PlCriticalSection& cs) { cs.m.lock(); }
inline bool plCsTryEnter(PlCriticalSection& cs) { return cs.m.try_lock(); }
inline void plCsLeave(PlCriticalSection& cs) { cs.m.unlock(); }
