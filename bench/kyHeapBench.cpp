// The framework heap against the C library's malloc/free on one fixed mixed
// pattern: sizes from 64 bytes to 64 KB, both placement ends, frees
// interleaved with allocations while a bounded set of blocks stays live.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "framework/kyMalloc.h"

namespace {

struct Op {
  bool alloc;
  uint32_t slot;
  uint32_t size;
  int mode;
};

// The same pattern for every allocator: a fixed generator, never the clock.
std::vector<Op> makePattern(uint32_t liveMax, int count) {
  std::vector<Op> ops;
  std::vector<uint32_t> live, freeSlots;
  for (uint32_t i = 0; i < liveMax; ++i) freeSlots.push_back(liveMax - 1 - i);
  uint32_t r = 12345;
  auto next = [&r] { return (r = r * 1664525u + 1013904223u) >> 8; };
  for (int i = 0; i < count; ++i) {
    bool alloc = !freeSlots.empty() && (live.empty() || next() % 100 < 55);
    if (alloc) {
      uint32_t slot = freeSlots.back();
      freeSlots.pop_back();
      uint32_t size = 64u << (next() % 11);  // 64 B to 64 KB, log-uniform ...
      size += next() % size;                  // ... spread within each octave
      if (size > 65536) size = 65536;
      ops.push_back({true, slot, size, static_cast<int>(next() % 2)});
      live.push_back(slot);
    } else {
      uint32_t k = next() % static_cast<uint32_t>(live.size());
      ops.push_back({false, live[k], 0, 0});
      freeSlots.push_back(live[k]);
      live[k] = live.back();
      live.pop_back();
    }
  }
  for (uint32_t slot : live) ops.push_back({false, slot, 0, 0});
  return ops;
}

struct FrameworkHeap {
  static void* alloc(uint32_t size, int mode) { return kyHeapAlloc(size, mode); }
  static void release(void* p) { kyHeapFree(p); }
};

struct CLibrary {
  static void* alloc(uint32_t size, int) { return std::malloc(size); }
  static void release(void* p) { std::free(p); }
};

template <typename A>
void BM_MixedPattern(benchmark::State& state) {
  const uint32_t liveMax = static_cast<uint32_t>(state.range(0));
  const std::vector<Op> ops = makePattern(liveMax, 20000);
  std::vector<void*> slots(liveMax, nullptr);
  kyHeapInit(0x8000000);
  for (auto _ : state) {
    for (const Op& op : ops) {
      if (op.alloc) {
        slots[op.slot] = A::alloc(op.size, op.mode);
        if (!slots[op.slot]) {
          state.SkipWithError("out of memory");
          break;
        }
        static_cast<char*>(slots[op.slot])[0] = 1;
      } else {
        A::release(slots[op.slot]);
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(ops.size()));
  kyHeapTerm();
}
BENCHMARK_TEMPLATE(BM_MixedPattern, FrameworkHeap)->Arg(64)->Arg(512);
BENCHMARK_TEMPLATE(BM_MixedPattern, CLibrary)->Arg(64)->Arg(512);

}  // namespace
