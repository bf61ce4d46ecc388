// The matrix steps of the per-mesh set-up: the mesh's world matrix from its
// palette slot and the bone matrices of skinned vertex lists.
#include <algorithm>

#include "graphics/qxMeshSetup.h"
#include "graphics/qxMeshSetup_local.h"
#include "graphics/qxShaderMatrix.h"

void qxShaderSetMeshMatrix(const QX_DRAW_CONTEXT* ctx, int transpose) {
  int32_t slot = ctx->meshRecord ? ctx->meshRecord->matrixSlot : -1;
  const QX_MATRIX* palette = ctx->palette;
  qxShaderSetLocalMatrix(slot >= 0 && palette ? &palette[slot] : nullptr, transpose);
}

void qxShaderSetSkinPalette(const QX_MATRIX* palette) { qxShaderMatrices.skinPalette = palette; }

void qxShaderSetBoneMatrices(const QX_DRAW_CONTEXT* ctx, int transpose) {
  QX_SHADER_MATRICES& s = qxShaderMatrices;
  const QX_VERTEX_LIST* list = qxCtxVertexList(ctx);
  // The shader arrays hold 16 bones; a list with more is a data error and
  // only its first 16 are set.
  int32_t count = list ? std::min(list->paletteCount, int32_t{kQxShaderBoneMatrices}) : 0;
  s.boneCount = std::max(count, 0);
  s.boneCountFloat = static_cast<float>(s.boneCount);
  if (count < 1) return;
  if (qxSkinKind(list->format) == 1 && count < 4) {
    // The first skinned kind always blends four bones.
    for (int i = count; i < 4; ++i) {
      qxMatrixIdentity(&s.boneModelView[i]);
      qxMatrixIdentity(&s.boneNormal[i]);
    }
  }
  const QX_MATRIX* palette = s.skinPalette;
  const int32_t* indices = list->paletteIndices.get();
  if (!palette || !indices) return;
  for (int i = 0; i < count; ++i) {
    const QX_MATRIX& m = palette[indices[i]];
    if (transpose) qxMatrixTranspose(&s.boneModelView[i], &m);
    else s.boneModelView[i] = m;
    qxMatrixIdentity(&s.boneNormal[i]);
    qxMatrixNormal3x3(&s.boneNormal[i], &s.boneModelView[i]);
  }
}
