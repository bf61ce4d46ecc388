// The placement pass and the ring update. The spawn pass walks the blocks
// around a view that moves across a map of 200 x 40 blocks holding 8,000
// entries (whose create answers nothing, so every pass tests them all). The
// ring update moves, tests and draws 96 rings (64 placed, 32 lost) against
// two players.
#include <benchmark/benchmark.h>

#include <vector>

#include "framework/gsTask.h"
#include "framework/kyMalloc.h"
#include "framework/kyTask.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/play/gmRing.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmHitBox.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmObjTypeTable.h"
#include "platform/plRegion.h"
#include "tests/support/writers/stages/evtLayerWriter.h"

namespace {

constexpr uint16_t kBenchType = 100;
int gCreates = 0;

GM_OBJ_WORK* benchCreate(GM_EVT_REC*, float, float, int32_t) {
  ++gCreates;
  return nullptr;
}

// Google Benchmark may call a benchmark function several times, and a filter may run just one of
// the two, so each calls this first. The static flag makes the set-up happen once; the heap, task
// manager and object system then stay up between calls.
void benchWorld() {
  static bool made = false;
  if (made) return;
  made = true;
  plRegionInit();
  kyHeapInit(32u << 20);
  kyTaskManagerCreate(512, 64);
  gmObjSysCreate(960, 720, 4, 0xEFFB, 0.0f, 100.0f);
  gmObjSys.viewW = 383;
  gmObjSys.viewH = 215;
}

void spawnPass(benchmark::State& state) {
  benchWorld();
  EvtLayerDesc d;
  d.w = 200;
  d.h = 40;
  for (uint32_t b = 0; b < 8000; ++b) {
    // One entry goes into each of the 200 x 40 blocks. The two products spread the entries' bytes
    // over 0 to 254, so the casts lose nothing: b = 7 gives 259 % 255 = 4 and 637 % 255 = 127.
    d.blocks[b] = {evtObjEntry(uint8_t(b * 37 % 255), uint8_t(b * 91 % 255), kBenchType)};
  }
  const std::vector<uint8_t> layer = evtLayerWrite(d);
  const uint8_t* objs[3] = {nullptr, layer.data(), nullptr};
  const uint32_t sizes[3] = {0, uint32_t(layer.size()), 0};
  gmEvtLoadLayersFrom(objs, sizes, nullptr, 0, nullptr, 0);
  gmEvtMgrCreate();
  const GM_OBJ_TYPE_REG rows[] = {{kBenchType, benchCreate, 0}};
  gmObjTypeRegister(kGmObjFamilyGimmick, rows, 1);
  float x = 0.0f;
  for (auto _ : state) {
    // The view moves 7 units a pass and starts again at 0 on the pass after x goes beyond 50000.
    x = x > 50000.0f ? 0.0f : x + 7.0f;
    gmObjSys.scroll.view[0] = x;
    // The second coordinate follows x and stays within 4000 to 4511; x = 700 gives 4188.
    gmObjSys.scroll.view[1] = 4000.0f + float(int(x) % 512);
    gmEvtSpawnView(kGmEvtSpawnInside | kGmEvtSpawnOutside);
  }
  benchmark::DoNotOptimize(gCreates);
  // What this call loaded and registered is undone, so a repeated call can set it up again on the
  // same world.
  gmEvtMgrEnd();
  gmEvtFreeLayers();
  gmObjTypeReset();
}
BENCHMARK(spawnPass);

// The object must stay the first member: gmObjCreate hands back a GM_OBJ_WORK pointer to a block
// of this whole size, which is cast to reach the boxes behind it.
struct BenchPlayer {
  GM_OBJ_WORK obj;
  GM_HIT_BOX boxes[3];
};

void ringUpdate(benchmark::State& state) {
  benchWorld();
  gmStageNo = 0;
  gmCampaignValue[0] = 0;
  gmCampaignValue[1] = 1;
  gmObjSys.sysFlags |= kGmSysCulling;
  gmObjSys.camIndex = -1;
  GS_TASK_HEAD* task = gmRingInit();
  for (int slot = 0; slot < 2; ++slot) {
    GM_OBJ_WORK* p = gmObjCreate(0x1100, 4, 0, sizeof(BenchPlayer));
    auto* bp = reinterpret_cast<BenchPlayer*>(p);
    gmHitBoxSet(&bp->boxes[2], -8, -16, 8, 16, -8, 8);
    p->boxes = bp->boxes;
    p->boxCount = 3;
    p->pos = GM_VEC3{40.0f + 300.0f * float(slot), 190.0f, 0.0f};
    gmPlayerObjects[slot] = p;
  }
  for (auto _ : state) {
    GM_RING_WORK* w = gmRingWork;
    while (w->used < 64) gmRingAdd(nullptr, float(100 + w->used * 3), float(40 + w->used), 0.0f);
    // The rings are topped up before every update, within the timing. At least 64 are in use here,
    // so the scatter is asked for 32 at most, which the count of 32 covers.
    if (w->used < 96) {
      gmMainState.rings = 32;
      gmRingScatter(gmPlayerObjects[0], 96 - w->used, 0.0f, -2.0f);
    }
    // The ring task's main is called directly, so the task manager's pass over the player objects
    // is not in the figure.
    task->main(task);
  }
  gmRingEnd();
}
BENCHMARK(ringUpdate);

}  // namespace
