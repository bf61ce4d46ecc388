// The stage's use of the post-effect manager: start with the stage's draw
// settings, the stage settings record, and the task "GM_PFX_UPDATE" that
// feeds the manager every frame.
#include <cstring>

#include "framework/gsTask.h"
#include "game/manager/effects/gmPfx.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmStageEnv.h"

namespace {

// What the update task keeps: the stage's base values and the smoothing
// targets of the tone key and white point.
struct PfxUpdateWork {
  // Starting values taken when the task is created; their tone key and white point go to
  // gmPfxSmooth beside the targets.
  GM_PFX_STAGE_SETTINGS base;
  // Index 0 is the tone key and index 1 the white point, the same order as in active.
  float target[2];
  // Raised by gmPfxSetToneTargets and handed to gmPfxSmooth by address, one flag per value.
  uint8_t active[2];
};

GS_TASK_HEAD* gPfxUpdateTask = nullptr;
// Points into the task's own extra block, so it is set and cleared together with gPfxUpdateTask
// and must not be used after the task is destroyed.
PfxUpdateWork* gPfxUpdateWork = nullptr;
// Kept outside the work block so that a request can be made before the task exists and outlasts
// its end.
int gPfxCapture = 0;

void pfxUpdateMain(GS_TASK_HEAD*) {
  GM_PFX_MANAGER* m = gmPfxManager();
  PfxUpdateWork* w = gPfxUpdateWork;
  if (!m || !w) return;
  // gmPfxTexture gives null until its load is done, so this asks again each frame until a map is
  // there.
  if (!m->distortMap) gmPfxSetDistortMap(m, gmPfxTexture());
  GM_PFX_STAGE_SETTINGS s;
  // Read back from the manager instead of from base: smoothing goes on from the present value, and
  // switches changed elsewhere, as by gmPfxLetterBox, are not overwritten.
  gmPfxReadSettings(&s, m);
  const bool paused = (gmObjSys.sysFlags & kGmSysPaused) != 0;
  // A pause only holds the smoothing; the update and the draw below still run, and the draw is
  // told of the pause.
  if (!paused) {
    s.toneKey = gmPfxSmooth(s.toneKey, w->target[0], w->base.toneKey, &w->active[0]);
    s.toneWhite = gmPfxSmooth(s.toneWhite, w->target[1], w->base.toneWhite, &w->active[1]);
  }
  gmPfxApplySettings(m, s);
  gm::CPfxParam p;
  gmPfxGetParams(&p, m);
  p.captureOn = gPfxCapture ? 1 : 0;
  gmPfxSetParams(m, p);
  gmPfxUpdate(m);
  gmPfxDraw(m, paused ? 1 : 0);
  gmPfxShrinkViewport(m);
}

void pfxUpdateDestroy(GS_TASK_HEAD*) {
  gPfxUpdateTask = nullptr;
  gPfxUpdateWork = nullptr;
}

}  // namespace

void gmPfxApplySettings(GM_PFX_MANAGER* m, const GM_PFX_STAGE_SETTINGS& s) {
  if (!m) return;
  gm::CPfxParam p;
  // The whole block is fetched first so that fields the stage settings lack, such as captureOn and
  // fakeBlurOn, go back unchanged.
  gmPfxGetParams(&p, m);
  p.bloomOn = s.bloomOn;
  p.godrayOn = s.godrayOn;
  p.toneOn = s.toneOn;
  p.shrinkOn = s.shrinkOn;
  p.shrinkClear = s.shrinkClear;
  p.bloomThreshold = s.bloomThreshold;
  p.bloomWeight = s.bloomWeight;
  p.godrayLength = s.godrayLength;
  p.godrayStrength = s.godrayStrength;
  p.toneKey = s.toneKey;
  p.toneWhite = s.toneWhite;
  gmPfxSetParams(m, p);
}

