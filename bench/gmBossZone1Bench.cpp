// One frame of the zone 1 boss in its four-arm pose, in the boss test world
// on stage 3 (both players, the stage's own objects): the nine parts shown,
// the body in its stomping state with its 54-entry node and override tables,
// the arms idle, the players in the arena. The game thread's half (the task
// pass and the list swap) and the render thread's half over that list (the
// object layer's frame draw on the headless device, where the override hook
// poses the body, and the requests) are timed apart; the figures are
// the fastest and the median of 2 000 frames of each.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "framework/kyRenderRequest.h"
#include "game/objects/gmDrawExec.h"
#include "game/bosses/zone1/gmBossZone1.h"
#include "tests/support/worlds/gmBossWorld.h"
#include "tests/support/worlds/gmBossZone1Fixture.h"

namespace {

constexpr int kFrames = 2000;

class Zone1Frame : public bosstest::BossWorld {
 public:
  void TestBody() override {}
  bool start() {
    SetUp();
    if (::testing::Test::HasFatalFailure()) return false;
    extraFiles = bosstest::zone1StageFiles();
    bossStage(3, bosstest::zone1Archive());
    if (!started) return false;
    GM_OBJ_WORK* c = spawn(gmktest::GmkRec{.type = kGmBossZone1ArenaType, .x = 1600.0f, .y = gmktest::kGmkStandY});
    if (!c) return false;
    ctrl = gmObjHandle(c);
    ticks(3);
    gmBossZone1PoseFourArms(c);
    gmBossZone1Show(c, kZ1Cap);
    gmBossZone1Show(c, kZ1Core);
    gmBossZone1ChildState(c, kZ1Body, 6);
    for (int32_t i = kZ1Arm3; i <= kZ1Arm6; ++i) gmBossZone1ChildState(c, i, 6);
    // The pillars stand beside the arena.
    for (int32_t i : {kZ1Pillar7, kZ1Pillar8}) gmBossZone1Show(c, i);
    // The players in the arena, the camera on them.
    for (int k = 0; k < 2; ++k)
      if (ply[k]) ply[k]->obj.pos.x = c->pos.x - 100.0f - 40.0f * float(k);
    ticks(120);
    gmDrawHandlersInstall();
    return gmBossZone1Child(c, kZ1Body) != nullptr;
  }
  void stop() { TearDown(); }
  // One frame; the game and the render halves in milliseconds.
  void frame(double* game, double* render) {
    kyInputUpdate();
    kyFileUpdate();
    const auto t0 = std::chrono::steady_clock::now();
    uitest::gameFrame();
    const auto t1 = std::chrono::steady_clock::now();
    // The render thread's pass over that list: the object layer's frame
    // draw (camera, lights, the models with their palettes and the override
    // hook), then the requests.
    kyDrawListAcquire();
    uitest::renderPassReset();
    gmDrawFrameTask();
    kyRenderRequestsRun();
    const auto t2 = std::chrono::steady_clock::now();
    *game = std::chrono::duration<double, std::milli>(t1 - t0).count();
    *render = std::chrono::duration<double, std::milli>(t2 - t1).count();
  }
  GM_OBJ_HANDLE ctrl{};
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void BM_Zone1FourArmFrame(benchmark::State& state) {
  for (auto _ : state) {
    Zone1Frame world;
    if (!world.start()) {
      state.SkipWithError("the zone 1 boss did not come up");
      world.stop();
      return;
    }
    std::vector<double> game(kFrames), render(kFrames);
    for (int f = 0; f < kFrames; ++f) world.frame(&game[size_t(f)], &render[size_t(f)]);
    state.counters["game_min_ms"] = *std::min_element(game.begin(), game.end());
    state.counters["game_median_ms"] = median(game);
    state.counters["render_min_ms"] = *std::min_element(render.begin(), render.end());
    state.counters["render_median_ms"] = median(render);
    world.stop();
  }
}
BENCHMARK(BM_Zone1FourArmFrame)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
