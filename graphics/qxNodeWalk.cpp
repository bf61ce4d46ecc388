// The node walk: parents before children, siblings in list order, one matrix
// stack level per tree depth. The walk's state is thread-local, so a walk on
// the game thread and one on the render thread never see each other's.
#include "graphics/qxObject.h"

namespace {
// Poses an object's node tree depth first and fills the matrix palette and node states.
// qxObjectWalk loads the thread's context and the stack top, then the visit functions recurse: a
// node's step turns a copy of its parent's matrix into its own, the finish writes the palette slot
// and runs the view test, and the children start from the result. Parents must be finished first,
// because hide marks written into a subtree are what its nodes find when their turn comes.
void qxNodeClipUpdate(uint32_t* state, const QX_NODE* nodes, int node, const QX_MATRIX* m, float rootScale,
                      uint32_t clipMode);

// Each qxObjectWalk overwrites this record, so a step must not start another walk on its own
// thread: the outer walk would go on with the inner one's nodes and stack.
thread_local QX_WALK_CONTEXT walkContext;

float* column(QX_MATRIX* m, int i) { return m->m + 4 * i; }

}  // namespace

QX_WALK_CONTEXT* qxWalkContext() { return &walkContext; }

// ---- node steps -------------------------------------------------------------------

void qxNodeTranslate(QX_MATRIX* m, float x, float y, float z) { qxMatrixTranslate(m, m, x, y, z); }

namespace {
// In place m·Rz·Ry·Rx, m·Ry·Rz·Rx, m·Ry·Rx·Rz; a zero angle is skipped.
void qxNodeRotateXYZ(QX_MATRIX* m, QX_ANGLE ax, QX_ANGLE ay, QX_ANGLE az) {
  // Each call multiplies on the right, so the last rotation made here is the first to act on a
  // point: X, then Y, then Z.
  if (az) qxMatrixRotateZ(m, m, az);
  if (ay) qxMatrixRotateY(m, m, ay);
  if (ax) qxMatrixRotateX(m, m, ax);
}

void qxNodeRotateXZY(QX_MATRIX* m, QX_ANGLE ax, QX_ANGLE ay, QX_ANGLE az) {
  if (ay) qxMatrixRotateY(m, m, ay);
  if (az) qxMatrixRotateZ(m, m, az);
  if (ax) qxMatrixRotateX(m, m, ax);
}

void qxNodeRotateZXY(QX_MATRIX* m, QX_ANGLE ax, QX_ANGLE ay, QX_ANGLE az) {
  if (ay) qxMatrixRotateY(m, m, ay);
  if (ax) qxMatrixRotateX(m, m, ax);
  if (az) qxMatrixRotateZ(m, m, az);
}
}  // namespace

void qxNodeRotate(QX_MATRIX* m, uint32_t nodeFlags, QX_ANGLE ax, QX_ANGLE ay, QX_ANGLE az) {
  switch (nodeFlags & QX_NODE_ROT_ORDER) {
    case QX_NODE_ROT_XZY:
      qxNodeRotateXZY(m, ax, ay, az);
      break;
    case QX_NODE_ROT_ZXY:
      qxNodeRotateZXY(m, ax, ay, az);
      break;
    default:
      qxNodeRotateXYZ(m, ax, ay, az);
      break;
  }
}

void qxNodeScale(QX_MATRIX* m, float sx, float sy, float sz) { qxMatrixScale(m, m, sx, sy, sz); }

void qxMatrixNormalizeAxis(QX_MATRIX* m, int i) {
  float* g = column(m, i);
  // An axis of (0, 3, 4) has squared length 25 and becomes about (0, 0.6, 0.8). The fourth element
  // of the column keeps its value.
  const float s = qxInvSqrt(g[0] * g[0] + g[1] * g[1] + g[2] * g[2]);
  g[0] *= s;
  g[1] *= s;
  g[2] *= s;
}

void qxMatrixCopy3x3(QX_MATRIX* dst, const QX_MATRIX* src) {
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) dst->m[4 * c + r] = src->m[4 * c + r];
}

