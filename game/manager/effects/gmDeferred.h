// Deferred render-state commands: render-thread state that must change when
// the render thread reaches a point of the frame's draw list, not when the
// game thread asks for it. Each call does its work at once on the render
// thread; otherwise it records a call object in the frame's draw data and
// queues it as a DRAW task, so it runs in the draw order of its priority
// (stores at 0 run before the 2D passes at 0xe000). When the draw data is
// exhausted nothing runs; every call still answers 1.
//
// The plain store is gmDeferredStore (ui/dmDeferred.h).
#pragma once
#include <atomic>
#include <cstdint>

#include "ui/dmDeferred.h"

inline constexpr uint16_t kGmDeferredPassPriority = 0xE000;
// The keys of the result screens' 2D pass: layout items, then the notice box.
inline constexpr uint32_t kGmDeferredLayoutKey = 0xE0001001u;
inline constexpr uint32_t kGmDeferredBoxKey = 0xE0001000u;

// Stores value into *target only while it still reads `expected`: a store
// queued every frame while a handshake waits cannot undo a later change.
// Nothing for a null target. Returns 1.
template <class T>
int gmDeferredStoreIf(std::atomic<T>* target, T expected, T value) {
  struct Store {
    std::atomic<T>* target;
    T expected;
    T value;
    void operator()() {
      if (!target) return;
      T seen = expected;
      target->compare_exchange_strong(seen, value, std::memory_order_acq_rel);
      target = nullptr;
    }
  };
  dmDeferredCallPushTask(0, Store{target, expected, value});
  return 1;
}

// The 2D pass of a screen: the layout projection, the layout key with a
// sorted flush, the notice-box key with a sorted flush; queued at 0xe000.
// The owner is only carried along. Returns 1.
int gmDeferred2DPass(const void* owner);
// The seven words of a key execution: kyDrawExecute(key, exec1, exec2), then
// kyDrawSortedFlush when the low byte of `flush` is set; queued at
// `priority`. The kept words are carried along unused.
struct GM_DEFERRED_EXEC_ARGS {
  uint16_t priority;
  uint32_t key, kept1, exec1, exec2, flush, kept2;
};
// Returns 1.
int gmDeferredExecKey(const GM_DEFERRED_EXEC_ARGS& args);
// The same entry with the seven words as separate arguments (the front end's form).
int gmDeferredExecKeyArgs(uint16_t priority, uint32_t key, uint32_t kept1, uint32_t exec1, uint32_t exec2,
                          uint32_t flush, uint32_t kept2);

// Sets the back-buffer clear colour (packed ARGB) at once on the render
// thread, else through a deferred record queued for it.
void gmSetClearColor(uint32_t argb);
// The same call queued at another DRAW-task priority (gmSetClearColor's is
// 0xE000; the front end's value helpers use 0).
void gmSetClearColorAt(uint16_t priority, uint32_t argb);

// How many 2D passes ran (tests count the render thread's work with it).
extern std::atomic<int32_t> gmDeferred2DPassRuns;
