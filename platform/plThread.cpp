#include "platform/plThread.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <string>

namespace {

std::atomic<uint32_t> gNextThreadId{1};
thread_local PlThread* tSelf = nullptr;  // null on a thread not made here

}  // namespace

constinit thread_local uint32_t tPlThreadId = 0;

uint32_t plThreadIdAssign() {
  tPlThreadId = gNextThreadId.fetch_add(1);
  return tPlThreadId;
}

struct PlThread {
  pthread_t handle{};
  bool joined = false;
  std::atomic<bool> ended{false};
  std::atomic<bool> parked{false};
  // Tells a join that the thread ended or parked.
  std::mutex doneLock;
  std::condition_variable doneCv;
  std::atomic<uint32_t> id{0};
  PlThreadRoutine routine = nullptr;
  void* arg = nullptr;
  std::string name;
};

namespace {

void* threadMain(void* p) {
  auto* t = static_cast<PlThread*>(p);
  pthread_setname_np(pthread_self(), t->name.substr(0, 15).c_str());
  t->routine(t->arg);
  // Under the lock, so a join that saw neither flag is waiting when told.
  std::lock_guard<std::mutex> g(t->doneLock);
  t->ended.store(true);
  t->doneCv.notify_all();
  return nullptr;
}

}  // namespace

PlThread* plThreadCreate(const char* name, PlThreadRoutine routine, void* arg, size_t stackSize, int /*priority*/) {
  auto* t = new PlThread;
  t->routine = routine;
  t->arg = arg;
  t->name = name ? name : "";
  // The id is fixed before the thread starts so that both sides agree at once.
  t->id = gNextThreadId.fetch_add(1);
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  if (stackSize) {
    size_t minStack = static_cast<size_t>(PTHREAD_STACK_MIN);
    size_t s = stackSize < minStack ? minStack : stackSize;
    // Sanitizer builds need far more stack than the game asks for.
    if (s < (1u << 20)) s = 1u << 20;
    pthread_attr_setstacksize(&attr, s);
  }
  int rc = pthread_create(&t->handle, &attr, [](void* p) -> void* {
    auto* th = static_cast<PlThread*>(p);
    tPlThreadId = th->id;
    tSelf = th;
    return threadMain(th);
  }, t);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    delete t;
    return nullptr;
  }
  return t;
}

void plThreadJoin(PlThread* t) {
  if (!t || t->joined) return;
  {
    std::unique_lock<std::mutex> g(t->doneLock);
    t->doneCv.wait(g, [t] { return t->ended.load() || t->parked.load(); });
  }
  if (t->ended.load()) {
    pthread_join(t->handle, nullptr);
  } else {
    pthread_detach(t->handle);
  }
  t->joined = true;
}

bool plThreadHasEnded(const PlThread* t) {
  return t && t->ended.load();
}

bool plThreadHasParked(const PlThread* t) {
  return t && t->parked.load();
}

void plThreadPark() {
  if (PlThread* self = tSelf) {
    // The record may be freed as soon as the lock is let go: it is not
    // touched after.
    std::lock_guard<std::mutex> g(self->doneLock);
    self->parked.store(true);
    self->doneCv.notify_all();
  }
  for (;;) ::pause();
}

void plThreadDestroy(PlThread* t) {
  if (!t) return;
  plThreadJoin(t);
  delete t;
}

uint32_t plThreadId(const PlThread* t) {
  return t ? t->id.load() : 0;
}

struct PlEvent {
  std::mutex m;
  std::condition_variable cv;
  bool signalled = false;
};

PlEvent* plEventCreate() {
  return new PlEvent;
}

void plEventDestroy(PlEvent* e) {
  delete e;
}

void plEventSet(PlEvent* e) {
  {
    std::lock_guard<std::mutex> g(e->m);
    e->signalled = true;
  }
  e->cv.notify_one();
}

bool plEventWait(PlEvent* e, uint32_t timeoutMs) {
  std::unique_lock<std::mutex> g(e->m);
  if (timeoutMs == 0) {
    // A poll: a wait of no time would still go through the scheduler.
    if (!e->signalled) return false;
  } else if (timeoutMs == kPlWaitForever) {
    e->cv.wait(g, [e] { return e->signalled; });
  } else if (!e->cv.wait_for(g, std::chrono::milliseconds(timeoutMs), [e] { return e->signalled; })) {
    return false;
  }
  e->signalled = false;
  return true;
}
