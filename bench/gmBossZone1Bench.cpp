// One frame of the zone 1 boss in its four-arm pose, in the boss test world
// on stage 3 (both players, the stage's own objects): the nine parts shown,
// the body in its stomping state with its 54-entry node and override tables,
// the arms idle, the players in the arena. The game thread's half (the task
// pass and the list swap) and the render thread's half over that list (the
// object layer's frame draw on the headless device, where the override hook
// poses the body, and the requests) are timed apart; the figures are
// the fastest and the median of 2 000 frames of each.
#include <benchmark/benchmark.h>

#include "bench/bossFrameBench.h"
#include "game/objects/gmDrawExec.h"
#include "game/bosses/zone1/gmBossZone1.h"
#include "tests/support/worlds/gmBossZone1Fixture.h"

namespace {

class Zone1Frame : public BossFrameWorld {
 public:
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
  GM_OBJ_HANDLE ctrl{};
};

void BM_Zone1FourArmFrame(benchmark::State& state) {
  bossFrameRun<Zone1Frame>(state, "the zone 1 boss did not come up");
}
BENCHMARK(BM_Zone1FourArmFrame)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
