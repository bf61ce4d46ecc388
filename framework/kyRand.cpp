/*
 * Steps one atomic seed without locks, so concurrent callers each advance it by a whole step.
 */
#include "framework/kyRand.h"

#include <atomic>

namespace {

// The seed starts at 1, as the run-time library's does.
std::atomic<uint32_t> gSeed{1};

}  // namespace

int kyRand() {
  uint32_t s = gSeed.load(std::memory_order_relaxed);
  uint32_t next;
  do {
    next = s * 214013u + 2531011u;
  } while (!gSeed.compare_exchange_weak(s, next, std::memory_order_relaxed));
  // Seed 1 steps to 2745024, whose upper half gives 41.
  return static_cast<int>((next >> 16) & 0x7FFF);
}

void kySrand(uint32_t seed) {
  gSeed.store(seed, std::memory_order_relaxed);
}

uint32_t kyRandSeed() {
  return gSeed.load(std::memory_order_relaxed);
}
