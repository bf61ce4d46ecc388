/*
 * Implements the locking side of the gate: the outermost lock that keeps the owner out arms it and
 * waits for the owner to leave, and the matching unlock disarms it.
 */
#include "platform/plOwnerGate.h"

#include <thread>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/plProcessBarrier.h"

void PlOwnerGate::allowPassing() {
#if PL_OWNER_GATE_PASSES
  passable_ = plProcessBarrierAvailable();
  if (passable_) armed_.store(0, std::memory_order_release);
#endif
}

bool PlOwnerGate::lock(bool keepOwnerOut) {
  mutex_.lock();
  if (!keepOwnerOut || !passable_) return false;
  if (armDepth_++ == 0) {
    // Relaxed is enough: the barrier on the next line orders this store before the ownerIn_ loads.
    armed_.store(1, std::memory_order_relaxed);
    plProcessBarrier();
    // The owner's calls are short; one inside leaves soon.
    for (int tries = 0; ownerIn_.load(std::memory_order_acquire) != 0; ++tries) {
      if (tries < 100) {
#if defined(__SSE2__)
        _mm_pause();
#endif
      } else {
        std::this_thread::yield();
      }
    }
  }
  return true;
}

void PlOwnerGate::unlock(bool armed) {
  if (armed && --armDepth_ == 0) armed_.store(0, std::memory_order_release);
  mutex_.unlock();
}
