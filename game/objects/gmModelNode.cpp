#include "game/objects/gmModelNode.h"

#include "framework/kyMatrixStack.h"
#include "graphics/qxMath.h"
#include "graphics/qxModelFormat.h"

int gmModelNodeMatrix(KY_MATRIX* out, const KY_MATRIX* palette, const QX_OBJECT* obj, int32_t node) {
  if (!palette || !obj || node < 0 || node >= obj->nodeCount) return 0;
  const QX_NODE* nodes = obj->nodes.get();
  if (!nodes) return 0;
  const QX_NODE& n = nodes[node];
  if (n.matrixIndex < 0 || n.matrixIndex >= obj->matrixCount) return 0;
  const QX_MATRIX& slot = palette[n.matrixIndex];
  // A skinned node's slot carries its inverse bind; the bind matrix takes it off.
  QX_MATRIX bind;
  if ((n.flags & QX_NODE_NO_INVERSE_BIND) || !qxMatrixInverse(&bind, &n.inverseBind)) {
    *out = slot;
  } else {
    qxMatrixMultiply(out, &slot, &bind);
  }
  return 1;
}

void gmModelNodeWorldMatrix(KY_MATRIX* out, const KY_MATRIX* palette, const QX_OBJECT* obj, int32_t node) {
  QX_MATRIX base;
  qxMatrixIdentity(&base);
  if (const KY_MATRIX* cur = kyMatrixCurrent()) qxMatrixMultiply(&base, &base, cur);
  *out = base;
  QX_MATRIX m;
  if (gmModelNodeMatrix(&m, palette, obj, node)) qxMatrixMultiply(out, &base, &m);
}
