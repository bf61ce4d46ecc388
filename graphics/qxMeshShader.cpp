// The flat-colour permutation of the debug draws (colour passes and vector
// lines).
#include <algorithm>

#include "graphics/qxDevice.h"
#include "graphics/qxMeshSetup.h"
#include "graphics/qxMeshSetup_local.h"
#include "graphics/qxShaderTable.h"
#include "platform/plDevice.h"

namespace {
// The state of a flat-coloured draw: the default state with VTX_COLOR =
// vertexColor and, for a shader material, the transform mode of the format.
void qxShaderFlatState(uint32_t vertexFormat, QX_SHADER_STATE* state, const void* materialEntry,
                       uint32_t passBits, int vertexColor) {
  qxShaderStateInit(state);
  state->VTX_COLOR = vertexColor;
  const QX_MATERIAL_ENTRY* e = static_cast<const QX_MATERIAL_ENTRY*>(materialEntry);
  if (e && (e->flags & kQxMaterialShaded))
    state->VTX_TFM_MODE = (passBits & kQxPassRigid) ? 0 : qxSkinKind(vertexFormat);
}
}  // namespace

void qxShaderSelectFlat(QX_DRAW_CONTEXT* ctx, const float* color, int mode, int vertexColor) {
  QX_SHADER_STATE state;
  qxShaderFlatState(qxCtxVertexFormat(ctx), &state, ctx->materialEntry, qxCtxPassBits(ctx),
                    vertexColor);
  if (mode == 1) state.VTX_TFM_MODE = 0;
  // The flat shaders replace whatever the mesh selection bound: the next
  // mesh selection must bind its own again even when its key is unchanged.
  qxShaderResetLastKey();
  QX_SHADER_ENTRY* e = qxShaderFind(qxShaderKeyPack(nullptr, &state));
  if (!e) {
    plDeviceSetVertexShader(qxGetDevice(), nullptr);
    plDeviceSetPixelShader(qxGetDevice(), nullptr);
    return;
  }
  qxShaderBindEntry(e);
  qxShaderSetFog(e);
  qxShaderSetMatrices(e);
  if (qxCtxShaded(ctx)) {
    QX_MATERIAL_UPLOAD u;
    qxMaterialUploadInit(&u);
    std::copy(color, color + 4, u.diffuse);
    qxShaderSetMaterial(e->vertexTable, &e->vs.material, &u);
    qxShaderSetMaterial(e->pixelTable, &e->ps.material, &u);
  }
}
