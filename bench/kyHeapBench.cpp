// The framework heap against the C library's malloc/free on one fixed mixed
// pattern: sizes from 64 bytes to 64 KB, both placement ends, frees
// interleaved with allocations while a set of live blocks of a given size
// stays alive. Only the churn at that live count is timed; filling the set,
// a first pass of the churn and emptying the set happen outside the timed
// loop. A second thread stays alive for the whole run, as in the game.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "framework/kyMalloc.h"

namespace {

// The game always runs more than one thread (the render thread, the save
// worker). The C library's allocator runs measurably faster (5-10 % here) in a
// process that has only ever had one thread, while the framework heap locks
// either way; one idle thread puts both allocators in the state the game
// meets them in.
class IdleThread {
 public:
  IdleThread() : thread_([this] {
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [this] { return stop_; });
  }) {}
  ~IdleThread() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }
  IdleThread(const IdleThread&) = delete;
  IdleThread& operator=(const IdleThread&) = delete;

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::thread thread_;  // last: starts once the members it waits on exist
};

IdleThread idleThread;

struct Op {
  bool alloc;
  uint32_t slot;
  uint32_t size;
  int mode;
};

// Churn never lets the live count drop more than this below its maximum.
constexpr uint32_t kChurnDepth = 32;
constexpr int kChurnOps = 20000;

struct Pattern {
  std::vector<Op> fill;   // every slot allocated once
  std::vector<Op> churn;  // starts and ends with every slot live
};

// The same pattern for every allocator: a fixed generator, never the clock.
Pattern makePattern(uint32_t liveMax) {
  uint32_t r = 12345;
  auto next = [&r] { return (r = r * 1664525u + 1013904223u) >> 8; };
  auto allocOp = [&next](uint32_t slot) {
    uint32_t size = 64u << (next() % 11);  // 64 B to 64 KB, log-uniform ...
    size += next() % size;                  // ... spread within each octave
    return Op{true, slot, std::min(size, 65536u), static_cast<int>(next() % 2)};
  };
  Pattern p;
  std::vector<uint32_t> live, freeSlots;
  for (uint32_t slot = 0; slot < liveMax; ++slot) {
    p.fill.push_back(allocOp(slot));
    live.push_back(slot);
  }
  const uint32_t depth = std::min(kChurnDepth, liveMax);
  for (int i = 0; i < kChurnOps; ++i) {
    bool alloc = freeSlots.size() == depth || (!freeSlots.empty() && next() % 100 < 50);
    std::vector<uint32_t>& from = alloc ? freeSlots : live;
    uint32_t k = next() % static_cast<uint32_t>(from.size());
    uint32_t slot = from[k];
    from[k] = from.back();
    from.pop_back();
    p.churn.push_back(alloc ? allocOp(slot) : Op{false, slot, 0, 0});
    (alloc ? live : freeSlots).push_back(slot);
  }
  for (uint32_t slot : freeSlots) p.churn.push_back(allocOp(slot));
  return p;
}

struct FrameworkHeap {
  // Room for the live set of the largest counts, which outgrow the 128 MB
  // the game reserves; the size of the area does not change the search.
  static bool begin(uint32_t liveMax) {
    return kyHeapInit(std::max(0x8000000u, std::min(liveMax * 0x8000u, 0x60000000u))) == 1;
  }
  static void end() { kyHeapTerm(); }
  static void* alloc(uint32_t size, int mode) { return kyHeapAlloc(size, mode); }
  static void release(void* p) { kyHeapFree(p); }
};

struct CLibrary {
  static bool begin(uint32_t) { return true; }
  static void end() {}
  static void* alloc(uint32_t size, int) { return std::malloc(size); }
  static void release(void* p) { std::free(p); }
};

// Runs ops; false when an allocation failed.
template <typename A>
bool run(const std::vector<Op>& ops, std::vector<void*>& slots) {
  for (const Op& op : ops) {
    if (op.alloc) {
      void* p = A::alloc(op.size, op.mode);
      if (!p) return false;
      static_cast<char*>(p)[0] = 1;
      slots[op.slot] = p;
    } else {
      A::release(slots[op.slot]);
      slots[op.slot] = nullptr;
    }
  }
  return true;
}

template <typename A>
void BM_MixedPattern(benchmark::State& state) {
  const uint32_t liveMax = static_cast<uint32_t>(state.range(0));
  const Pattern pattern = makePattern(liveMax);
  std::vector<void*> slots(liveMax, nullptr);
  if (!A::begin(liveMax)) {
    state.SkipWithError("no heap");
    return;
  }
  // One untimed pass of the churn first: it touches pages of the area that
  // the fill never did, and the system's first touch of a page costs far more
  // than the allocation. A running game has long had those pages.
  bool ok = run<A>(pattern.fill, slots) && run<A>(pattern.churn, slots);
  for (auto _ : state) {
    if (!ok) break;
    ok = run<A>(pattern.churn, slots);
  }
  if (!ok) state.SkipWithError("out of memory");
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(pattern.churn.size()));
  for (void* p : slots)
    if (p) A::release(p);
  A::end();
}
// Each live count on both allocators one after the other, so that the two
// rates of a count are taken close together in time on a shared machine.
BENCHMARK_TEMPLATE(BM_MixedPattern, FrameworkHeap)->Arg(64);
BENCHMARK_TEMPLATE(BM_MixedPattern, CLibrary)->Arg(64);
BENCHMARK_TEMPLATE(BM_MixedPattern, FrameworkHeap)->Arg(512);
BENCHMARK_TEMPLATE(BM_MixedPattern, CLibrary)->Arg(512);
BENCHMARK_TEMPLATE(BM_MixedPattern, FrameworkHeap)->Arg(4096);
BENCHMARK_TEMPLATE(BM_MixedPattern, CLibrary)->Arg(4096);
BENCHMARK_TEMPLATE(BM_MixedPattern, FrameworkHeap)->Arg(32768);
BENCHMARK_TEMPLATE(BM_MixedPattern, CLibrary)->Arg(32768);

}  // namespace
