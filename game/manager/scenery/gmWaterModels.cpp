// The water models of the stages below 28: three surface models and the
// water body, instances of the two model sets the load registers, placed at
// the screen centre every frame and drawn by "GM WATER SURFACE_VI2_DRAW".
#include <cstring>

#include "framework/gsTask.h"
#include "framework/kyArchive.h"
#include "framework/kyDraw.h"
#include "framework/kyRenderImmediate.h"
#include "framework/kyScreenCopy.h"
#include "framework/kyTask.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/effects/gmRippleView.h"
#include "game/manager/effects/gmScreenBind.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/manager/scenery/gmWater.h"
#include "game/manager/scenery/gmWaterMesh.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmResTable.h"
#include "game/objects/gmStageHooks.h"
#include "graphics/qxDevice.h"
#include "graphics/qxShaderSelect.h"

namespace {

// Creates, places and draws four water model tasks on the water stages that are not campaign
// stages. gmWaterCreate registers two model sets, gmWaterModelsStart makes one task per table row,
// and each task then places its own model every frame from the camera. gmWaterModelsDraw queues
// the models with callbacks that bind textures and constants later on the render thread, so what
// those need travels by pointer. The tasks are reached through gmWater.modelTask, whose slots can
// be null. On campaign stages gmWaterCreate builds a mesh instead and no model task is made.
constexpr uint16_t kWaterModelPriority = 0x200A;
constexpr int kWaterModelGroup = 5;
constexpr uint32_t kWaterHidden = 0x20;
constexpr uint32_t kWaterCopyKey = 9;
constexpr uint32_t kWaterVolumeKey = 4;
constexpr uint32_t kWaterBodyKey = 32;

// Which model of which set each water model copies, and the texture
// animation bound to it: surface models 1, 0 and 2 with animations 0, 1 and
// 2 of slot 2178, the body's model 0 with animation 0 of slot 2187.
struct WaterModelRow {
  int32_t body;  // 0 the surface set, 1 the body set
  int32_t model;
  int32_t animSlot;
  int32_t anim;
  uint32_t key;
};
// The row order matters: the row number is kept as the work's index, and the code gives index 1
// half alpha and index 2 the screen copy and the hidden test. Moving a row means changing those
// tests too.
constexpr WaterModelRow kWaterRows[kGmWaterModels] = {
    {0, 1, kGmWaterSurfaceAnimSlot, 0, 0},
    {0, 0, kGmWaterSurfaceAnimSlot, 1, kWaterCopyKey},
    {0, 2, kGmWaterSurfaceAnimSlot, 2, kWaterVolumeKey},
    {1, 0, kGmWaterBodyAnimSlot, 0, kWaterBodyKey},
};

GM_WATER_MODEL_WORK* waterModelOf(GS_TASK_HEAD* head) { return static_cast<GM_WATER_MODEL_WORK*>(head->extra); }

bool waterModelsHere() { return gmWaterIsStage(gmStageNo) && !gmStageIsCampaign(gmStageNo); }

// Render thread: the ripple normal map in texture slot 0 (none while the
// ripple target does not exist).
void waterRippleBindRt(void* arg) {
  const auto* d = static_cast<const GM_RIPPLE_DRAW_DATA*>(arg);
  if (!d || !d->pattern) return;
  QX_SAMPLER_STATES s;
  qxSamplerStatesInit(&s);
  s.value[PL_SAMP_MAGFILTER - 1] = PL_TEXF_LINEAR;
  s.value[PL_SAMP_MINFILTER - 1] = PL_TEXF_LINEAR;
  QX_MATRIX identity;
  qxMatrixIdentity(&identity);
  qxSetGlobalTexture(0, d->pattern->texture[0], &identity, &s);
}

// What the volume's draw hands the render thread: whether the frame copies
// the screen, and the shader constants of the frame.
struct WaterVolumeRt {
  int32_t copy;
  GM_WATER_CONSTS consts;
};

void waterVolumeBindRt(void* arg) {
  const auto* v = static_cast<const WaterVolumeRt*>(arg);
  if (!v) return;
  // The flag was taken when the draw was queued, but the target is looked up again now. If there
  // is no target any more, slot 1 is left as it was.
  if (const KY_RENDER_TARGET* copy = v->copy ? gmWaterScreenCopyRt() : nullptr) gmScreenTextureBind(1, copy->texture[0]);
  for (uint32_t r = 0; r < 4; ++r) qxSetUserUniform(r, v->consts.c[r][0], v->consts.c[r][1], v->consts.c[r][2], v->consts.c[r][3]);
}

// Render thread: the screen so far into the current screen copy.
void waterScreenCopyRt(void*, uint32_t, uint32_t) {
  KY_RENDER_TARGET* target = gmWaterScreenCopyRt();
  if (target && target->texture[0]) kyRenderCopyTarget(target, nullptr);
}

void waterModelMain(GS_TASK_HEAD* head) {
  GM_WATER_MODEL_WORK* w = waterModelOf(head);
  // Polled ahead of the early returns, so the model still gets its poll while there is no water
  // level or no camera.
  gmModelPoll(&w->model);
  if (gmWaterLevel == kGmWaterNone) return;
  const GM_CAMERA* cam = gmCameraGet(0);
  if (!cam) return;
  const auto* proj = reinterpret_cast<const QX_MATRIX*>(&cam->projection);
  const auto* view = reinterpret_cast<const QX_MATRIX*>(&cam->view);
  // The depth goes in as set at creation; only x and y are taken back from the placement. Index 2
  // is the one model placed with the extra argument true.
  gmWaterModelPlace(&w->place, proj, view, w->widthScale, w->depth, w->index == 2, gmObjSys.screenW,
                    gmObjSys.screenH);
  w->x = w->place.x;
  w->y = w->place.y;
  if (w->place.hidden) {
    w->flags |= kWaterHidden;
  } else {
    w->flags &= ~kWaterHidden;
  }
  // The texture follows the placement so the pattern stays put in the world.
  KY_RENDER_STATE& rs = w->model.renderState;
  rs.overrides |= KY_OVR_TEXOFFSET;
  rs.texOffset[0] = KY_TEXOFFSET_OVR{KY_MODE_REPLACE, w->place.texOffset, 0.0f};
}

void waterModelDestroy(GS_TASK_HEAD* head) {
  GM_WATER_MODEL_WORK* w = waterModelOf(head);
  // Clears a slot only while it still holds this task, so a destroy that runs after
  // gmWaterModelsStart has refilled the table leaves the new entries alone.
  for (GS_TASK_HEAD*& t : gmWater.modelTask)
    if (t == head) t = nullptr;
  gmModelReleaseAnims(&w->model);
}

GS_TASK_HEAD* waterModelCreate(int32_t index) {
  const WaterModelRow& row = kWaterRows[index];
  int32_t count = 0;
  GM_MODEL* set = gmModelSetKept(row.body ? kGmWaterBodySlot : kGmWaterSurfaceSlot, &count);
  GS_TASK_HEAD* head = gsTaskCreate("GM WATER MODEL", kWaterModelGroup, waterModelMain, waterModelDestroy, 0, 0,
                                    kWaterModelPriority, sizeof(GM_WATER_MODEL_WORK));
  if (!head) return nullptr;
  GM_WATER_MODEL_WORK* w = waterModelOf(head);
  // Zeroing matters beyond tidiness: when the set or the model is missing, modelObj stays null and
  // waterModelDraw skips the instance, while its task goes on running.
  std::memset(static_cast<void*>(w), 0, sizeof *w);
  w->index = index;
  // Stand-in: neutral width and depth scales.
  w->widthScale = 1.0f;
  w->depthScale = 1.0f;
  w->depth = gmDepthLayer(kGmWaterModelDepthLayer);
  if (set && row.model < count) {
    gmModelCopy(&set[row.model], &w->model);
    w->model.drawKey = row.key;
    GM_RES_SLOT* slot = gmResSlot(row.animSlot);
    // The data is checked and prepared as an archive before it is used as one. If either step
    // fails, only the texture animation is lost and the model stays.
    if (slot && gmIsKyb(slot->data, slot->size) &&
        gmKybPrepare(static_cast<KY_ARCHIVE*>(slot->data), slot->size))
      gmModelLoadTexAnim(static_cast<KY_ARCHIVE*>(slot->data), &w->model, 0, slot, nullptr, row.anim, 64, 16);
    if (index == 1) {
      KY_RENDER_STATE& rs = w->model.renderState;
      rs.overrides |= KY_OVR_ALPHA;
      // The alpha is multiplied, not replaced: a material alpha of 0.8 comes out as 0.4.
      rs.alphaMode = KY_MODE_MULTIPLY;
      rs.alpha = 0.5f;
    }
  }
  return head;
}

// Draws one water model through the object draw at its place.
void waterModelDraw(GM_WATER_MODEL_WORK* w, GM_MODEL_RT_CB bind, void* arg) {
  GM_MODEL* m = &w->model;
  if (!m->modelObj || !(m->flags & kGmModelBuilt)) return;
  // The callback and its argument are set for this one draw and cleared after it, because the
  // volume passes draw-allocated memory that the model must not keep a pointer to.
  m->drawCb = bind;
  m->drawCbArg = arg;
  const GM_VEC3 pos{w->x, w->y, w->depth};
  const GM_VEC3 scale{w->widthScale, 1.0f, w->depthScale};
  const uint16_t angles[3] = {0, 0, 0};
  uint32_t disp = kGmDispRenderState;
  gmModelDraw(&pos, m, angles, &scale, &disp);
  m->drawCb = nullptr;
  m->drawCbArg = nullptr;
}

}  // namespace

