// One frame of a special-stage run in play: the kit's files, with small real
// models for the two characters, the course's parts and far scenery and
// every course-object type, built through the real build list (graphics
// passes on the headless device), the entry object's loop past its start
// sequence, then frames of play with no input on a long straight course with
// rings along it. The game side is the task pass (the loop's main state,
// world step and draw state, the passes' steps) and the list swap; the render
// side is the render pass over that list (the special stage's render step
// drawing the scene and the passes' commands) and its requests, with the
// device's recording off. Figures: the median frame of each side, and the
// draws the device saw in the last frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include "framework/kyEffect.h"
#include "framework/kyEffectParticle.h"
#include "framework/kyModel.h"
#include "framework/kyMotion.h"
#include "framework/kyShaderRequest.h"
#include "framework/kyTexList.h"
#include "graphics/qxModelLink.h"
#include "graphics/qxMotionLink.h"
#include "platform/plAudio.h"
#include "platform/plDeviceRecord.h"
#include "tests/special_stage/ssTestFixture.h"
#include "tests/support/writers/special_stage/ssCourseWriter.h"
#include "tests/support/writers/special_stage/ssCharKitWriter.h"
#include "tests/support/writers/special_stage/ssHudKitWriter.h"
#include "tests/support/writers/special_stage/ssObjectKitWriter.h"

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
    plHeadlessSetRecording(kyDevice(), false);
    // The models, their textures and shaders are made on the device.
    kyTexListRequestsInstall();
    qxModelLinkInstall();
    qxMotionHooksInstall();
    kyShaderRequestsInstall();
    kyModelRequestsInstall();
    SsKitOptions options;
    ssCharKitMembers(&options);
    ssObjectKitMembers(&options);
    ssCourseKitMembers(&options);
    // Rings along the course, four to an entry.
    SsCourseDesc course = ssCourseFromKinds({std::vector<uint32_t>(120, 0)});
    for (size_t e = 10; e < course.paths[0].entries.size(); ++e) {
      for (uint16_t k = 0; k < 4; ++k) {
        course.paths[0].entries[e].objects.push_back(
            {.type = 0, .angle = int16_t(k * 0x800 - 0x1000), .distance = uint16_t(50 + 100 * k)});
      }
    }
    options.raw[kSsFileCourse] = ssCourseFile(ssCourseWrite(course));
    ssKitWrite(cwd.path(), 0, 1, options);
    // The special stage's row of the scene table is the one running.
    gsSeqState.current = &gsSeqTable[15];
    gsSeqState.currentNo = 15;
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
    // The run ends through its release list, which gives the models back.
    if (ssMainInst) ssMainRequestEnd();
    frameUntil([] { return !ssEvMainExists(); }, 3000);
    for (KY_PAD& p : kyPads) p.flags &= ~kKyPadConnected;
    TearDown();
    kyModelHooksSet({});
    kyMotionHooksSet({});
    kyEffectReset();
  }
  // One frame, both sides timed; the device's draws in it.
  void timedFrame(double* game, double* render, uint64_t* draws) {
    const uint64_t before = plDeviceRecord(kyDevice()).unrecordedDraws;
    const auto t0 = std::chrono::steady_clock::now();
    kyTaskManagerRun(kyDefaultTaskManager);
    kyDrawListSwap();
    const auto t1 = std::chrono::steady_clock::now();
    kyDrawListAcquire();
    kyRenderRequestsRun();
    renderRun();
    const auto t2 = std::chrono::steady_clock::now();
    kyFileUpdate();
    *draws = plDeviceRecord(kyDevice()).unrecordedDraws - before;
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
    uint64_t draws = 0;
    for (int f = 0; f < kFrames && ssMainInst && ssMainInst->IsRecord(&SsMain::Play); ++f) {
      double g = 0.0, r = 0.0;
      run.timedFrame(&g, &r, &draws);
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
    state.counters["draws_last_frame"] = double(draws);
  }
}
BENCHMARK(BM_SsLoopFrame)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
