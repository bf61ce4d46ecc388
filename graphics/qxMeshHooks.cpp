// The per-mesh slots of object drawing, filled from the set-up, the material
// callback and the colour passes.
#include "graphics/qxColorPass.h"
#include "graphics/qxMaterialCallback.h"
#include "graphics/qxMeshSetup.h"
#include "graphics/qxShaderMatrix.h"

namespace {
// Fills the per-mesh slots object drawing calls (graphics/qxObject.h):
// skinning palette, world matrices, bone matrices, the material callback,
// the material upload, the flat shader and the colour passes.
void qxMeshHooksFill(QX_MESH_HOOKS* h) {
  h->setSkinPalette = qxShaderSetSkinPalette;
  h->resetWorld = [](QX_DRAW_CONTEXT*) { qxShaderSetBaseMatrix(nullptr); };
  h->meshMatrix = [](QX_DRAW_CONTEXT* c) { qxShaderSetMeshMatrix(c, 0); };
  h->vertexListSetup = [](QX_DRAW_CONTEXT* c) { qxShaderSetBoneMatrices(c, 0); };
  h->materialCallback = qxMaterialCallbackRun;
  h->materialUpload = [](void* upload) {
    qxMaterialGetUpload(qxMaterialState().selector, static_cast<QX_MATERIAL_UPLOAD*>(upload));
  };
  h->selectFlat = qxShaderSelectFlat;
  for (uint32_t pass = 0; pass < 8; ++pass) h->colorPass[pass] = qxColorPassRoutine(pass << 12);
}
}  // namespace

void qxMeshHooksInstall() {
  QX_MESH_HOOKS h{};
  qxMeshHooksFill(&h);
  qxMeshHooksSet(h);
}
