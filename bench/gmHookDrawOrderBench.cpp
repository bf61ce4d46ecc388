// The draw-order hook over 400 objects, as a busy stage has them: most draw,
// a few do not, task priorities spread over the object range so each drawing
// object walks part of the list built so far. Goal: 50 us per rebuild.
#include <benchmark/benchmark.h>

#include "framework/kyMalloc.h"
#include "framework/kyTask.h"
#include "game/manager/gmObjHooks.h"
#include "game/objects/gmObjSys.h"
#include "platform/plRegion.h"

namespace {

constexpr int kObjects = 400;

void benchDraw(GM_OBJ_WORK*) {}

void drawOrder(benchmark::State& state) {
  plRegionInit();
  kyHeapInit(32u << 20);
  kyTaskManagerCreate(512, 64);
  gmObjSysCreate(960, 720, 4, 0xEFFB, 0.0f, 100.0f);
  for (int i = 0; i < kObjects; ++i) {
    const uint16_t priority = static_cast<uint16_t>(0x1100 + (i * 131) % 0x900);
    GM_OBJ_WORK* o = gmObjCreate(priority, 4, 0, sizeof(GM_OBJ_WORK));
    if (i % 10 != 0) o->draw = benchDraw;
  }
  kyTaskManagerRun(kyDefaultTaskManager);  // the new tasks take their places
  for (auto _ : state) {
    gmHookDrawOrder();
    benchmark::DoNotOptimize(gmObjSys.drawHead);
  }
  gmObjSysKillAll();
  for (int i = 0; i < 8 && gmObjSysTask(); ++i) kyTaskManagerRun(kyDefaultTaskManager);
  kyTaskManagerDestroy(kyDefaultTaskManager);
  kyHeapTerm();
}
BENCHMARK(drawOrder)->Unit(benchmark::kMicrosecond);

}  // namespace
