// The stage's shadow-map target and its task "GM_SHDW_UPDATE": the frustum
// follows the game camera's zoom, the light looks at the active camera's
// target object.
#include <bit>
#include <new>

#include "framework/gsTask.h"
#include "framework/kyMalloc.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/manager/effects/gmHeapObject.h"
#include "game/manager/effects/gmShadow.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmObjHandle.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmStageEnv.h"
#include "game/objects/gmStageLoad.h"
#include "game/objects/gmStageRefusal.h"

namespace {

// The shadow map's begin and end keys. The models' outline pass draws at the
// key between them (gmDraw.h): it is the pass that writes the casters' depth.
constexpr int32_t kShadowBeginKey = 24;
constexpr int32_t kShadowEndKey = 26;
static_assert(kShadowBeginKey + 1 == int32_t(kGmOutlineKey) && int32_t(kGmOutlineKey) + 1 == kShadowEndKey);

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
  gmShadowTargetStart(gShadow, kShadowBeginKey, 13, kShadowEndKey, 14, shadowCameraRequeue);
}

void gmShadowTaskCreate() {
  if (gShadowTask) return;
  // Group 5 (mask 0x20), pause level 0, priority 0x3800.
  gShadowTask = gsTaskCreate("GM_SHDW_UPDATE", 5, shadowTaskMain, shadowTaskDestroy, 0, 0, 0x3800, 0);
  if (!gShadow || gmStageNo >= 28) return;
  // The stage environment's shadow block: the six bounds (left, right,
  // bottom, top, near, far) the zoom scales; the distance stays the default.
  // The block holds whole numbers (signed words, as the special stage's
  // shadow bounds are), unlike the record's float fields around it.
  uint32_t words[6];
  gmEnvGetShadow(words);
  GM_SHADOW_PARAM p;
  gmShadowTargetGetParams(&p, gShadow);
  float b[6];
  for (int i = 0; i < 6; ++i) b[i] = float(int32_t(words[i]));
  if (!gmStageArchives().stageEnv.data) {
    // No environment file (the stage load named it): the default box, with
    // nothing to refuse.
  } else if (b[0] == b[1] || b[2] == b[3] || b[4] == b[5]) {
    // A box without width, height or depth makes no projection (every
    // shadow caster would be drawn through a matrix of infinities): the
    // stage keeps the default box.
    gmStageRefuse("gmShadow", gmStageArchives().stageEnv.data,
                  "the shadow box of stage %d (x %g to %g, y %g to %g, z %g to %g) has no width, height or depth; the "
                  "default box is used",
                  int(gmStageNo), b[0], b[1], b[2], b[3], b[4], b[5]);
  } else {
    float* bounds[6] = {&p.left, &p.right, &p.bottom, &p.top, &p.nearZ, &p.farZ};
    for (int i = 0; i < 6; ++i) *bounds[i] = b[i];
  }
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
