// One frame of a special-stage run in play: the kit's files built through
// the real build list (graphics passes on the headless device), the entry
// object's loop past its start sequence, then frames of play with no input
// on a long straight course. The game side is the task pass (the loop's
// main state, world step and draw state, the passes' steps) and the list
// swap; the render side is the render pass over that list (the special
// stage's render step and the passes' commands) and its requests, with the
// device's record kept short. Figures: the median frame of each side.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "framework/kyEffect.h"
#include "framework/kyEffectParticle.h"
#include "platform/plAudio.h"
#include "platform/plDeviceRecord.h"
#include "tests/special_stage/ssTestFixture.h"
#include "tests/support/ssCourseWriter.h"
#include "tests/support/ssHudKitWriter.h"

namespace {

constexpr int kFrames = 600;

class LoopRun : public sstest::SsFrame {
 public:
  void TestBody() override {}
  bool start() {
    SetUp();
    if (::testing::Test::HasFatalFailure()) return false;
    kyEffectParticleKindsInstall();
    gsMainPadIndex = 0;
    for (KY_PAD& p : kyPads) p.flags |= kKyPadConnected;
    for (const char* sheet : {kSsSoundEffectSheet, kSsSoundSongSheet}) plAudioScriptLoad(sheet, {kPlLoadComplete});
    plAudioScriptBind(kSsSoundSongArchive, {kPlLoadComplete});
    SsKitOptions options;
    options.raw[kSsFileCourse] = ssCourseFile(ssCourseWrite(ssCourseFromKinds({std::vector<uint32_t>(120, 0)})));
    options.members[kSsFileEffect] = ssEffectFileMembers();
    ssKitWrite(cwd.path(), 0, 1, options);
    DM_KIT_HOOKS kit{};
    ssKitHooksFill(&kit);
    kit.netFlagBoth = [](int) { return 1; };
    dmKitSetHooks(kit);
    kit.ssReadyStart(0, 0, 0);
    if (!frameUntilThread([] { return ssReadyIsReady() != 0; })) return false;
    ssEvMainCreate(nullptr);
    return frameUntil([] { return ssMainInst && ssMainInst->IsRecord(&SsMain::Play); }, 1000);
  }
  void stop() {
    for (KY_PAD& p : kyPads) p.flags &= ~kKyPadConnected;
    TearDown();
    kyEffectReset();
  }
  // One frame, both sides timed.
  void timedFrame(double* game, double* render) {
    const auto t0 = std::chrono::steady_clock::now();
    kyTaskManagerRun(kyDefaultTaskManager);
    kyDrawListSwap();
    const auto t1 = std::chrono::steady_clock::now();
    kyDrawListAcquire();
    kyRenderRequestsRun();
    renderRun();
    const auto t2 = std::chrono::steady_clock::now();
    kyFileUpdate();
    plDeviceRecordClear(kyDevice());
    *game = std::chrono::duration<double, std::milli>(t1 - t0).count();
    *render = std::chrono::duration<double, std::milli>(t2 - t1).count();
  }
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void BM_SsLoopFrame(benchmark::State& state) {
  for (auto _ : state) {
    LoopRun run;
    if (!run.start()) {
      state.SkipWithError("the run did not reach play");
      run.stop();
      return;
    }
    std::vector<double> game, render;
    for (int f = 0; f < kFrames && ssMainInst && ssMainInst->IsRecord(&SsMain::Play); ++f) {
      double g = 0.0, r = 0.0;
      run.timedFrame(&g, &r);
      game.push_back(g);
      render.push_back(r);
    }
    run.stop();
    if (game.empty()) {
      state.SkipWithError("no frame of play");
      return;
    }
    double total = 0.0;
    for (double v : game) total += v;
    state.SetIterationTime(total / 1000.0);
    state.counters["frames"] = double(game.size());
    state.counters["game_median_ms"] = median(game);
    state.counters["render_median_ms"] = median(render);
  }
}
BENCHMARK(BM_SsLoopFrame)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
