// Recording one frame of the stage's render targets with everything on: the
// post effects' pass record and commands, the composite record and the
// shrink viewport callbacks; the shadow map's begin and end commands; the
// water ripples' counters, three passes, light matrix and the block map's
// draw data; and a snapshot capture. Goal: 50 us per frame.
#include <benchmark/benchmark.h>

#include <new>

#include "framework/kyDraw.h"
#include "framework/kyMalloc.h"
#include "game/manager/effects/gmPfx.h"
#include "game/manager/effects/gmRipple.h"
#include "game/manager/effects/gmShadow.h"
#include "game/manager/effects/gmSnap.h"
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
  GM_SHADOW_TARGET* shadow = gmShadowTargetCreate();
  shadow->active = shadow->textureCreated = shadow->params.enabled = 1;
  shadow->beginKey = 24;
  shadow->beginHandler = 13;
  shadow->endKey = 26;
  shadow->endHandler = 14;
  GM_RIPPLE_TARGET* ripple = gmRippleCreate();
  ripple->active = 1;
  ripple->settings = gmRippleStageSettings();
  for (int p = 0; p < 3; ++p) ripple->built[p] = ripple->enabled[p] = 1;
  ripple->markLevel = 2992;
  GM_SNAP_TARGET* snap = gmSnapTargetInit();
  static KY_RENDER_TARGET destination{};
  snap->active = snap->bufferCreated = snap->capturing = 1;
  snap->captureKey = snap->followKey = 6;
  snap->captureHandler = 21;
  snap->followHandler = 20;
  snap->destination = &destination;
  const QX_VECTOR point{100.0f, -20.0f, 0.0f};
  uint16_t level = 3100;
  for (auto _ : state) {
    gmPfxUpdate(m);
    gmPfxDraw(m, 0);
    gmPfxShrinkViewport(m);
    gmShadowTargetSetup(&point, shadow);
    gmRippleFrame(level, 0);
    benchmark::DoNotOptimize(gmRippleDrawData());
    level = level == 3100 ? 3000 : 3100;  // the water moves: rows are marked
    gmSnapTargetCapture(snap);
    kyDrawListSwap();
    kyDrawListAcquire();  // the render side takes the list, so the ring never fills
  }
  snap->active = 0;
  gmSnapTargetDestroy();
  for (int p = 0; p < 3; ++p) ripple->built[p] = 0;
  ripple->active = 0;
  gmRippleDestroy();
  shadow->active = shadow->textureCreated = 0;
  gmShadowTargetDestroy();
  for (int p = 0; p < kGmPfxPasses; ++p) m->built[p] = 0;
  m->refCount = 0;
  gmPfxRelease(m);
  gmPfxManagerDestroy();
  kyDrawMemTerm();
  kyHeapTerm();
}
BENCHMARK(pfxRecordFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
