// The draw-order hook over n objects (the argument; 400 is a busy stage, up
// to 4 096 in a build with more object slots), as a stage has them: most
// draw, a few do not, task priorities spread over the object range. Goal:
// 50 us per rebuild at 400; the cost per object shows how the sort grows.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "framework/kyMalloc.h"
#include "framework/kyTask.h"
#include "game/manager/base/gmObjHooks.h"
#include "game/objects/gmObjSys.h"
#include "platform/plRegion.h"

namespace {

void benchDraw(GM_OBJ_WORK*) {}

void drawOrder(benchmark::State& state) {
  const int objects = int(state.range(0));
  plRegionInit();
  kyHeapInit(uint32_t(32u << 20) / 400u * uint32_t(std::max(objects, 400)));
  kyTaskManagerCreate(uint32_t(objects + 112), 64);
  gmObjSysCreate(960, 720, 4, 0xEFFB, 0.0f, 100.0f);
  for (int i = 0; i < objects; ++i) {
    const uint16_t priority = static_cast<uint16_t>(0x1100 + (i * 131) % 0x900);
    GM_OBJ_WORK* o = gmObjCreate(priority, 4, 0, sizeof(GM_OBJ_WORK));
    if (!o) {
      state.SkipWithError("the object pool ran out: build with more object slots");
      break;
    }
    if (i % 10 != 0) o->draw = benchDraw;
  }
  kyTaskManagerRun(kyDefaultTaskManager);  // the new tasks take their places
  for (auto _ : state) {
    gmHookDrawOrder();
    benchmark::DoNotOptimize(gmObjSys.drawHead);
  }
  // Seconds per object (printed with its SI prefix: 10n is 10 ns).
  state.counters["s_per_object"] =
      benchmark::Counter(double(objects), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  gmObjSysKillAll();
  for (int i = 0; i < 8 && gmObjSysTask(); ++i) kyTaskManagerRun(kyDefaultTaskManager);
  kyTaskManagerDestroy(kyDefaultTaskManager);
  kyHeapTerm();
}
BENCHMARK(drawOrder)->RangeMultiplier(2)->Range(128, 4096)->Arg(400)->Unit(benchmark::kMicrosecond);

}  // namespace