void gmWaterScreenCopy(uint32_t key) {
  // Records on the game side whether a copy target exists, for the volume to read. The call is
  // queued either way, as waterScreenCopyRt makes its own test.
  gmWater.screenCopy = kyScreenCopy.made ? 1 : 0;
  kyDrawPushCall(key, waterScreenCopyRt, nullptr, 0);
}

KY_RENDER_TARGET* gmWaterScreenCopyRt() { return kyScreenCopy.made ? kyScreenCopyCurrent() : nullptr; }

void gmWaterModelsStart() {
  if (!waterModelsHere()) return;
  // Ends the earlier tasks first, so a second start does not leave two sets of models running.
  gmWaterModelsEnd();
  for (int32_t i = 0; i < kGmWaterModels; ++i) gmWater.modelTask[i] = waterModelCreate(i);
}

void gmWaterModelsEnd() {
  // The slots are not cleared here; waterModelDestroy does that for each task when it goes.
  for (GS_TASK_HEAD* t : gmWater.modelTask)
    if (t) kyTaskEnd(t->task);
}

GM_WATER_MODEL_WORK* gmWaterModel(int32_t index) {
  if (index < 0 || index >= kGmWaterModels || !gmWater.modelTask[index]) return nullptr;
  return waterModelOf(gmWater.modelTask[index]);
}

