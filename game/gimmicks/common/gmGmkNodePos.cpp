/*
 * Finds where a posed node lies by applying its pose to the current matrix.
 */
#include "game/gimmicks/common/gmGmkNodePos.h"

#include "framework/kyMatrixStack.h"
#include "game/objects/gmModelNode.h"
#include "graphics/qxMath.h"

void gmGmkNodePos(float out[3], const KY_MOTION* motion, const QX_OBJECT* obj, int32_t node) {
  KY_MATRIX m;
  qxMatrixIdentity(&m);
  // Works on a copy, so the stack's matrix stays unchanged.
  if (const KY_MATRIX* cur = kyMatrixCurrent()) m = *cur;
  gmModelNodePosed(&m, motion, obj, node);
  out[0] = m.m[12];
  out[1] = m.m[13];
  out[2] = m.m[14];
}
