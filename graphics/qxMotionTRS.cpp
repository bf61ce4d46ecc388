// The pose path of node motion: rest and motion poses per node, blending two
// poses, the palette from a pose array (the TRS walk), and the world matrix
// of a single node from the rest pose or a pose array.
#include "graphics/qxMotion_local.h"

namespace {

// The rest pose's values; the IK kinds keep only their x angle. The step
// switches start as the motion walk's do: a node flagged to skip its
// translation, rotation or scale step has it off until a track turns it on.
void restPose(const QX_NODE& n, QX_NODE_POSE* pose) {
  const bool ik = (n.flags & kQxNodeIKKinds) != 0;
  for (int k = 0; k < 3; ++k) {
    pose->t[k] = n.translation[k];
    pose->a[k] = ik && k > 0 ? 0 : n.rotation[k];
    pose->s[k] = n.scale[k];
  }
  if (n.flags & QX_NODE_NO_ROTATE)
    qxQuatIdentity(&pose->q);
  else
    qxQuatFromNodeAngles(&pose->q, n.flags, pose->a);
  pose->translate = (n.flags & QX_NODE_NO_TRANSLATE) ? 0 : 1;
  pose->scale = (n.flags & QX_NODE_NO_SCALE) ? 0 : 1;
  pose->rotate = 0;
  pose->hidden = false;
}

// A step that is off stores its neutral value, so that the TRS walk (which
// consults no node flag) places the node as the rest and motion walks do: a
// skipped scale is 1 whatever the record's rest scale holds.
void storePose(QX_NODE_TRS* out, const QX_NODE_POSE& pose) {
  const QX_VECTOR t = pose.translate ? QX_VECTOR{pose.t[0], pose.t[1], pose.t[2]} : QX_VECTOR{0.0f, 0.0f, 0.0f};
  const QX_VECTOR s = pose.scale ? QX_VECTOR{pose.s[0], pose.s[1], pose.s[2]} : QX_VECTOR{1.0f, 1.0f, 1.0f};
  *out = {t, 0.0f, pose.q, s, 0.0f};
}

int trsStep(QX_WALK_CONTEXT* w, int i, QX_MATRIX* m) {
  const auto* trs = static_cast<const QX_NODE_TRS*>(w->user);
  const QX_IK_POSES poses = {nullptr, trs};
  const QX_IK_CHAIN chain = qxIKChainAt(w->nodes, i);
  if (chain.kind == QX_IK_ONE || chain.kind == QX_IK_TWO) return qxIKWalkStep(w, i, m, chain, poses);
  qxTRSNodeMatrix(m, &w->base, w->nodes[i], trs[i]);
  if (chain.kind == QX_IK_NONE) return 1;
  qxWalkFinishNode(w, i, m);
  return qxIKWalkStep(w, i, m, chain, poses);
}

// Whether node c is solved as a member of a chain that starts above it (at
// most two levels up): the walk never starts a chain of its own there.
bool solvedMember(const QX_NODE* nodes, int c) {
  const int p = nodes[c].parent;
  const int pp = p == -1 ? -1 : nodes[p].parent;
  for (int up : {p, pp})
    if (up != -1 && qxIKChainHas(qxIKChainAt(nodes, up), c)) return true;
  return false;
}

// Node i's world matrix from the pose array, as the TRS walk computes it: an
// ordinary node on its parent's; a member of an IK chain from the solved
// chain, on the matrix of the node the chain hangs from. A node inside an
// ancestor's chain belongs to that chain, as in the walk, which never walks
// a solved member by itself.
void trsWorld(QX_MATRIX* out, const QX_NODE* nodes, const QX_NODE_TRS* trs, const QX_MATRIX* base, int i) {
  const int p = nodes[i].parent;
  const int pp = p == -1 ? -1 : nodes[p].parent;
  for (int c : {pp, p, i}) {
    if (c == -1) continue;
    const QX_IK_CHAIN chain = qxIKChainAt(nodes, c);
    if (!qxIKChainHas(chain, i) || solvedMember(nodes, c)) continue;
    QX_MATRIX start;
    const int from = chain.holder != -1 ? chain.holder : nodes[chain.joint].parent;
    if (from == -1)
      start = *base;
    else
      trsWorld(&start, nodes, trs, base, from);
    QX_IK_RESULT r;
    qxIKChainSolve(&r, chain, nodes, base, &start, {nullptr, trs});
    *out = i == chain.joint ? r.joint : i == chain.middle ? r.middle : r.end;
    return;
  }
  if (p == -1)
    *out = *base;
  else
    trsWorld(out, nodes, trs, base, p);
  qxTRSNodeMatrix(out, base, nodes[i], trs[i]);
}

void setBase(QX_WALK_CONTEXT* w, const QX_MATRIX* base) {
  if (base)
    w->base = *base;
  else
    qxMatrixIdentity(&w->base);
}

}  // namespace

