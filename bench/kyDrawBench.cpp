// The framework's own cost of a frame on the draw side: recording a full
// draw list (8189 commands, each with 16 to 64 bytes of draw data) and the
// swap, plus the render thread's acquire of the closed list.
#include <benchmark/benchmark.h>

#include <cstring>

#include "framework/kyDraw.h"
#include "platform/plRegion.h"

namespace {

struct DrawMemory {
  DrawMemory() {
    plRegionInit();
    kyDrawMemInit(0x20000, 0x100000, 0x300000);
    kyDrawRingReset();
  }
  ~DrawMemory() { kyDrawMemTerm(); }
};

void BM_RecordFullListSwapAcquire(benchmark::State& state) {
  DrawMemory mem;
  const uint32_t commands = kyDrawCommandCapacity();
  alignas(16) uint8_t source[64];
  for (int i = 0; i < 64; ++i) source[i] = static_cast<uint8_t>(i * 7);
  size_t dataBytes = 0;
  for (auto _ : state) {
    for (uint32_t i = 0; i < commands; ++i) {
      // Pushes copy fixed-size argument blocks of 16, 32, 48 or 64 bytes.
      uint32_t n = 16 + (i % 4) * 16;
      void* d = kyDrawAlloc(n);
      switch (i % 4) {
        case 0: std::memcpy(d, source, 16); break;
        case 1: std::memcpy(d, source, 32); break;
        case 2: std::memcpy(d, source, 48); break;
        default: std::memcpy(d, source, 64); break;
      }
      kyDrawPush(0x1000000 + (i & 1) * 0x2000000, -(static_cast<int32_t>(i % 31) + 1), d);
      dataBytes += n;
    }
    kyDrawListSwap();
    benchmark::DoNotOptimize(kyDrawListAcquire());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * commands);
  state.SetBytesProcessed(static_cast<int64_t>(dataBytes));
}
BENCHMARK(BM_RecordFullListSwapAcquire)->Unit(benchmark::kMicrosecond);

// The render side's walk over the same list: one key out of two matches, the
// executors are empty.
void BM_ExecuteFullList(benchmark::State& state) {
  DrawMemory mem;
  for (int n = 1; n <= 31; ++n) kyDrawExecutorSet(n, [](const KY_DRAW_CMD* c, uint32_t, uint32_t) {
    benchmark::DoNotOptimize(c->data);
  });
  const uint32_t commands = kyDrawCommandCapacity();
  for (uint32_t i = 0; i < commands; ++i) {
    kyDrawPush(0x1000000 + (i & 1) * 0x2000000, -(static_cast<int32_t>(i % 31) + 1), kyDrawAlloc(16));
  }
  kyDrawListSwap();
  kyDrawListAcquire();
  for (auto _ : state) {
    kyDrawExecute(0x1000000, 0, 0);
    kyDrawExecute(0x3000000, 0, 0);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * commands);
  for (int n = 1; n <= 31; ++n) kyDrawExecutorSet(n, nullptr);
}
BENCHMARK(BM_ExecuteFullList)->Unit(benchmark::kMicrosecond);

}  // namespace
