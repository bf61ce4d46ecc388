// The cut-scene bytecode machine.
// - BM_VmPass: one pass of 32 threads, each running about 1,000 arithmetic
//   and branch instructions a slice (goal: at least 20 million instructions
//   a second on one core). Items are instructions.
// - BM_VmFullPass: the worst a script can ask of one frame: the machine's
//   limit of threads, each looping without end, so every pass stops at the
//   pass budget. The time of one pass is the frame time a hostile script
//   costs (goal: well inside a 60 Hz frame, about 4 ms). The argument is the
//   pass budget: 0 the machine's own, 4000000 the earlier one for comparison.
#include <benchmark/benchmark.h>

#include <memory>

#include "framework/kyMalloc.h"
#include "platform/plRegion.h"
#include "script/engine/erVm.h"
#include "tests/support/writers/stages/aykAssembler.h"
#include "tests/support/writers/common/regionBytes.h"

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

// A loop of four instructions that never yields.
std::vector<uint8_t> endlessScript() {
  using namespace ayk;
  Asm a;
  a.L("main").ADD(R(0), I(3)).XOR(R(1), R(0)).CMP(R(1), I(0)).JMP("main");
  return a.image({.entry = "main", .G = 36, .Z = 4060});
}

// The region and heap come up before the image is placed.
struct BenchHeap {
  BenchHeap() {
    plRegionInit();
    kyHeapInit(16u << 20);
  }
  ~BenchHeap() { kyHeapTerm(); }
};

struct BenchMachine {
  BenchMachine(const std::vector<uint8_t>& bytes, uint32_t threads) : image(bytes) {
    erVmInit(vm.get(), image.as<ER_AYK_HEADER>(), image.size(), nullptr);
    for (uint32_t i = 0; i < threads; ++i) erVmNewThread(vm.get(), ayk::kPool + image.as<ER_AYK_HEADER>()->eventEntry);
  }
  ~BenchMachine() { erVmClear(vm.get()); }
  BenchHeap heap;
  RegionBytes image;
  std::unique_ptr<ER_VM_CONTEXT> vm = std::make_unique<ER_VM_CONTEXT>();
};

void BM_VmPass(benchmark::State& state) {
  BenchMachine m(benchScript(), kThreads);
  for (auto _ : state) {
    erVmRunAll(m.vm.get());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kThreads * kSliceInstructions);
}
BENCHMARK(BM_VmPass);

void BM_VmFullPass(benchmark::State& state) {
  BenchMachine m(endlessScript(), kErVmThreadLimit);
  // The slices must not end the threads: the pass budget stops each pass.
  m.vm->sliceBudget = ~0u;
  if (state.range(0) > 0) m.vm->passBudget = static_cast<uint32_t>(state.range(0));
  for (auto _ : state) {
    erVmRunAll(m.vm.get());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * int64_t{m.vm->passBudget});
  state.SetLabel(std::to_string(m.vm->passBudget) + " instructions a pass");
}
BENCHMARK(BM_VmFullPass)->Arg(0)->Arg(4000000)->Unit(benchmark::kMillisecond);

}  // namespace