void qxObjectRestTRS(QX_NODE_TRS* trs, const QX_OBJECT* object) {
  const QX_NODE* nodes = object->nodes.get();
  for (int32_t i = 0; i < object->nodeCount; ++i) {
    QX_NODE_POSE pose;
    restPose(nodes[i], &pose);
    storePose(&trs[i], pose);
  }
}

void qxObjectMotionTRS(QX_NODE_TRS* trs, const QX_OBJECT* object, const QX_MOTION* motion, float frame) {
  if (!motion || !(motion->flags & QX_MOTION_NODE)) return;
  float f;
  if (!qxMotionPlayFrame(&f, motion->flags, motion->start, motion->end, frame)) {
    qxObjectRestTRS(trs, object);
    return;
  }
  const QX_NODE* nodes = object->nodes.get();
  const QX_TRACK* tracks = motion->tracks.get();
  int32_t cursor = 0;
  for (int32_t i = 0; i < object->nodeCount; ++i) {
    const QX_NODE& n = nodes[i];
    QX_NODE_POSE pose;
    restPose(n, &pose);
    qxTrackScan(tracks, motion->trackCount, &cursor, i, [&](const QX_TRACK& t, int32_t) {
      float local;
      if (qxTrackFrame(&t, f, false, &local)) qxPoseApplyTrack(&pose, n.flags, t, local, false);
    });
    // Angles alone are turned into the quaternion; a quaternion track wins.
    if (pose.rotate == kQxPoseAngles) qxQuatFromNodeAngles(&pose.q, n.flags, pose.a);
    storePose(&trs[i], pose);
  }
}

void qxTRSBlend(QX_NODE_TRS* out, const QX_NODE_TRS* a, const QX_NODE_TRS* b, int count, float t) {
  for (int i = 0; i < count; ++i) {
    const QX_NODE_TRS& p = a[i];
    const QX_NODE_TRS& q = b[i];
    QX_NODE_TRS r;
    r.translation = {p.translation.x + (q.translation.x - p.translation.x) * t,
                     p.translation.y + (q.translation.y - p.translation.y) * t,
                     p.translation.z + (q.translation.z - p.translation.z) * t};
    r.spare12 = 0.0f;
    qxQuatSlerp(&r.rotation, &p.rotation, &q.rotation, t);
    r.scale = {p.scale.x + (q.scale.x - p.scale.x) * t, p.scale.y + (q.scale.y - p.scale.y) * t,
               p.scale.z + (q.scale.z - p.scale.z) * t};
    r.spare44 = 0.0f;
    out[i] = r;
  }
}

void qxObjectCalcNodeMatricesTRS(QX_MATRIX* palette, uint32_t* state, const QX_OBJECT* object,
                                 const QX_NODE_TRS* trs, const QX_MATRIX* base, QX_MATRIX_STACK* stack,
                                 uint32_t clipMode) {
  if (!trs) return;
  qxObjectWalk(palette, state, object, base, stack, clipMode, trsStep, const_cast<QX_NODE_TRS*>(trs));
}

void qxObjectCalcNodeMatrix(QX_MATRIX* out, const QX_OBJECT* object, int node, const QX_MATRIX* base) {
  QX_WALK_CONTEXT* w = qxWalkContext();
  setBase(w, base);
  *out = w->base;
  if (!object || node < 0 || node >= object->nodeCount) return;
  w->nodes = object->nodes.get();
  // The parent chain, root first (a validated tree is at most
  // kQxNodeDepthMax deep).
  int path[kQxNodeDepthMax + 1];
  int depth = 0;
  for (int i = node; i != -1 && depth <= kQxNodeDepthMax; i = w->nodes[i].parent) path[depth++] = i;
  while (depth > 0) qxNodeStepRest(w, path[--depth], out);
}

QX_MATRIX* qxObjectCalcNodeMatrixTRS(QX_MATRIX* out, const QX_OBJECT* object, int node, const QX_NODE_TRS* trs,
                                     const QX_MATRIX* base) {
  QX_WALK_CONTEXT* w = qxWalkContext();
  setBase(w, base);
  if (!object || !trs || node < 0 || node >= object->nodeCount) {
    *out = w->base;
    return out;
  }
  const QX_MATRIX b = w->base;
  trsWorld(out, object->nodes.get(), trs, &b, node);
  return out;
}
