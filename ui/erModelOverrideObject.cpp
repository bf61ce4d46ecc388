#include "ui/erModelOverrideObject.h"

#include <cstring>

#include "graphics/qxDevice.h"
#include "graphics/qxMeshSetup.h"
#include "graphics/qxObject.h"

namespace er::script {

bool CModelOverrideObject::BuildWith(void* image, uint32_t imageSize, const KY_ARCHIVE* texArchive, void* nodeMotion,
                                     uint32_t nodeMotionSize, void* materialMotion, uint32_t materialMotionSize,
                                     uint32_t flagsA, uint32_t flagsB) {
  if (!IsReleased()) return false;
  source.image = image;
  source.imageSize = imageSize;
  source.texArchive = texArchive;
  source.nodeMotion = nodeMotion;
  source.nodeMotionSize = nodeMotionSize;
  source.materialMotion = materialMotion;
  source.materialMotionSize = materialMotionSize;
  source.flagsA = flagsA | kErOverrideDrawFlags;
  source.flagsB = flagsB;
  if (!Build()) return false;
  pending.diffuseMode = pending.alphaMode = pending.ambientMode = pending.specularMode = 0;
  m_lastNode = -1;
  return true;
}

void CModelOverrideObject::Draw() {
  if (!(State() & kErReady) || (State() & kErHidden)) return;
  // Drawn now or recorded now: the block of this moment is the one drawn.
  // Queued: the DRAW task carries its own copy (FillRenderCopy).
  if (OnRenderThread() || (State() & kErModelRecordAtOnce)) m_current = pending;
  CModelObject::Draw();
}

void CModelOverrideObject::FillRenderCopy(RenderCopy* copy) const {
  std::memcpy(copy->extra, &pending, sizeof pending);
}

void CModelOverrideObject::BeginRenderCopy(const RenderCopy* copy) {
  std::memcpy(&m_current, copy->extra, sizeof m_current);
}

bool CModelOverrideObject::MaterialCallback(QX_DRAW_CONTEXT* context) {
  // A node index at or below the last one seen starts a new draw pass. The
  // very first mesh only sets the mark (-1 is below every node): kept as the
  // game does it.
  if (context->node <= m_lastNode) {
    const ErOverrideBlock& b = m_current;
    qxSetAmbientOverride(b.ambientMode, b.ambient[0], b.ambient[1], b.ambient[2]);
    qxSetDiffuseOverride(b.diffuseMode, b.diffuse[0], b.diffuse[1], b.diffuse[2]);
    qxSetAlphaOverride(b.alphaMode, b.alpha);
    qxSetSpecularOverride(b.specularMode, b.specular[0], b.specular[1], b.specular[2]);
  }
  m_lastNode = context->node;
  return qxMaterialCallbackDefault(context) != 0;
}

}  // namespace er::script
