// One frame of 150 enemies of the first-half kinds (patrols, jumpers,
// spiked balls and movers, crabs, turrets, chasers, hoppers, blade throwers)
// around two players, with the hit pass on: the task pass over the enemies,
// their children and the object task. No kind's model set is registered, so
// every motion ends as it is set: the ten turrets fire at their interval,
// and their shots and muzzle flashes (effects with nothing to play, culled
// by nothing here) live out their time-out, so the steady frame carries
// several hundred effect objects (effects_end).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "framework/kyMalloc.h"
#include "framework/kyTask.h"
#include "game/enemies/gmEne.h"
#include "game/manager/base/gmMain.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmObjTypeTable.h"
#include "game/objects/gmStageHooks.h"
#include "game/player/base/gmPlyWork.h"
#include "platform/plRegion.h"

namespace {

constexpr int kEnemies = 150;

struct BenchKind {
  uint16_t type, flags;
  uint8_t param[4];
};
// Records never culled (0x800); ranges and timers that keep every kind busy.
constexpr BenchKind kKinds[] = {
    {13, 0x800, {0xEC, 0, 60, 0}},  {3, 0x800, {0, 0xE0, 0, 0}},   {7, 0x801, {0, 0, 80, 0}},
    {0, 0x800, {0, 0, 0, 0}},       {15, 0x800, {0, 0, 1, 1}},     {381, 0x800, {0, 0, 1, 1}},
    {382, 0x800, {0, 0xFE, 40, 10}}, {383, 0x800, {2, 0, 6, 10}},  {9, 0x801, {0xEC, 0, 60, 0}},
    {730, 0x800, {2, 1, 0, 0}},     {6, 0x800, {0, 0, 60, 0}},     {1, 0x800, {0, 0, 60, 0}},
    {10, 0x800, {0, 0, 0, 0}},      {386, 0x801, {0, 0, 0, 0}},    {14, 0x800, {0, 0, 60, 0}},
};

void enemyFrame(benchmark::State& state) {
  plRegionInit();
  kyHeapInit(32u << 20);
  kyTaskManagerCreate(1024, 64);
  gmObjSysCreate(960, 720, 4, 0xEFFB, 0.0f, 100.0f);
  gmObjSys.sysFlags = kGmSysHitPass | kGmSysNoCull;
  gmObjSys.timeStep = 1.0f;
  gmObjTypeReset();
  gmEneTypesRegister();
  GM_STAGE_HOOKS hooks{};
  hooks.plyStateNo = [](GM_OBJ_WORK* p) { return gmPlyWork(p)->state; };
  gmStageHooksSet(hooks);
  for (int s = 0; s < 2; ++s) {
    GM_OBJ_WORK* o = gmObjCreate(uint16_t(0x1100 + s), 4, 0, sizeof(GM_PLY_WORK));
    o->kind = kGmObjKindPlayer;
    o->flags |= kGmObjNoCull;
    gmHitBoxInit(&gmPlyWork(o)->box[0], -10, -20, 10, 20);
    o->boxes = gmPlyWork(o)->box;
    o->boxCount = 1;
    o->pos = GM_VEC3{float(400 + 300 * s), 300.0f, 0.0f};
    gmPlayerObjects[s] = o;
  }
  std::vector<GM_EVT_REC> recs(kEnemies);
  int made = 0;
  for (int i = 0; i < kEnemies; ++i) {
    const BenchKind& k = kKinds[i % (sizeof(kKinds) / sizeof(kKinds[0]))];
    GM_EVT_REC& r = recs[size_t(i)];
    r = GM_EVT_REC{1, 1, k.type, k.flags, {}, 0};
    std::memcpy(r.param, k.param, 4);
    // Spread along the course; the blade throwers keep their distance.
    const float x = k.type == 14 ? 3000.0f + float(i) * 40.0f : float((i * 97) % 1500);
    const float y = float(200 + (i * 31) % 200);
    if (gmObjTypeCreate(k.type)(&r, x, y, 0)) ++made;
  }
  for (auto _ : state) {
    ++gmStageFrame;
    kyTaskManagerRun(kyDefaultTaskManager);
  }
  state.counters["enemies"] = made;
  int effects = 0;
  for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next) effects += o->kind == kGmEffKind;
  state.counters["effects_end"] = effects;
  state.SetItemsProcessed(state.iterations() * made);
  gmPlayerObjects[0] = gmPlayerObjects[1] = nullptr;
  gmObjSysKillAll();
  for (int i = 0; i < 4 && gmObjSysTask(); ++i) kyTaskManagerRun(kyDefaultTaskManager);
  gmStageHooksSet({});
  gmObjTypeReset();
  kyTaskManagerDestroy(kyDefaultTaskManager);
  kyHeapTerm();
}
BENCHMARK(enemyFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
