/*
 * Mixes a block's region position with a random key drawn on first use; a stored 0 means no key
 * yet.
 */
#include "framework/kyDataSeal.h"

#include <atomic>
#include <random>

#include "platform/plRegion.h"

namespace {

std::atomic<uint32_t> gKey{0};

uint32_t drawKey() {
  std::random_device device;
  uint32_t k = 0;
  while (k == 0) k = device();
  return k;
}

uint32_t key() {
  uint32_t k = gKey.load(std::memory_order_acquire);
  if (k != 0) return k;
  uint32_t expected = 0;
  const uint32_t drawn = drawKey();
  // A thread that loses the race gets the winner's key through expected, so both seal alike.
  return gKey.compare_exchange_strong(expected, drawn, std::memory_order_acq_rel) ? drawn : expected;
}

}  // namespace

uint32_t kyDataSeal(const void* block) {
  const uint32_t s = plRegionPos(block) ^ key();
  return s != 0 ? s : 0x80000000u;
}

void kyDataSealRekey() { gKey.store(drawKey(), std::memory_order_release); }
