// Start-up to the first presented frame, and the game thread's cost of an
// idle frame, headless and without data.
//
//   BM_StartUpToFirstPresent   in-process: gsAppInit until the render thread
//                              has presented once (shut-down not timed)
//   BM_ProcessToFirstFrame     the whole program, from exec to exit, run for
//                              one paced frame; an upper bound: the first
//                              frame starts after a present that follows its
//                              own start (up to two 60 Hz periods), and
//                              shut-down is included
//   BM_IdleFrame               kyFrameStep with pacing off and every scene idle,
//                              presents without a retrace wait: each frame
//                              includes the render thread's pass over the one
//                              before; items per second are frames per second
#include <benchmark/benchmark.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "framework/kyDevice.h"
#include "framework/kyFrame.h"
#include "framework/kyWindow.h"
#include "platform/plDebug.h"
#include "platform/plDeviceRecord.h"
#include "platform/plRegion.h"
#include "platform/plWindow.h"
#include "shell/gsApp.h"
#include "shell/gsSeq.h"
#include "tests/support/writers/system/userConfigWriter.h"

namespace {

void idleScene(void*) {}

void prepare() {
  plRegionInit();
  plWindowSystemInit(PlWindowBackend::Headless);
  for (int n = 1; n < kGsSeqEntryCount; ++n) gsSeqSetCreate(n, idleScene);
}

int startApp(bool noPacing) {
  GS_APP_SETTINGS s;
  s.noPacing = noPacing;
  gsAppSettingsSet(s);
  const char* args[] = {"OrvelQX Application"};
  return gsAppInit(args, 1, nullptr);
}

void stopApp() {
  gsAppTerm();
  kyWindowStateReset();
}

void BM_StartUpToFirstPresent(benchmark::State& state) {
  ScopedTempCwd cwd;
  prepare();
  plDebugCaptureBegin();
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    if (startApp(false) != 0) {
      state.SkipWithError("start-up failed");
      break;
    }
    PlDevice* dev = kyDevice();
    while (plDeviceRecord(dev).presents == 0) std::this_thread::yield();
    auto t1 = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    stopApp();
  }
  plDebugCaptureEnd();
}
BENCHMARK(BM_StartUpToFirstPresent)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_ProcessToFirstFrame(benchmark::State& state) {
  ScopedTempCwd cwd;
  std::string cmd = "XDG_RUNTIME_DIR='" + cwd.path() + "' '" KY_GAME_BINARY
                    "' --headless --frames=1 --instance-lock=bench_first_frame >/dev/null 2>&1";
  for (auto _ : state) {
    int status = std::system(cmd.c_str());
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("the program failed");
      break;
    }
  }
}
BENCHMARK(BM_ProcessToFirstFrame)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_IdleFrame(benchmark::State& state) {
  ScopedTempCwd cwd;
  prepare();
  plHeadlessConfig().refreshHz = 0;
  plDebugCaptureBegin();
  if (startApp(true) != 0) {
    state.SkipWithError("start-up failed");
    plDebugCaptureEnd();
    return;
  }
  for (int i = 0; i < 10; ++i) kyFrameStep();  // past the first scene switches
  const uint64_t before = kyFrameCount();
  for (auto _ : state) kyFrameStep();
  state.SetItemsProcessed(static_cast<int64_t>(kyFrameCount() - before));  // frames that really ran
  stopApp();
  plHeadlessConfigReset();
  plDebugCaptureEnd();
}
BENCHMARK(BM_IdleFrame)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
