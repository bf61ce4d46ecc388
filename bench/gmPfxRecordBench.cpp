// Recording one post-effect frame with every pass on: the pass record and
// its commands, the composite record and the shrink viewport callbacks.
// Goal: 50 us per frame (with shadow, ripple and snapshot, once they record).
#include <benchmark/benchmark.h>

#include <new>

#include "framework/kyDraw.h"
#include "framework/kyMalloc.h"
#include "game/manager/gmPfx.h"
#include "platform/plRegion.h"

namespace {

void pfxRecordFrame(benchmark::State& state) {
  plRegionInit();
  kyHeapInit(32u << 20);
  kyDrawMemInit(0x20000, 0x100000, 0x100000);
  kyDrawRingReset();
  GM_PFX_MANAGER* m = gmPfxManagerCreate();
  gmPfxStart(m, gmPfxStageSettings());
  // Recording needs only the flags: no device is involved.
  for (int p = 0; p < kGmPfxPasses; ++p) m->built[p] = m->requested[p] = 1;
  m->refCount = kGmPfxPasses;
  for (auto _ : state) {
    gmPfxUpdate(m);
    gmPfxDraw(m, 0);
    gmPfxShrinkViewport(m);
    kyDrawListSwap();
    kyDrawListAcquire();  // the render side takes the list, so the ring never fills
  }
  for (int p = 0; p < kGmPfxPasses; ++p) m->built[p] = 0;
  m->refCount = 0;
  gmPfxRelease(m);
  gmPfxManagerDestroy();
  kyDrawMemTerm();
  kyHeapTerm();
}
BENCHMARK(pfxRecordFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
