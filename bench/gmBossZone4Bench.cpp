// One frame of the zone 4 fight at its busiest, in the boss test world on
// stage 15: the body and its rider, 16 lasers firing (ids 3-18), 32 volley
// missiles on their way in (24-55), 8 drifters (56-63) and 5 mines (19-23)
// alive. The game thread's half (the task pass and the list swap) and the
// render thread's half over that list are timed apart; the figures are the
// fastest and the median of 2 000 frames of each.
#include <benchmark/benchmark.h>

#include "bench/bossFrameBench.h"
#include "game/bosses/common/parts/gmBossPartList.h"
#include "game/bosses/zone4/gmBossZone4.h"
#include "game/bosses/zone4/gmBossZone4Body.h"
#include "game/bosses/zone4/gmBossZone4Events.h"
#include "game/bosses/zone4/gmBossZone4Missile.h"
#include "game/gimmicks/course/gmGmkScroll.h"
#include "game/objects/gmDrawExec.h"
#include "game/objects/gmEvtMgr.h"
#include "tests/support/writers/stages/bossZone4Writer.h"

namespace {

class Zone4Frame : public BossFrameWorld {
 public:
  bool start() {
    SetUp();
    if (::testing::Test::HasFatalFailure()) return false;
    extraFiles = bosstest::zone4StageFiles();
    bossStage(15, bosstest::zone4Archive(bosstest::Z4Data{}));
    if (!started) return false;
    if (!spawn(gmktest::GmkRec{.type = uint16_t(kGmBossZone4ArenaType), .x = 800.0f, .y = 300.0f})) return false;
    gmGmkScroll.viewWidth = 383.0f * 1.5f;
    tick();
    gm::boss::CZone4Body* body = gmBossZone4Body();
    if (!body) return false;
    gmBossZone4Arena()->step = nullptr;
    for (gm::CState*& s : body->states.states) s = nullptr;
    body->states.depth = 0;
    // Lasers that fire for the whole run.
    for (int32_t i = 0; i < 16; ++i) {
      const GM_BOSS_LASER_ENTRY e{i % 4, i % 4, i % 5, 1, 1000000};
      gmBossZone4SpawnLaser(body, &e);
    }
    // Volley missiles still far from their arrival.
    for (int32_t i = 0; i < 32; ++i) {
      const uint8_t param[4] = {uint8_t(i & 1), 0, 0, 0};
      GM_OBJ_WORK* o = gmEvtSpawnObj(kGmBossZone4MissileType, 0.0f, 0.0f, 0, param, 0);
      auto* m = dynamic_cast<gm::boss::CZone4Missile*>(gmBossClassPartOf(o));
      if (!m) return false;
      m->side = i & 1;
      m->kind = 0;
      m->xOffset = -128.0f;
      m->delay = 1000000;
      m->speed = -0.0001f;
      gmBossZone4MissilePlace(m);
      gmBossZone4MissileApproachStart(m);
    }
    for (int32_t i = 0; i < 8; ++i) {
      const GM_BOSS_ZONE4_DRIFTER d{gmBossZone4ViewRight() + 64.0f * float(i), gmBossZone4ViewMiddleY(), -800.0f, 0.0f};
      gmBossZone4SpawnDrifter(&d);
    }
    for (int32_t r = 0; r < 5; ++r) {
      const GM_BOSS_MINE_ENTRY e{r, -0.0001f};
      gmBossZone4SpawnMine(body, &e);
    }
    ticks(30);
    gmDrawHandlersInstall();
    const gm::boss::CPartList* list = gm::boss::CPartList::Get();
    int alive = 0;
    for (int32_t id = 3; id <= 63; ++id) alive += list->Find(id) != nullptr;
    return alive == 61;
  }
};

void BM_Zone4BusyFrame(benchmark::State& state) {
  bossFrameRun<Zone4Frame>(state, "the zone 4 fight's parts did not all come up");
}
BENCHMARK(BM_Zone4BusyFrame)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
