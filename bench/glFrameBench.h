// The frame loop shared by the OpenGL benchmarks: a Scene with
// start(gl, recording) and frame() is run once for its uploads and program
// links, then timed; frames per second and the render thread's CPU time per
// frame are reported as counters, with the CPU time of all the process's
// threads (a software rasteriser's included) per frame.
#pragma once
#include <benchmark/benchmark.h>
#include <time.h>

#include <memory>

#include "framework/kyDevice.h"
#include "framework/kyDraw.h"
#include "framework/kyMalloc.h"
#include "framework/kyMatrixStack.h"
#include "framework/kyRender.h"
#include "framework/kyRenderTarget.h"
#include "framework/kyTask.h"
#include "platform/plDeviceRecord.h"
#include "platform/plRegion.h"

// The framework under a bench that draws through the render pass: memory,
// tasks, matrix stacks, draw lists and the render set-up (false: not up).
inline bool benchFrameworkInit() {
  plHeadlessConfigReset();
  kyRenderTargetRegistryClear();
  if (!plRegionInit() || kyHeapInit(64u << 20) != 1 || !kyTaskManagerCreate(64, 64)) return false;
  return kyMatrixStacksInit() == 1 && kyDrawMemInit(0x20000, 0x100000, 0x100000) == 1 && kyRenderInit(0) == 1;
}

// Ends what benchFrameworkInit and the display set-up made.
inline void benchFrameworkTerm() {
  kyRenderTerm();
  kyDrawMemTerm();
  kyMatrixStacksTerm();
  kyDisplayTerm();
  kyRenderTargetRegistryClear();
  kyTaskManagerDestroy(kyDefaultTaskManager);
  kyHeapTerm();
}

inline double benchClockSeconds(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}
inline double benchThreadSeconds() { return benchClockSeconds(CLOCK_THREAD_CPUTIME_ID); }

template <typename Scene>
void benchRunFrames(benchmark::State& state, bool gl, bool recording) {
  auto scene = std::make_unique<Scene>();
  if (!scene->start(gl, recording)) {
    state.SkipWithError("no device of this kind here");
    return;
  }
  scene->frame();  // first use: uploads and program links
  double cpu = 0;
  int frames = 0;
  double process0 = benchClockSeconds(CLOCK_PROCESS_CPUTIME_ID);
  for (auto _ : state) {
    double t0 = benchThreadSeconds();
    scene->frame();
    cpu += benchThreadSeconds() - t0;
    ++frames;
  }
  state.counters["fps"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
  double process = benchClockSeconds(CLOCK_PROCESS_CPUTIME_ID) - process0;
  state.counters["cpu_ms_per_frame"] = frames ? cpu * 1000.0 / frames : 0.0;
  state.counters["all_cpu_ms_per_frame"] = frames ? process * 1000.0 / frames : 0.0;
}
