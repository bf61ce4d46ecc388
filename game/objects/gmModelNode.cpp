/*
 * Finds where a model's nodes stand, for game code that hangs things on them, and carries a posed
 * palette over to the draw. A node's matrix is either read back from a finished palette or worked
 * out from the motion's final pose, or from the object's own nodes when there is none. A whole
 * palette can also be posed on the game thread, copied into draw memory and put under the view
 * matrix by a node callback on the render thread.
 */
#include "game/objects/gmModelNode.h"

#include <cstddef>
#include <cstring>
#include <vector>

#include "framework/kyDraw.h"
#include "framework/kyMatrixStack.h"
#include "framework/kyMotion.h"
#include "framework/kyRenderState.h"
#include "graphics/qxMath.h"
#include "graphics/qxModelFormat.h"
#include "graphics/qxMotion.h"
#include "graphics/qxObject.h"

// Returns 0 and leaves out untouched when the node is out of range or has no palette slot.
int gmModelNodeMatrix(KY_MATRIX* out, const KY_MATRIX* palette, const QX_OBJECT* obj, int32_t node) {
  if (!palette || !obj || node < 0 || node >= obj->nodeCount) return 0;
  const QX_NODE* nodes = obj->nodes.get();
  if (!nodes) return 0;
  const QX_NODE& n = nodes[node];
  if (n.matrixIndex < 0 || n.matrixIndex >= obj->matrixCount) return 0;
  const QX_MATRIX& slot = palette[n.matrixIndex];
  // A skinned node's slot carries its inverse bind; the bind matrix takes it off.
  QX_MATRIX bind;
  // A bind that cannot be inverted falls back to the raw slot.
  if ((n.flags & QX_NODE_NO_INVERSE_BIND) || !qxMatrixInverse(&bind, &n.inverseBind)) {
    *out = slot;
  } else {
    qxMatrixMultiply(out, &slot, &bind);
  }
  return 1;
}

// Always writes out: a node without a matrix gives the current matrix alone. The palette must not
// already include the current matrix, as gmModelPalettePosed's does, or it is applied twice.
void gmModelNodeWorldMatrix(KY_MATRIX* out, const KY_MATRIX* palette, const QX_OBJECT* obj, int32_t node) {
  QX_MATRIX base;
  qxMatrixIdentity(&base);
  if (const KY_MATRIX* cur = kyMatrixCurrent()) qxMatrixMultiply(&base, &base, cur);
  *out = base;
  QX_MATRIX m;
  if (gmModelNodeMatrix(&m, palette, obj, node)) qxMatrixMultiply(out, &base, &m);
}

int gmModelNodePosed(KY_MATRIX* out, const KY_MOTION* motion, const QX_OBJECT* obj, int32_t node) {
  if (!obj || node < 0 || node >= obj->nodeCount) return 0;
  const KY_MATRIX* base = kyMatrixCurrent();
  if (motion && motion->finalPose) {
    qxObjectCalcNodeMatrixTRS(out, obj, node, motion->finalPose, base);
  } else {
    qxObjectCalcNodeMatrix(out, obj, node, base);
  }
  return 1;
}

// The result lives in a shared static buffer that the next call overwrites, so anything kept
// longer needs gmModelPaletteCopyMake.
KY_MATRIX* gmModelPalettePosed(const KY_MOTION* motion, const QX_OBJECT* obj) {
  // The game thread's own buffers: node hooks run one at a time.
  static std::vector<KY_MATRIX> palette;
  static std::vector<uint32_t> state;
  if (!obj || obj->matrixCount <= 0) return nullptr;
  palette.resize(size_t(obj->matrixCount));
  // Cleared on each call, so no node state carries over from the previous object.
  state.assign(size_t(obj->nodeCount > 0 ? obj->nodeCount : 0) + 4u, 0u);
  // The walk pushes on the game thread's stack above the current matrix.
  KY_MATRIX base;
  qxMatrixIdentity(&base);
  if (const KY_MATRIX* cur = kyMatrixCurrent()) base = *cur;
  KY_MATRIX_STACK* stack = kyMatrixStackOf(0);
  if (motion && motion->finalPose) {
    qxObjectCalcNodeMatricesTRS(palette.data(), state.data(), obj, motion->finalPose, &base, stack, 0);
  } else {
    qxObjectCalcNodeMatrices(palette.data(), state.data(), obj, &base, stack, 0);
  }
  return palette.data();
}

GM_MODEL_PALETTE_COPY* gmModelPaletteCopyMake(const KY_MATRIX* palette, int32_t count) {
  if (!palette || count <= 0) return nullptr;
  // The header up to slot, then count matrices in the same block.
  const uint32_t bytes =
      uint32_t(offsetof(GM_MODEL_PALETTE_COPY, slot)) + uint32_t(count) * uint32_t(sizeof(KY_MATRIX));
  auto* copy = static_cast<GM_MODEL_PALETTE_COPY*>(kyDrawAlloc(bytes));
  if (!copy) return nullptr;
  copy->count = count;
  std::memcpy(static_cast<void*>(copy->slot), palette, size_t(count) * sizeof(KY_MATRIX));
  return copy;
}

void gmModelPaletteCopyApply(KY_MATRIX* palette, const QX_OBJECT* obj, void* data) {
  const auto* copy = static_cast<const GM_MODEL_PALETTE_COPY*>(data);
  if (!copy || !palette || !obj) return;
  // The smaller count bounds both arrays: with 12 copied and 16 in the object, the last 4 palette
  // entries stay as they were.
  const int32_t n = copy->count < obj->matrixCount ? copy->count : obj->matrixCount;
  for (int32_t i = 0; i < n; ++i) qxMatrixMultiply(&palette[i], &kyViewMatrix, &copy->slot[i]);
}
