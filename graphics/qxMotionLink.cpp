#include "graphics/qxMotionLink.h"

#include "graphics/qxMath.h"

#include "framework/kyMatrixStack.h"
#include "framework/kyMotion.h"
#include "framework/kyRenderState.h"
#include "framework/kyThread.h"
#include "graphics/qxMaterialMotion.h"
#include "graphics/qxMotion.h"

namespace {

// The walks run on the calling thread's own stack. The executors give no
// clip mode: their draws test no nodes against the view.
QX_MATRIX_STACK* ownStack() { return kyMatrixStackOf(kyIsRenderThread(0)); }

void calcMotionMatrices(KY_MATRIX* palette, uint32_t* hidden, const QX_OBJECT* object, const QX_MOTION* motion,
                        float frame, const KY_MATRIX* base) {
  qxObjectCalcMotionMatrices(palette, hidden, object, motion, frame, base, ownStack(), 0);
}

void calcNodeMatricesTRS(KY_MATRIX* palette, uint32_t* hidden, const QX_OBJECT* object, const QX_NODE_TRS* pose,
                         const KY_MATRIX* base) {
  qxObjectCalcNodeMatricesTRS(palette, hidden, object, pose, base, ownStack(), 0);
}

void applyMaterialMotion(QX_OBJECT* clone, const QX_OBJECT* object, const QX_MOTION* motion, float frame) {
  qxObjectApplyMaterialMotion(clone, object, motion, frame);
}

int32_t nodeCount(const QX_OBJECT* object) { return object->nodeCount > 0 ? object->nodeCount : 0; }

// The motion objects blend into the pose they read from (the final pose moves
// towards the source), so each node is read before it is written.
void blendPose(QX_NODE_TRS* out, const QX_NODE_TRS* a, const QX_NODE_TRS* b, int32_t count, float t) {
  for (int32_t i = 0; i < count; ++i) {
    const QX_NODE_TRS from = a[i];
    const QX_NODE_TRS to = b[i];
    qxTRSBlend(&out[i], &from, &to, 1, t);
  }
}

int motionValidate(const QX_MOTION* motion, const void* file, uint32_t size) {
  return qxMotionValidate(motion, file, size, nullptr);
}

}  // namespace

void qxMotionBackendFill(KY_DRAW_BACKEND* b) {
  b->calcMotionMatrices = calcMotionMatrices;
  b->calcNodeMatricesTRS = calcNodeMatricesTRS;
  b->motionCalcNodeHide = qxMotionCalcNodeHide;
  b->objectCloneSize = qxObjectCloneSize;
  b->objectCloneMaterials = qxObjectCloneMaterials;
  b->objectApplyMaterialMotion = applyMaterialMotion;
}

void qxMotionHooksInstall() {
  KY_MOTION_HOOKS h{};
  h.nodeCount = nodeCount;
  h.restPose = qxObjectRestTRS;
  h.motionPose = qxObjectMotionTRS;
  h.blendPose = blendPose;
  h.motionValidate = motionValidate;
  h.cloneSize = qxObjectCloneSize;
  h.cloneMaterials = qxObjectCloneMaterials;
  h.applyMaterialMotion = applyMaterialMotion;
  h.sinCos = qxSinCosAngle;
  kyMotionHooksSet(h);
}
