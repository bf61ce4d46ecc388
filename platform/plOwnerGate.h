// A recursive lock that one thread, the owner, passes without a locked
// instruction while no other thread wants in: the headless device's calls
// come from its owner, frame after frame, and now and then a control
// (recording, a record clear, a lost device) or a stray call from another
// thread.
//
// The owner's way in stores its depth and, behind only a compiler fence,
// looks whether another thread has armed the gate; the other thread, holding
// the lock, arms it and raises the process barrier (platform/plProcessBarrier.h),
// so afterwards either the owner sees the arming and takes the lock, or the
// other thread sees the owner inside and waits for it to leave. Where the
// barrier is missing, and under the thread sanitizer (which cannot see the
// order the barrier makes), the owner takes the lock as every other thread.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define PL_OWNER_GATE_TSAN 1
#endif
#endif
#if defined(__SANITIZE_THREAD__) || defined(PL_OWNER_GATE_TSAN)
#define PL_OWNER_GATE_PASSES 0
#else
#define PL_OWNER_GATE_PASSES 1
#endif

class PlOwnerGate {
 public:
  // The owner's way in: true when it passed without the lock (it leaves by
  // ownerLeave); false when the gate is armed or cannot be passed, and the
  // owner then locks as any other thread (with keepOwnerOut false).
  bool ownerEnter() {
#if PL_OWNER_GATE_PASSES
    const uint32_t depth = ownerIn_.load(std::memory_order_relaxed);
    ownerIn_.store(depth + 1, std::memory_order_relaxed);
    // Inside already: whoever armed the gate waits for this pass to end.
    if (depth) return true;
    std::atomic_signal_fence(std::memory_order_seq_cst);  // the process barrier orders this pair
    if (armed_.load(std::memory_order_acquire) == 0) return true;  // never while not passable
    ownerIn_.store(0, std::memory_order_release);
#endif
    return false;
  }
  void ownerLeave() { ownerIn_.store(ownerIn_.load(std::memory_order_relaxed) - 1, std::memory_order_release); }

  // Everyone else's way in (and the owner's when it could not pass). With
  // keepOwnerOut, an owner that may pass the gate is kept out, and one inside
  // is waited for, until unlock: a thread that is not the owner while an
  // owner is set asks for that. True when this call armed the gate; unlock
  // takes it back.
  bool lock(bool keepOwnerOut);
  void unlock(bool armed);

  // Lets the owner pass from now on where the process barrier exists;
  // before, the gate stays armed for it.
  void allowPassing();

  // A lock held for a scope.
  class Hold {
   public:
    Hold(PlOwnerGate& gate, bool keepOwnerOut) : gate_(gate), armed_(gate.lock(keepOwnerOut)) {}
    ~Hold() { gate_.unlock(armed_); }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

   private:
    PlOwnerGate& gate_;
    bool armed_;
  };

 private:
  // One line: the owner reads it on every call; the others write it seldom.
  alignas(64) std::atomic<uint32_t> armed_{1};  // written under the mutex; 1 while not passable
  std::atomic<uint32_t> ownerIn_{0};            // written only by the owner
  bool passable_ = false;                       // set once, before the owner's first call
  uint32_t armDepth_ = 0;                       // under the mutex
  std::recursive_mutex mutex_;
};
