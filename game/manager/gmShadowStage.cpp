// The stage's shadow-map target and its task "GM_SHDW_UPDATE": the frustum
// follows the game camera's zoom, the light looks at the active camera's
// target object.
#include <bit>
#include <new>

#include "framework/gsTask.h"
#include "framework/kyMalloc.h"
#include "game/manager/gmGameCamera.h"
#include "game/manager/gmHeapObject.h"
#include "game/manager/gmShadow.h"
#include "game/manager/gmGameGlobals.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmObjHandle.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmStageEnv.h"

namespace {

GM_SHADOW_TARGET* gShadow = nullptr;
GS_TASK_HEAD* gShadowTask = nullptr;

void shadowCameraRequeue(uint32_t key) {
  gmCameraDrawCommand(key);
}

void shadowTaskMain(GS_TASK_HEAD*) {
  gmShadowTaskStep();
}

void shadowTaskDestroy(GS_TASK_HEAD*) {
  gShadowTask = nullptr;
}

}  // namespace

GM_SHADOW_TARGET* gmShadowTargetCreate() {
  const bool made = !gShadow;
  GM_SHADOW_TARGET* t = gmHeapObjectMake(gShadow);
  if (t && made) gmShadowTargetReset(t);
  return t;
}

GM_SHADOW_TARGET* gmShadowTarget() {
  return gShadow;
}

void gmShadowTargetDestroy() {
  gmHeapObjectDelete(gShadow);
}

void gmShadowStageStart() {
  gmShadowTargetStart(gShadow, 24, 13, 26, 14, shadowCameraRequeue);
}

void gmShadowTaskCreate() {
  if (gShadowTask) return;
  // Group 5 (mask 0x20), pause level 0, priority 0x3800.
  gShadowTask = gsTaskCreate("GM_SHDW_UPDATE", 5, shadowTaskMain, shadowTaskDestroy, 0, 0, 0x3800, 0);
  if (!gShadow || gmStageNo >= 28) return;
  // The stage environment's shadow block: the six bounds (left, right,
  // bottom, top, near, far) the zoom scales; the distance stays the default.
  uint32_t words[6];
  gmEnvGetShadow(words);
  GM_SHADOW_PARAM p;
  gmShadowTargetGetParams(&p, gShadow);
  float* bounds[6] = {&p.left, &p.right, &p.bottom, &p.top, &p.nearZ, &p.farZ};
  for (int i = 0; i < 6; ++i) *bounds[i] = std::bit_cast<float>(words[i]);
  p.enabled = 1;
  gmShadowTargetSetParams(&p, gShadow);
  gmShadowTargetStore(gShadow);
}

void gmShadowTaskEnd() {
  if (gShadow) {
    GM_SHADOW_PARAM p;
    gmShadowParamsDefault(&p);
    p.enabled = 0;
    gmShadowTargetSetParams(&p, gShadow);
    gmShadowTargetStore(gShadow);
  }
  if (gShadowTask) kyTaskEnd(gShadowTask->task);
}

void gmShadowTaskStep() {
  GM_SHADOW_TARGET* t = gShadow;
  if (!t) return;
  gmShadowTargetZoom(t, gmCameraMgr.zoom);
  QX_VECTOR point{0.0f, 0.0f, 0.0f};
  if (const GM_CAMERA* c = gmCameraGet(gmObjSys.camIndex)) {
    const GM_OBJ_WORK* target = gmObjGet(c->target);
    const GM_VEC3& at = target ? target->pos : c->eye;
    point = QX_VECTOR{at.x, at.y, 0.0f};
  }
  gmShadowTargetSetup(&point, t);
}
