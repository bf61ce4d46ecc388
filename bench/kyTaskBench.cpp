// One pass of the frame step's full task pool: 512 tasks with 64-byte work
// areas, each doing a little arithmetic on its work.
#include <benchmark/benchmark.h>

#include "framework/gsTask.h"
#include "framework/kyMalloc.h"
#include "framework/kyTask.h"

namespace {

constexpr uint32_t kTasks = 512;
constexpr uint32_t kWork = 64;

void touchWork(float* w) {
  for (int i = 0; i < 16; ++i) w[i] = w[i] * 0.5f + 1.0f;
}

int frameworkMain(KY_TCB* t) {
  touchWork(static_cast<float*>(kyTaskWork(t)));
  return 0;
}

void pausableMain(GS_TASK_HEAD* h) {
  touchWork(reinterpret_cast<float*>(h + 1));  // the work area behind the head
}

void BM_TaskPassFramework(benchmark::State& state) {
  KY_TASK_MANAGER* m = kyTaskManagerCreate(kTasks, kWork);
  for (uint32_t i = 0; i < kTasks; ++i) {
    KY_TCB* t = kyTaskCreate(m, frameworkMain, nullptr, static_cast<uint16_t>(i * 37 % 1000), 0, 0, "BENCH");
    kyMemZero(kyTaskWork(t), kWork);
  }
  for (auto _ : state) {
    kyTaskManagerRun(m);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kTasks);
  kyTaskManagerDestroy(m);
}
BENCHMARK(BM_TaskPassFramework);

// The same pool as pausable tasks behind "GS_TASKMT_SYS", none of them paused.
void BM_TaskPassPausable(benchmark::State& state) {
  KY_TASK_MANAGER* m = kyTaskManagerCreate(kTasks, kWork + 64);
  GS_TASK_HEAD* sys = gsTaskSysCreate();
  for (uint32_t i = 1; i < kTasks; ++i) {
    GS_TASK_HEAD* h = gsTaskCreate("BENCH", 0, pausableMain, nullptr, 0, 3, static_cast<uint16_t>(1 + i * 37 % 1000), 0);
    kyMemZero(h + 1, kWork);
  }
  for (auto _ : state) {
    kyTaskManagerRun(m);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kTasks);
  kyTaskEnd(sys->task);
  kyTaskManagerDestroy(m);
}
BENCHMARK(BM_TaskPassPausable);

// Create and end the whole pool once: the ordered insertion walk and the retire walk.
void BM_TaskCreateEndPool(benchmark::State& state) {
  KY_TASK_MANAGER* m = kyTaskManagerCreate(kTasks, kWork);
  for (auto _ : state) {
    for (uint32_t i = 0; i < kTasks; ++i)
      kyTaskEnd(kyTaskCreate(m, frameworkMain, nullptr, static_cast<uint16_t>(i * 37 % 1000), 0, 0, "BENCH"));
    kyTaskManagerRun(m);
  }
  state.SetItemsProcessed(state.iterations() * kTasks);
  kyTaskManagerDestroy(m);
}
BENCHMARK(BM_TaskCreateEndPool);

}  // namespace
