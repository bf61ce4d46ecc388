/*
 * Turns game-thread draw requests into commands for the render thread, each a key, a kind and a
 * record in the frame's draw memory. Whatever may change before the draw runs (matrix, camera
 * view, light, pose, palette, alpha) is copied while recording, whereas models and texture lists
 * go by pointer and must outlive the draw. The posed recorders share one record builder, and the
 * instance recorders also clone the model when a material motion applies. The push comes last in
 * each recorder, so an early return leaves no half-filled command behind.
 */
#include "special_stage/draw/ssDraw.h"

#include <cstring>

#include "framework/kyDraw.h"
#include "framework/kyMatrixStack.h"
#include "framework/kyMotion.h"
#include "shell/aoModelCtrl.h"
#include "graphics/qxLight.h"
#include "graphics/qxMaterialMotion.h"
#include "graphics/qxMeshSetup.h"
#include "graphics/qxMotion.h"
#include "graphics/qxObject.h"
#include "graphics/qxShaderKey.h"

namespace {

// Bytes the light record of a kind index's copy takes: every further kind
// shares the one record layout.
bool lightKindOf(int32_t kindIndex, int32_t* kind) {
  // The accepted indexes are one below a power of two, and the kind is the index plus one: 7 gives
  // 8. An index such as 2 returns false and leaves kind unwritten.
  switch (kindIndex) {
    case 0: *kind = QX_LIGHT_PARALLEL; return true;
    case 1: *kind = 2; return true;
    case 3: *kind = 4; return true;
    case 7: *kind = 8; return true;
    case 15: *kind = 16; return true;
    case 31: *kind = 32; return true;
    default: return false;
  }
}

// An optional four-float alpha record copied into draw memory: the address
// of its first float, null without one (or without room).
const float* alphaCopy(const float* alpha) {
  if (!alpha) return nullptr;
  auto* copy = static_cast<float*>(kyDrawAlloc(4 * sizeof(float)));
  if (copy) std::memcpy(copy, alpha, 4 * sizeof(float));
  return copy;
}

// Clears the record first, so pose, nodeExtra, hook and alpha are null unless the caller sets
// them. The current matrix is read here, so callers must set it before recording. base points into
// the record itself, so a record copied elsewhere would still refer to the first one's matrix.
SS_DRAW_POSED* posedAlloc(QX_OBJECT* model, QX_TEXLIST* texList, uint32_t flagsA, uint32_t flagsB) {
  auto* r = static_cast<SS_DRAW_POSED*>(kyDrawAlloc(sizeof(SS_DRAW_POSED)));
  if (!r) return nullptr;
  *r = SS_DRAW_POSED{};
  r->model = model;
  r->texList = texList;
  r->flagsA = flagsA;
  r->flagsB = flagsB;
  r->baseCopy = *kyMatrixCurrent();
  r->base = &r->baseCopy;
  return r;
}

// The palette recorder's material hook: a shaded material's mode word gets
// bit 0x8 for the default set-up and is put back afterwards.
int32_t paletteMaterialHook(QX_DRAW_CONTEXT* ctx, const void*) {
  const QX_MATERIAL_ENTRY* entry = ctx ? ctx->materialEntry : nullptr;
  if (!entry || !(entry->flags & (kQxMaterialShaded | kQxMaterialHasProfile)) || !entry->header.get())
    return qxMaterialCallbackDefault(ctx);
  // Changed for this set-up alone (the forced flag makes it run anew).
  QX_MATERIAL* material = entry->header.get();
  // The material belongs to the model being drawn, which the palette recorder does not clone, so
  // both words must be restored or later draws would inherit them. For example, flags 0x3 become
  // 0xB during the call and 0x3 again after it.
  const uint32_t kept = material->flags;
  const uint32_t force = ctx->force;
  material->flags = kept | 0x8u;
  ctx->force = 1;
  const int32_t drawn = qxMaterialCallbackDefault(ctx);
  material->flags = kept;
  ctx->force = force;
  return drawn;
}

// Null when there is no material table or the selection is outside 0 to materialCapacity - 1; the
// entry itself may also be null. The caller then draws the model with its own materials.
const QX_MOTION* materialMotionOf(const KY_MOTION* player) {
  if (!player->materials || player->materialSelected < 0 || player->materialSelected >= player->materialCapacity)
    return nullptr;
  return player->materials[player->materialSelected];
}

// The instance recorders: the model player's model with its own materials
// at its material motion, the pose player's pose.
void pushInstance(uint32_t key, const KY_MOTION* posePlayer, const KY_MOTION* modelPlayer, QX_TEXLIST* texList,
                  uint32_t flagsA, uint32_t flagsB, const float* alpha) {
  if (!posePlayer || !modelPlayer || !modelPlayer->model) return;
  const QX_OBJECT* model = modelPlayer->model;
  QX_OBJECT* drawn = const_cast<QX_OBJECT*>(model);
  const QX_MOTION* matMotion = materialMotionOf(modelPlayer);
  // The motion is applied to a clone in draw memory, so players sharing a model can each be at a
  // different material frame. Cloning must precede applying, and a failed clone drops the draw.
  if (matMotion) {
    const uint32_t size = qxObjectCloneSize(model, matMotion);
    void* clone = size ? kyDrawAlloc(size) : nullptr;
    if (!clone) return;
    drawn = qxObjectCloneMaterials(clone, model, matMotion);
    if (!drawn) return;
    qxObjectApplyMaterialMotion(drawn, model, matMotion, modelPlayer->materialFrame);
  }
  SS_DRAW_POSED* r = posedAlloc(drawn, texList, flagsA, flagsB);
  if (!r) return;
  // The smaller count keeps the copy within both node lists: 30 pose nodes with a 24-node model
  // copy 24.
  const int32_t nodes = posePlayer->nodeCount < modelPlayer->nodeCount ? posePlayer->nodeCount : modelPlayer->nodeCount;
  // Without a final pose the record's pose stays null, which means the rest pose.
  if (posePlayer->finalPose && nodes > 0) {
    auto* pose = static_cast<QX_NODE_TRS*>(kyDrawAlloc(uint32_t(nodes) * uint32_t(sizeof(QX_NODE_TRS))));
    if (!pose) return;
    std::memcpy(pose, posePlayer->finalPose, size_t(nodes) * sizeof(QX_NODE_TRS));
    r->pose = pose;
  }
  // A failed alpha copy does not drop the draw; it goes out with no alpha factor.
  r->alpha = alphaCopy(alpha);
  kyDrawPush(key, kSsDrawPosed2, r);
}

}  // namespace

