/*
 * Wraps Linux's membarrier call: the first availability query registers the process for the
 * private expedited command, which plProcessBarrier then issues.
 */
#include "platform/plProcessBarrier.h"

#include <atomic>
#if defined(__linux__)
#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace {

// The process registers for the expedited barrier once; -1 until asked.
std::atomic<int> gAvailable{-1};

bool askSystem() {
#if defined(__linux__) && defined(SYS_membarrier)
  const long commands = syscall(SYS_membarrier, MEMBARRIER_CMD_QUERY, 0, 0);
  // A failed query returns -1, which has every bit set, so the sign is tested before the command's
  // bit.
  return commands > 0 && (commands & MEMBARRIER_CMD_PRIVATE_EXPEDITED) &&
         syscall(SYS_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0;
#else
  return false;
#endif
}

}  // namespace

bool plProcessBarrierAvailable() {
  int known = gAvailable.load(std::memory_order_acquire);
  if (known < 0) {
    known = askSystem() ? 1 : 0;
    gAvailable.store(known, std::memory_order_release);
  }
  return known == 1;
}

void plProcessBarrier() {
#if defined(__linux__) && defined(SYS_membarrier)
  syscall(SYS_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0);
#endif
}