int qxNodeStepRest(QX_WALK_CONTEXT* walk, int i, QX_MATRIX* m) {
  const QX_NODE& n = walk->nodes[i];
  // Translation comes first because it runs along the parent's axes; after the rotation or scale
  // below, the same offset would land elsewhere.
  if (!(n.flags & QX_NODE_NO_TRANSLATE)) {
    // The position is taken in the base's space and replaces the inherited one, while the axes
    // still come from the parent.
    if (n.flags & QX_NODE_BASE_POSITION) {
      const QX_VECTOR t = {n.translation[0], n.translation[1], n.translation[2]};
      QX_VECTOR p;
      qxVecTransform(&p, &walk->base, &t);
      qxMatrixSetTranslation(m, &p);
    } else {
      qxNodeTranslate(m, n.translation[0], n.translation[1], n.translation[2]);
    }
  }
  // The base's axes replace the parent's rotation and scale, but the position set above stays. The
  // node's own rotation and scale are still applied on top.
  if (n.flags & QX_NODE_BILLBOARD) {
    qxMatrixCopy3x3(m, &walk->base);
  } else {
    // This removes inherited scale per axis and must precede the node's own scale, which would
    // otherwise be lost too.
    if (n.flags & QX_NODE_UNIT_X) qxMatrixNormalizeAxis(m, 0);
    if (n.flags & QX_NODE_UNIT_Y) qxMatrixNormalizeAxis(m, 1);
    if (n.flags & QX_NODE_UNIT_Z) qxMatrixNormalizeAxis(m, 2);
  }
  if (!(n.flags & QX_NODE_NO_ROTATE)) qxNodeRotate(m, n.flags, n.rotation[0], n.rotation[1], n.rotation[2]);
  if (!(n.flags & QX_NODE_NO_SCALE)) qxNodeScale(m, n.scale[0], n.scale[1], n.scale[2]);
  return 1;
}

// ---- the walk ---------------------------------------------------------------------

void qxWalkFinishNode(QX_WALK_CONTEXT* w, int i, const QX_MATRIX* m) {
  const QX_NODE& n = w->nodes[i];
  // A node with index -1 has no palette slot and only passes its matrix on to its children. The
  // inverse bind goes into the slot alone, never into m, so children don't inherit it.
  if (n.matrixIndex != -1) {
    QX_MATRIX* slot = &w->palette[n.matrixIndex];
    if (n.flags & QX_NODE_NO_INVERSE_BIND)
      *slot = *m;
    else
      qxMatrixMultiply(slot, m, &n.inverseBind);
  }
  if (!w->state) return;
  // Node 0 is visited first, so the bound is ready for every later node, including the siblings of
  // node 0.
  if (i == 0 && w->clipMode != 0) w->rootScale = qxMatrixMaxScale(m);
  qxNodeClipUpdate(w->state, w->nodes, i, m, w->rootScale, w->clipMode);
}

bool qxWalkVisitNode(QX_WALK_CONTEXT* w, int i) {
  qxMatrixStackPush(w->stack, nullptr);
  QX_MATRIX* m = qxMatrixStackTop(w->stack);
  // A step that returns 0 skips the finish and the children, but its level is still popped to keep
  // the stack balanced.
  if (!w->step(w, i, m)) {
    qxMatrixStackPop(w->stack);
    return false;
  }
  qxWalkFinishNode(w, i, m);
  if (w->nodes[i].child != -1) qxWalkVisit(w, w->nodes[i].child);
  qxMatrixStackPop(w->stack);
  return true;
}

void qxWalkVisit(QX_WALK_CONTEXT* w, int i) {
  for (; i != -1; i = w->nodes[i].sibling)
    if (!qxWalkVisitNode(w, i)) return;
}