void ssDrawPushCamera(const QX_CAMERA* camera, uint32_t key) {
  auto* record = static_cast<SS_DRAW_CAMERA*>(kyDrawAlloc(sizeof(SS_DRAW_CAMERA)));
  if (!record) return;
  qxCameraViewUp(&record->view, camera);
  record->fov = camera->fov;
  record->aspect = camera->aspect;
  record->nearZ = camera->nearZ;
  record->farZ = camera->farZ;
  kyDrawPush(key, kSsDrawCamera, record);
}

void ssDrawPushLight(int32_t kindIndex, uint32_t key, int32_t slot, const QX_LIGHT* light) {
  int32_t kind = 0;
  if (!light || !lightKindOf(kindIndex, &kind)) return;
  // The whole QX_LIGHT is copied whatever the kind, so light must point at a full one.
  auto* copy = static_cast<QX_LIGHT*>(kyDrawAlloc(sizeof(QX_LIGHT)));
  auto* r = static_cast<SS_DRAW_LIGHT*>(kyDrawAlloc(sizeof(SS_DRAW_LIGHT)));
  if (!copy || !r) return;
  *copy = *light;
  *r = SS_DRAW_LIGHT{slot, copy, kind};
  kyDrawPush(key, kSsDrawLightLoad, r);
}

void ssDrawPushPosed(uint32_t key, QX_OBJECT* model, QX_TEXLIST* texList, uint32_t flagsA, uint32_t flagsB,
                     const float* alpha) {
  SS_DRAW_POSED* r = posedAlloc(model, texList, flagsA, flagsB);
  if (!r) return;
  r->alpha = alphaCopy(alpha);
  kyDrawPush(key, kSsDrawPosed, r);
}

void ssDrawPushPalette(uint32_t key, QX_OBJECT* model, QX_TEXLIST* texList, const QX_MATRIX* palette,
                       uint32_t flagsA, uint32_t flagsB, const float* alpha) {
  if (!model || !palette) return;
  SS_DRAW_POSED* r = posedAlloc(model, texList, flagsA, flagsB);
  if (!r) return;
  // palette must hold at least nodeCount matrices. With no nodes, nodeExtra stays null and the
  // model is still recorded.
  const int32_t nodes = model->nodeCount > 0 ? model->nodeCount : 0;
  if (nodes > 0) {
    auto* extra = static_cast<QX_MATRIX*>(kyDrawAlloc(uint32_t(nodes) * uint32_t(sizeof(QX_MATRIX))));
    if (!extra) return;
    std::memcpy(extra, palette, size_t(nodes) * sizeof(QX_MATRIX));
    r->nodeExtra = extra;
  }
  r->hook = paletteMaterialHook;
  r->hookData = nullptr;
  r->alpha = alphaCopy(alpha);
  kyDrawPush(key, kSsDrawPosed, r);
}

void ssDrawPushInstance(const KY_MOTION* player, uint32_t key, QX_TEXLIST* texList, uint32_t flagsA,
                        uint32_t flagsB, const float* alpha) {
  pushInstance(key, player, player, texList, flagsA, flagsB, alpha);
}

void ssDrawPushInstancePose(uint32_t key, const KY_MOTION* posePlayer, const KY_MOTION* modelPlayer,
                            QX_TEXLIST* texList, const float* alpha) {
  pushInstance(key, posePlayer, modelPlayer, texList, 0x20000u, 0u, alpha);
}

void ssDrawPushCtrl(uint32_t key, const AO_MODEL_CTRL* ctrl, uint32_t flagsA, uint32_t flagsB, const float* alpha) {
  if (!ctrl || !ctrl->record) return;
  // With a player, the model drawn is the player's own; record then serves only as the test above.
  if (ctrl->player) {
    pushInstance(key, ctrl->player, ctrl->player, ctrl->texList, flagsA, flagsB, alpha);
  } else {
    ssDrawPushPosed(key, ctrl->record, ctrl->texList, flagsA, flagsB, alpha);
  }
}
