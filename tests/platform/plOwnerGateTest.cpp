// The owner gate: the owner's passes without the lock and everyone else's
// holds of it never overlap, however they interleave.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/plOwnerGate.h"
#include "platform/plProcessBarrier.h"

namespace {

TEST(OwnerGate, PassesAndHoldsNeverOverlap) {
  PlOwnerGate gate;
  gate.allowPassing();
  // Read, then written a little later: two at once lose an update.
  uint64_t counter = 0;
  auto bump = [&counter] {
    const uint64_t seen = counter;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    counter = seen + 1;
  };
  constexpr int kOthers = 3;
  constexpr int kHolds = 3000;
  std::atomic<int> running{kOthers};
  std::vector<std::thread> others;
  for (int t = 0; t < kOthers; ++t) {
    others.emplace_back([&] {
      for (int i = 0; i < kHolds; ++i) {
        PlOwnerGate::Hold hold(gate, true);
        bump();
        if (i % 2) {
          PlOwnerGate::Hold again(gate, true);  // holds nest
          bump();
        }
      }
      --running;
    });
  }
  uint64_t ownerBumps = 0, passes = 0;
  while (running.load() > 0) {
    if (gate.ownerEnter()) {
      ++passes;
      bump();
      ++ownerBumps;
      if (gate.ownerEnter()) {  // a pass inside a pass goes on, whoever waits
        bump();
        ++ownerBumps;
        gate.ownerLeave();
      } else {
        ADD_FAILURE() << "a pass inside a pass was refused";
      }
      gate.ownerLeave();
    } else {
      PlOwnerGate::Hold hold(gate, false);
      bump();
      ++ownerBumps;
    }
  }
  for (std::thread& t : others) t.join();
  EXPECT_EQ(counter, ownerBumps + kOthers * (kHolds + kHolds / 2));
  if (PL_OWNER_GATE_PASSES && plProcessBarrierAvailable()) {
    EXPECT_GT(passes, 0u) << "the owner never passed without the lock";
  }
}

}  // namespace