void gmWaterModelsDraw() {
  // Reset before the early returns, so the flag reads 0 in a frame that draws no water or hides
  // the volume.
  gmWater.screenCopy = 0;
  if (!gmWater.surface || !gmWater.surface->enabled || gmWaterLevel == kGmWaterNone) return;
  const GM_CAMERA* cam = gmCameraGet(0);
  if (!cam) return;
  GM_RIPPLE_DRAW_DATA* ripple = gmRippleViewDrawData();
  // One camera call for each draw key used in kWaterRows; a row with a new key needs its own call
  // here.
  gmDrawSetCamera(0, cam, 0);
  gmDrawSetCamera(0, cam, kWaterCopyKey);
  gmDrawSetCamera(0, cam, kWaterVolumeKey);
  gmDrawSetCamera(0, cam, kWaterBodyKey);
  if (GM_WATER_MODEL_WORK* w = gmWaterModel(0)) waterModelDraw(w, waterRippleBindRt, ripple);
  if (GM_WATER_MODEL_WORK* w = gmWaterModel(1)) {
    w->model.setting[0] = 0.5f;
    waterModelDraw(w, waterRippleBindRt, ripple);
  }
  if (GM_WATER_MODEL_WORK* w = gmWaterModel(2)) {
    if (!(w->flags & kWaterHidden)) {
      // Must come before the flag is read into the volume's data below, since this call sets it.
      // If the allocation fails, the copy is still queued but the volume is not drawn that frame.
      gmWaterScreenCopy(kWaterCopyKey);
      auto* v = static_cast<WaterVolumeRt*>(kyDrawAlloc(sizeof(WaterVolumeRt)));
      if (v) {
        v->copy = gmWater.screenCopy;
        gmWaterSetShaderConsts(&v->consts, reinterpret_cast<const QX_MATRIX*>(&cam->view), cam->eye.x);
        waterModelDraw(w, waterVolumeBindRt, v);
      }
    }
  }
  if (GM_WATER_MODEL_WORK* w = gmWaterModel(3)) waterModelDraw(w, nullptr, nullptr);
}

// --- loading --------------------------------------------------------------------

void gmWaterCreate() {
  if (!gmWaterIsStage(gmStageNo)) return;
  if (gmStageIsCampaign(gmStageNo)) {
    gmWaterMeshBuild();
    return;
  }
  gmModelSetRegisterSlot(kGmWaterSurfaceSlot, 0);
  gmModelSetRegisterSlot(kGmWaterBodySlot, 0);
}

void gmWaterQueueRelease() {
  // The same stage test as in gmWaterCreate, so only slots registered there are released. The
  // campaign mesh is not touched here.
  if (!gmWaterIsStage(gmStageNo) || gmStageIsCampaign(gmStageNo)) return;
  gmModelSetReleaseSlot(kGmWaterSurfaceSlot);
  gmModelSetReleaseSlot(kGmWaterBodySlot);
}
