#include "graphics/qxRenderBackend.h"

#include "framework/kyRenderState.h"
#include "graphics/qxCamera.h"
#include "graphics/qxDevice.h"
#include "graphics/qxFog.h"
#include "graphics/qxTexture.h"

namespace {

const QX_TEXINFO* texListEntry(const QX_TEXLIST* list, int index) {
  if (!list || !list->entries || index < 0 || index >= list->count) return nullptr;
  return &list->entries[index];
}

}  // namespace

void qxRenderBackendInstall() {
  KY_DRAW_BACKEND b{};
  b.setDiffuseOverride = qxSetDiffuseOverride;
  b.setAmbientOverride = qxSetAmbientOverride;
  b.setSpecularOverride = qxSetSpecularOverride;
  b.setAlphaOverride = qxSetAlphaOverride;
  b.setTexMatrixOverride = qxSetTexMatrixOverride;
  b.setBlendOverride = qxSetBlendOverride;
  b.setTexOffsetOverride = qxSetTexOffsetOverride;
  b.fogEnable = qxFogEnable;
  b.fogSetColor = qxFogSetColor;
  b.fogSetRange = qxFogSetRange;
  b.setDepthState = qxSetDepthState;
  b.setRenderState = [](uint32_t state, uint32_t value) { qxSetRenderState(static_cast<PlRenderState>(state), value); };
  b.setProjection = qxSetProjection;
  b.matrixOrtho = qxMatrixOrtho;
  b.matrixPerspective = qxMatrixPerspective;
  b.setTexList = qxSetTexList;
  b.texListEntry = texListEntry;
  b.applyTexFilter = qxApplyTexFilter;
  b.setKeepSamplerFilter = qxSetKeepSamplerFilter;
  kyDrawBackendSet(b);
}
