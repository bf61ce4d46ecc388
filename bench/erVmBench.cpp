// One pass of the cut-scene bytecode machine: 32 threads, each running about
// 1,000 arithmetic and branch instructions a slice (goal: at least 20
// million instructions a second on one core). Items are instructions.
#include <benchmark/benchmark.h>

#include <memory>

#include "framework/kyMalloc.h"
#include "platform/plRegion.h"
#include "script/engine/erVm.h"
#include "tests/support/aykAssembler.h"
#include "tests/support/regionBytes.h"

namespace {

constexpr uint32_t kThreads = 32;
constexpr uint32_t kLoops = 200;
// MOV, the loop's five instructions kLoops times, WAIT.
constexpr uint32_t kSliceInstructions = 1 + 5 * kLoops + 1;

std::vector<uint8_t> benchScript() {
  using namespace ayk;
  Asm a;
  a.L("main").MOV(R(2), I(kLoops));
  a.L("loop").ADD(R(0), I(3)).XOR(R(1), R(0)).DEC(R(2)).CMP(R(2), I(0)).JNZ("loop");
  a.WAIT(I(1)).JMP("main");
  return a.image({.entry = "main", .G = 36, .Z = 4060});
}

void BM_VmPass(benchmark::State& state) {
  plRegionInit();
  kyHeapInit(16u << 20);
  RegionBytes image(benchScript());
  auto vm = std::make_unique<ER_VM_CONTEXT>();
  erVmInit(vm.get(), image.as<ER_AYK_HEADER>(), image.size(), nullptr);
  for (uint32_t i = 0; i < kThreads; ++i) erVmNewThread(vm.get(), ayk::kPool + image.as<ER_AYK_HEADER>()->eventEntry);
  for (auto _ : state) {
    erVmRunAll(vm.get());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kThreads * kSliceInstructions);
  erVmClear(vm.get());
  kyHeapTerm();
}
BENCHMARK(BM_VmPass);

}  // namespace