void gmPfxReadSettings(GM_PFX_STAGE_SETTINGS* s, const GM_PFX_MANAGER* m) {
  if (!s || !m) return;
  gm::CPfxParam p;
  gmPfxGetParams(&p, m);
  *s = GM_PFX_STAGE_SETTINGS{p.bloomOn,        p.godrayOn,    p.toneOn,         p.shrinkOn,
                             p.shrinkClear,    p.bloomThreshold, p.bloomWeight, p.godrayLength,
                             p.godrayStrength, p.toneKey,     p.toneWhite};
}

int gmPfxStageStart() {
  GM_PFX_MANAGER* m = gmPfxManager();
  if (!m) return 0;
  gmPfxStart(m, gmPfxStageSettings());
  int all = 1;
  // No early exit: a pass that fails makes the result 0, but the remaining ones are still enabled.
  for (int pass = 0; pass < kGmPfxPasses; ++pass)
    if (!gmPfxEnablePass(m, pass)) all = 0;
  return all;
}

int gmPfxStageIsReady() {
  GM_PFX_MANAGER* m = gmPfxManager();
  return m && m->active && m->refCount > 0 && gmPfxPoll(m);
}

void gmPfxUpdateTaskCreate() {
  if (gPfxUpdateTask) return;
  // Group 5 (mask 0x20), pause level 0, priority 0x4000.
  GS_TASK_HEAD* head = gsTaskCreate("GM_PFX_UPDATE", 5, pfxUpdateMain, pfxUpdateDestroy, 0, 0, 0x4000,
                                    sizeof(PfxUpdateWork));
  if (!head) return;
  auto* w = static_cast<PfxUpdateWork*>(head->extra);
  std::memset(w, 0, sizeof *w);
  // Both globals must be set before gmPfxSetToneTargets is called below, since it returns at once
  // without a work block.
  gPfxUpdateTask = head;
  gPfxUpdateWork = w;
  GM_PFX_MANAGER* m = gmPfxManager();
  gmPfxReadSettings(&w->base, m);
  // From stage 28 on, base stays as read from the manager and the smoothing flags stay 0.
  if (gmStageNo < 28) {
    GM_ENV_POSTFX env{};
    gmEnvGetPostFx(&env);
    w->base = GM_PFX_STAGE_SETTINGS{env.bloomOn,        env.godRayOn,       env.toneMapOn,   0,
                                    w->base.shrinkClear, env.bloomThreshold, env.bloomWeight, env.godRayLength,
                                    env.godRayStrength, env.toneMapKey,     env.toneMapWhite};
    gmPfxApplySettings(m, w->base);
    gmPfxSetToneTargets(env.toneMapKey, env.toneMapWhite);
  }
}

void gmPfxUpdateTaskEnd() {
  // The globals are not cleared here but in pfxUpdateDestroy, so gmPfxUpdateTaskRunning follows
  // the task's destruction, not this call.
  if (gPfxUpdateTask) kyTaskEnd(gPfxUpdateTask->task);
}

int gmPfxUpdateTaskRunning() {
  return gPfxUpdateTask ? 1 : 0;
}

void gmPfxSetToneTargets(float key, float white) {
  if (!gPfxUpdateWork) return;
  gPfxUpdateWork->target[0] = key;
  gPfxUpdateWork->target[1] = white;
  gPfxUpdateWork->active[0] = gPfxUpdateWork->active[1] = 1;
}

void gmPfxSetCapture(int on) {
  gPfxCapture = on;
}

int gmPfxCaptureRequested() {
  return gPfxCapture;
}

// Stand-in: the letter box is the shrink pass with its black clear; no bar
// height or reduced render size of its own is known.
void gmPfxLetterBox() {
  GM_PFX_MANAGER* m = gmPfxManager();
  if (!m) return;
  gm::CPfxParam p;
  gmPfxGetParams(&p, m);
  p.shrinkOn = 1;
  p.shrinkClear = 1;
  gmPfxSetParams(m, p);
}

void gmPfxResultFreeze(GM_PFX_MANAGER* m) {
  if (!m) return;
  gm::CPfxParam p;
  gmPfxGetParams(&p, m);
  // The shrink and capture switches are left as they are.
  p.bloomOn = p.godrayOn = p.toneOn = p.fakeBlurOn = 0;
  gmPfxSetParams(m, p);
}
