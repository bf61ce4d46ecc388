/*
 * Carries the four effect targets (post effects, shadow, ripple, snapshot) through one stage,
 * holding no state itself and asking each module for its own singleton. The prepare step comes
 * first because the load start works on targets that must exist; the tasks are made once the
 * targets are ready and ended before the release.
 */
#include "game/manager/effects/gmStageTargets.h"

#include "game/manager/effects/gmPfx.h"
#include "game/manager/effects/gmRipple.h"
#include "game/manager/effects/gmShadow.h"
#include "game/manager/effects/gmSnap.h"
#include "platform/plCallLog.h"

void gmPfxSingletonsPrepare() {
  plCallLog("gmPfxSingletonsPrepare");
  GM_PFX_MANAGER* m = gmPfxManager();
  if (!m) {
    gmPfxManagerCreate();
  } else if (m->active) {
    gmPfxSetParams(m, gm::CPfxParam{});
  }
  if (GM_SHADOW_TARGET* t = gmShadowTarget()) {
    GM_SHADOW_PARAM p;
    gmShadowParamsDefault(&p);
    gmShadowTargetSetParams(&p, t);
    gmShadowTargetStore(t);
  } else {
    gmShadowTargetCreate();
  }
  if (GM_RIPPLE_TARGET* r = gmRipple()) {
    gmRippleReset(r);
  } else {
    gmRippleCreate();
  }
  if (GM_SNAP_TARGET* s = gmSnapTarget()) {
    gmSnapTargetReset(s);
  } else {
    gmSnapTargetInit();
  }
}

void gmPfxTargetsLoadStart() {
  plCallLog("gmPfxTargetsLoadStart");
  gmPfxStageStart();
  gmShadowStageStart();
  gmRippleStart();
  gmSnapStart();
}

int gmPfxTargetsReady() {
  int ready = gmPfxPoll(gmPfxManager());
  // The &= polls all three each frame even when an earlier one is still busy. The snapshot needs
  // no poll: it builds nothing of its own.
  ready &= gmShadowTargetPoll(gmShadowTarget());
  ready &= gmRipplePoll(gmRipple());
  return ready;
}

void gmPfxTasksCreate() {
  plCallLog("gmPfxTasksCreate");
  gmPfxUpdateTaskCreate();
  gmShadowTaskCreate();
  gmRippleTaskCreate();
}

void gmPfxTasksEnd() {
  plCallLog("gmPfxTasksEnd");
  gmPfxUpdateTaskEnd();
  gmPfxSetDistortMap(gmPfxManager(), nullptr);
  gmShadowTaskEnd();
  gmRippleTaskEnd();
  gmSnapTaskEnd();
}

void gmPfxTargetsReleaseStart() {
  plCallLog("gmPfxTargetsReleaseStart");
  // The result is ignored here; gmPfxTargetsReleased calls the release again until it reports
  // done.
  gmRippleRelease();
  gmShadowTargetFreeTexture(gmShadowTarget());
  gmPfxDisableAll(gmPfxManager());
}

int gmPfxTargetsReleased() {
  bool wait = false;
  // Each existing target in turn: released and deleted, or waited for.
  auto step = [&wait](bool exists, int (*release)(), void (*destroy)()) {
    // A target that is already gone counts as released, so the function can be called every frame
    // until all four are deleted.
    if (!exists) return;
    if (release()) {
      destroy();
    } else {
      wait = true;
    }
  };
  step(gmSnapTarget() != nullptr, gmSnapRelease, gmSnapTargetDestroy);
  step(gmRipple() != nullptr, gmRippleRelease, gmRippleDestroy);
  step(gmShadowTarget() != nullptr, [] {
    gmShadowTargetFreeTexture(gmShadowTarget());
    return gmShadowTargetRelease(gmShadowTarget());
  }, gmShadowTargetDestroy);
  step(gmPfxManager() != nullptr, [] {
    gmPfxDisableAll(gmPfxManager());
    return gmPfxRelease(gmPfxManager());
  }, gmPfxManagerDestroy);
  return wait ? 0 : 1;
}