void qxObjectWalk(QX_MATRIX* palette, uint32_t* state, const QX_OBJECT* object, const QX_MATRIX* base,
                  QX_MATRIX_STACK* stack, uint32_t clipMode, QX_NODE_STEP step, void* user) {
  if (!object || object->nodeCount <= 0 || !stack || !step) return;
  QX_WALK_CONTEXT* w = &walkContext;
  // The base is copied, so steps can read it throughout the walk even if the pointer aims at a
  // stack level that gets overwritten.
  if (base)
    w->base = *base;
  else
    qxMatrixIdentity(&w->base);
  w->stack = stack;
  w->palette = palette;
  w->state = state;
  w->object = object;
  w->nodes = object->nodes.get();
  w->clipMode = clipMode;
  w->rootScale = 1.0f;
  w->step = step;
  w->user = user;
  // This replaces the caller's top matrix and nothing restores it; a caller that still needs it
  // must push a level first.
  qxMatrixStackLoad(stack, &w->base);
  qxWalkVisit(w, 0);
}

void qxObjectCalcNodeMatrices(QX_MATRIX* palette, uint32_t* state, const QX_OBJECT* object,
                              const QX_MATRIX* base, QX_MATRIX_STACK* stack, uint32_t clipMode) {
  qxObjectWalk(palette, state, object, base, stack, clipMode, qxNodeStepRest, nullptr);
}

// ---- hide and view update ------------------------------------------------------------

namespace {
// ORs bits into the state word of every node below node (not node itself).
void qxNodeMarkSubtree(uint32_t* state, const QX_NODE* nodes, int node, uint32_t bits) {
  for (int c = nodes[node].child; c != -1; c = nodes[c].sibling) {
    state[c] |= bits;
    qxNodeMarkSubtree(state, nodes, c, bits);
  }
}

// The per-node hide and view update of the walks.
void qxNodeClipUpdate(uint32_t* state, const QX_NODE* nodes, int i, const QX_MATRIX* m, float rootScale,
                      uint32_t clipMode) {
  uint32_t& word = state[i];
  // A mark from an ancestor or from the step already settles this node, so neither its flags nor
  // the view are looked at.
  if (word & (QX_NODE_STATE_HIDDEN | QX_NODE_STATE_KEPT)) return;
  const QX_NODE& n = nodes[i];
  // This hides the node alone. The view test below still runs, since its result may have to reach
  // the children.
  if (n.flags & QX_NODE_HIDDEN) word |= QX_NODE_STATE_HIDDEN;
  if (n.flags & QX_NODE_HIDE_SUBTREE) {
    word |= QX_NODE_STATE_HIDDEN;
    qxNodeMarkSubtree(state, nodes, i, QX_NODE_STATE_HIDDEN);
    return;
  }
  if (clipMode == 0 || (n.matrixIndex == -1 && !(clipMode & QX_CLIPMODE_ALL))) return;

  const QX_VECTOR centre = {n.sphereCentre[0], n.sphereCentre[1], n.sphereCentre[2]};
  uint32_t result;
  if ((n.flags & QX_NODE_HAS_BOX) && !(n.flags & QX_NODE_SPHERE_ONLY) && !(clipMode & QX_CLIPMODE_NO_BOX)) {
    result = qxClipBox(&centre, n.boxHalf[0], n.boxHalf[1], n.boxHalf[2], m);
  } else {
    // A radius has no direction, so it needs one factor. A root with perpendicular axes of length
    // 2 gives 2, and a radius of 3 is tested as 6.
    const float factor = (clipMode & QX_CLIPMODE_NODE_SCALE) ? qxMatrixMaxScale(m) : rootScale;
    // A zero radius gives no result bits, so such a node is never culled by its sphere.
    result = n.sphereRadius == 0.0f ? 0u : qxClipSphereScaled(&centre, n.sphereRadius, m, factor);
  }
  word |= result;
  if (word & QX_CLIP_OUTSIDE) {
    word |= (clipMode & QX_CLIPMODE_KEEP) ? QX_NODE_STATE_KEPT : QX_NODE_STATE_HIDDEN;
    // The whole word is handed down. From a cleared state, an outside node passes on 0x11, or
    // 0x410 with the keep bit, and its descendants then return at the first test.
    if (clipMode & QX_CLIPMODE_ALL) qxNodeMarkSubtree(state, nodes, i, word);
  }
}
}  // namespace
