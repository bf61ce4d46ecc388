// Deferred calls: work that must happen on the render thread at a given point
// of the frame's draw list (a light change, a variable the render thread
// reads, a matrix push), asked for from the game thread.
//
// A call is any copyable function object. On the render thread it runs at
// once. Otherwise it is copied by value, so the render thread sees the state
// of the moment of the call, and queued in the recording list: as a DRAW task
// at a priority, or as a draw command under a key. The copy is invoked every
// time the render thread carries the list out (a list may be drawn again when
// the game thread falls behind), so a call should do the same thing each time.
//
// Where the copy lives: a copy that needs no destructor is placed in the
// list's draw data (kyDrawAlloc) and vanishes with the list. A copy that does
// need one is placed in a heap block that kyDrawDeferFree destroys and frees
// once no list that may run it can be drawn again: draw data itself can be
// reused before that point, so it cannot carry a destructor.
//
// When there is no room for the copy, the call does nothing (result 0).
#pragma once
#include <atomic>
#include <cstdint>
#include <new>
#include <type_traits>

#include "framework/kyDraw.h"
#include "framework/kyMalloc.h"
#include "framework/kyRender.h"
#include "framework/kyTask.h"
#include "framework/kyThread.h"

// The queued form of a call: invoke, copy to another place, destroy (the
// storage is not freed).
class dmDeferredCallable {
 public:
  virtual void Invoke() = 0;
  virtual dmDeferredCallable* CopyTo(void* place) const = 0;
  virtual void Destroy() = 0;

 protected:
  dmDeferredCallable() = default;
  dmDeferredCallable(const dmDeferredCallable&) = default;
  ~dmDeferredCallable() = default;
};

template <class F>
class dmDeferredCallableOf final : public dmDeferredCallable {
 public:
  explicit dmDeferredCallableOf(const F& f) : f_(f) {}
  void Invoke() override { f_(); }
  dmDeferredCallable* CopyTo(void* place) const override { return new (place) dmDeferredCallableOf(f_); }
  void Destroy() override { this->~dmDeferredCallableOf(); }

 private:
  F f_;
};

// The DRAW-task main of queued calls: invokes the callable in the task's
// first user word; nothing when it is null.
int dmDeferredCallRun(KY_TCB* task);
// The draw-call function of queued calls (kyDrawPushCall with length 0):
// invokes the callable `arg`; nothing when it is null. Also runs the effect
// object's command objects.
void dmDeferredCallDraw(void* arg, uint32_t a, uint32_t b);
// kyDrawDeferFree's function for heap-placed callables: destroy, then free.
void dmDeferredCallableFree(void* callable);

// Copies f to where the render thread can run it (see above); null when
// there is no room.
template <class F>
dmDeferredCallable* dmDeferredPlace(const F& f) {
  using C = dmDeferredCallableOf<F>;
  static_assert(alignof(C) <= 16, "draw data is 16-byte aligned");
  if constexpr (std::is_trivially_destructible_v<F>) {
    void* p = kyDrawAlloc(static_cast<uint32_t>(sizeof(C)));
    return p ? new (p) C(f) : nullptr;
  } else {
    void* p = kyNew(sizeof(C));
    if (!p) return nullptr;
    C* c = new (p) C(f);
    kyDrawDeferFree(c, &dmDeferredCallableFree);
    return c;
  }
}

// Runs f at once on the render thread; otherwise places a copy (see above)
// and hands it to queue, which queues it and answers whether there was room.
// 1 when it ran or was queued, 0 when there was no room.
template <class F, class Queue>
int dmDeferredCallPush(const F& f, Queue queue) {
  if (kyIsRenderThread(0)) {
    F copy(f);
    copy();
    return 1;
  }
  dmDeferredCallable* c = dmDeferredPlace(f);
  if (!c) return 0;
  return queue(c) ? 1 : 0;
}

// Runs f at once on the render thread; otherwise queues a copy as a DRAW task
// at `priority`. 1 when it ran or was queued, 0 when there was no room.
template <class F>
int dmDeferredCallPushTask(uint16_t priority, const F& f) {
  return dmDeferredCallPush(f, [priority](dmDeferredCallable* c) {
    return kyDrawTaskPush(&dmDeferredCallRun, priority, reinterpret_cast<uintptr_t>(c));
  });
}

// The same, queued as a draw command under `key`.
template <class F>
int dmDeferredCallPushCommand(uint32_t key, const F& f) {
  return dmDeferredCallPush(f, [key](dmDeferredCallable* c) { return kyDrawPushCall(key, &dmDeferredCallDraw, c, 0); });
}

// A member function bound to a copy of its object.
template <class T>
struct DM_DEFERRED_CALL {
  void (T::*fn)();
  T object;

  void operator()() { (object.*fn)(); }
};

template <class T>
DM_DEFERRED_CALL<T> dmDeferredCallBind(void (T::*fn)(), const T& object) {
  return DM_DEFERRED_CALL<T>{fn, object};
}

// Stores value into a variable the render thread reads: at once on the
// render thread, otherwise from a DRAW task of priority 0 when the list is
// carried out. A queued store happens at most once even if the list is drawn
// again. Nothing for a null target. Returns 1 (also when the store was lost
// for want of draw data).
template <class T>
int gmDeferredStore(std::atomic<T>* target, T value) {
  struct Store {
    std::atomic<T>* target;
    T value;
    void operator()() {
      if (!target) return;
      target->store(value, std::memory_order_release);
      target = nullptr;
    }
  };
  dmDeferredCallPushTask(0, Store{target, value});
  return 1;
}
