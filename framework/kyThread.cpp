/*
 * Runs the framework's threads, events and sections on the platform's primitives. kyThreadCreate
 * starts a platform thread in threadStart, which waits at the record's gate until the creator has
 * filled the record and then calls the routine. Stopping is cooperative: kyThreadSignal sets the
 * stop event and the routine has to poll it. Shut a thread down in the order signal, join, close,
 * because closing drops the stop event at once but gives back the platform thread only when it has
 * ended.
 */
#include "framework/kyThread.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "framework/kyDebug.h"
#include "platform/plClock.h"

namespace {

std::atomic<int32_t> gEventCounter{0};
std::atomic<uint32_t> gRenderThreadId{0};

// Thrown by kyThreadExit and caught at the thread's start, so the routine's
// frames unwind as they would when it returns.
struct ThreadExitUnwind {};

// Set on the new thread itself, so kyThreadExit can tell whether threadStart's catch stands below
// it on the stack.
thread_local bool tInFrameworkThread = false;

void threadStart(void* arg) {
  auto* t = static_cast<KY_THREAD*>(arg);
  // The creator completes the record before it opens the gate: the thread
  // starts as if created suspended and resumed.
  plEventWait(t->startGate, kPlWaitForever);
  tInFrameworkThread = true;
  try {
    t->routine(t);
  } catch (const ThreadExitUnwind&) {
  }
}

}  // namespace

KY_THREAD kyRenderThread;

uint32_t kyThreadCreate(KY_THREAD* t, KY_THREAD_ROUTINE routine, void* user, int /*unused*/, int priority,
                        size_t stackSize, const char* name) {
  if (!t || !routine) return 0;
  t->routine = routine;
  // Routine and gate are stored before the platform thread starts, as threadStart may wait on the
  // gate at once.
  t->startGate = plEventCreate();
  PlThread* h = plThreadCreate(name ? name : "KY_THREAD", threadStart, t, stackSize, priority);
  if (!h) {
    plEventDestroy(t->startGate);
    t->startGate = nullptr;
    t->routine = nullptr;
    return 0;
  }
  t->handle = h;
  t->id = plThreadId(h);
  kyEventCreate(&t->stopEvent);
  kyCsInit(&t->cs);
  t->user = user;
  plEventSet(t->startGate);
  return t->id;
}

void kyThreadClose(KY_THREAD* t) {
  if (!t) return;
  kyCsDelete(&t->cs);
  // The stop event is part of the record, never an owned allocation.
  plEventDestroy(t->stopEvent.handle);
  // The cleared handle turns later signals and polls of this event into no-ops.
  t->stopEvent = KY_EVENT{};
  if (kyThreadHasEnded(t)) {
    plThreadDestroy(t->handle);
    t->handle = nullptr;
    plEventDestroy(t->startGate);
    t->startGate = nullptr;
  }
}

int kyThreadSignal(KY_THREAD* t) {
  kyEventSet(&t->stopEvent);
  return 1;
}

int kyThreadStopRequested(KY_THREAD* t) {
  return kyEventPoll(&t->stopEvent);
}

void kyThreadJoin(KY_THREAD* t) {
  if (t && t->handle) plThreadJoin(t->handle);
}

int kyThreadHasEnded(KY_THREAD* t) {
  return t && t->handle && (plThreadHasEnded(t->handle) || plThreadHasParked(t->handle)) ? 1 : 0;
}

void kyThreadExit() {
  if (!tInFrameworkThread) {
    // Only our own threads have a start to unwind to.
    kyDebugPrintf("kyThreadExit: not a framework thread\n");
    std::abort();
  }
  throw ThreadExitUnwind{};
}

void kyRenderThreadIdSet(uint32_t id) {
  gRenderThreadId.store(id);
}

uint32_t kyRenderThreadId() {
  return gRenderThreadId.load();
}

int kyIsRenderThread(int value) {
  // Loaded once, so the test for 0 and the comparison use the same id even if shut-down stores 0
  // in between.
  uint32_t id = gRenderThreadId.load();
  if (id == 0) return value;
  return plCurrentThreadId() == id ? 1 : 0;
}

void kySleep(uint32_t milliseconds) {
  plSleepMs(milliseconds);
}

KY_EVENT* kyEventCreate(KY_EVENT* e) {
  bool owned = false;
  if (!e) {
    e = new (std::nothrow) KY_EVENT;
    if (!e) return nullptr;
    owned = true;
  }
  e->owned = owned ? 1 : 0;
  // fetch_add returns the value before the step: the first event is number 0, and threads creating
  // events together get different numbers.
  e->number = gEventCounter.fetch_add(1);
  e->handle = plEventCreate();
  return e;
}

void kyEventClose(KY_EVENT* e) {
  if (!e) return;
  plEventDestroy(e->handle);
  if (e->owned) {
    delete e;
    return;
  }
  *e = KY_EVENT{};
}

void kyEventSet(KY_EVENT* e) {
  if (e && e->handle) plEventSet(e->handle);
}

int kyEventPoll(KY_EVENT* e) {
  return e && e->handle && plEventWait(e->handle, 0) ? 1 : 0;
}

int32_t kyEventCounter() {
  return gEventCounter.load();
}

void kyCsInit(KY_CS*) {}
void kyCsDelete(KY_CS*) {}

void kyCsEnter(KY_CS* cs) {
  plCsEnter(*cs);
}

int kyCsTryEnter(KY_CS* cs) {
  return plCsTryEnter(*cs) ? 1 : 0;
}

void kyCsLeave(KY_CS* cs) {
  plCsLeave(*cs);
}
