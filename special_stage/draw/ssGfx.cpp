/*
 * Treats the stage's passes and its snapshot target as a single unit for building and releasing.
 * The work is started by the build and release calls and carried forward by the two queries, which
 * must be polled until they answer 1. The table of pass functions has to be set before the module
 * is created, as the passes are made at that point.
 */
#include "special_stage/draw/ssGfx.h"

#include <new>

#include "game/manager/effects/gmSnap.h"

namespace {

struct SsGfxModule {
  ss::gr::CPass* passes[kSsGfxPassCount] = {};
  int32_t built = 0;
  KY_REQUEST_TICKET loadJob = -1;
  KY_REQUEST_TICKET releaseJob = -1;
  int32_t releaseDue = 0;  // the target's release waits for its load
};

SS_GFX_PASSES gPasses{};
SsGfxModule* gGfx = nullptr;

// A job that has finished is forgotten (-1); 1 while one runs.
int jobRunning(KY_REQUEST_TICKET& job) {
  if (job >= 0 && kyRenderRequestDone(job)) job = -1;
  return job >= 0 ? 1 : 0;
}

int anyPass(bool (*test)(const ss::gr::CPass&)) {
  for (ss::gr::CPass* pass : gGfx->passes) {
    if (pass && test(*pass)) return 1;
  }
  return 0;
}

void snapReleaseStart() {
  // Cleared first, so that the polling query starts the target's release only once.
  gGfx->releaseDue = 0;
  gGfx->releaseJob = gPasses.snapRelease ? gPasses.snapRelease(gmSnapTarget()) : -1;
}

}  // namespace

void ssGfxPassesSet(const SS_GFX_PASSES& passes) {
  gPasses = passes;
}

const SS_GFX_PASSES& ssGfxPasses() {
  return gPasses;
}

void ssGfxCreate() {
  if (gGfx) return;
  gGfx = new (std::nothrow) SsGfxModule();
  if (!gGfx) return;
  for (int32_t n = 0; n < kSsGfxPassCount; ++n) gGfx->passes[n] = gPasses.create ? gPasses.create(n) : nullptr;
  // A target that already exists is kept.
  if (!gmSnapTarget()) gmSnapTargetInit();
}

void ssGfxDelete() {
  if (gGfx) {
    for (int32_t n = kSsGfxPassCount - 1; n >= 0; --n) delete gGfx->passes[n];
    delete gGfx;
    gGfx = nullptr;
  }
  // Outside the test, so the target is destroyed even when there is no module.
  gmSnapTargetDestroy();
}

int ssGfxExists() {
  return gGfx ? 1 : 0;
}

ss::gr::CPass* ssGfxPass(int32_t pass) {
  return gGfx && pass >= 0 && pass < kSsGfxPassCount ? gGfx->passes[pass] : nullptr;
}

void ssGfxBuild() {
  if (!gGfx) return;
  gGfx->built = 0;
  for (ss::gr::CPass* pass : gGfx->passes) {
    if (pass) pass->Build();
  }
  gGfx->loadJob = gPasses.snapLoad ? gPasses.snapLoad(gmSnapTarget()) : -1;
}

int ssGfxIsBuilt() {
  if (!gGfx || gGfx->built) return 1;
  if (anyPass([](const ss::gr::CPass& p) { return p.IsBusy() || !p.IsReady(); })) return 0;
  if (jobRunning(gGfx->loadJob)) return 0;
  gGfx->built = 1;
  return 1;
}

void ssGfxRelease() {
  if (!gGfx) return;
  // Set even if the build never finished. With 0 here the released query would answer 1 at once,
  // while passes or the load were still running.
  gGfx->built = 1;
  for (ss::gr::CPass* pass : gGfx->passes) {
    if (pass) pass->Release();
  }
  gGfx->releaseDue = 1;
  // With the load still running, releaseDue stays 1 and the released query starts the release
  // later.
  if (!jobRunning(gGfx->loadJob)) snapReleaseStart();
}

int ssGfxIsReleased() {
  if (!gGfx || !gGfx->built) return 1;
  if (anyPass([](const ss::gr::CPass& p) { return p.IsBusy() || p.IsReady(); })) return 0;
  // A load still running when the release began is waited out first; its
  // target's release follows.
  if (jobRunning(gGfx->loadJob)) return 0;
  if (gGfx->releaseDue) snapReleaseStart();
  if (jobRunning(gGfx->releaseJob)) return 0;
  // Asked again on each poll until the target reports that it is gone; only then does the module
  // count as released.
  if (!gmSnapTargetRelease(gmSnapTarget())) return 0;
  gGfx->built = 0;
  return 1;
}
