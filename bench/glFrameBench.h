// The device of the platform's own benches, and the frame loop shared by
// the OpenGL benchmarks: a Scene with
// start(gl, recording) and frame() is run once for its uploads and program
// links, then timed; frames per second and the render thread's CPU time per
// frame are reported as counters, with the CPU time of all the process's
// threads (a software rasteriser's included) per frame.
#pragma once
#include <benchmark/benchmark.h>
#include <time.h>

#include <memory>

#include "platform/plDeviceGl.h"
#include "platform/plDeviceRecord.h"
#include "platform/plWindow.h"
#include "tests/support/harness/glDisplay.h"

// The device the platform's own benches draw on: OpenGL on a window of a
// private X server, or the headless device; presents do not wait for a
// retrace. `open` says whether the device of that kind came up; the
// destructor gives back the device, the window and the server (a scene's
// own objects go first, in its destructor).
struct BenchDevice {
  GlTestDisplay display;
  PlWindowHandle window = 0;
  PlDevice* device = nullptr;
  PlPresentParams params{};

  bool open(bool gl, bool recording, uint32_t width, uint32_t height) {
    plHeadlessConfigReset();
    plHeadlessConfig().refreshHz = 0;
    if (gl) {
      display.start();
      if (!display.up()) return false;
      window = glTestWindow("bench", int32_t(width), int32_t(height));
    }
    params = glTestPresentParams(window, int32_t(width), int32_t(height));
    params.presentationInterval = PL_PRESENT_INTERVAL_IMMEDIATE;
    if (plFailed(plDeviceCreate(0, PL_DEVTYPE_HAL, 0, &params, &device))) return false;
    if (gl != plDeviceIsOpenGl(device)) return false;
    plHeadlessSetRecording(device, recording);
    return true;
  }

  ~BenchDevice() {
    if (device) plDeviceRelease(device);
    if (window) plWindowDestroy(window);
    display.stop();
  }
};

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
