// IK chains in the node walks: which nodes form a chain, the matrices the
// joint solvers get from the poses, the rules applied after solving, and how
// the walk goes on below and beside the solved nodes.
#include <algorithm>

#include "graphics/qxIK.h"
#include "graphics/qxMotion_local.h"

namespace {

// The first child of node i that has any of the flags, other than skip.
int childWith(const QX_NODE* nodes, int i, uint32_t flags, int skip) {
  for (int c = nodes[i].child; c != -1; c = nodes[c].sibling)
    if ((nodes[c].flags & flags) && c != skip) return c;
  return -1;
}

// A member's pose: through the motion's track cursor, or from the pose array
// (which always rotates by its quaternion and scales).
void memberPose(const QX_IK_POSES& poses, const QX_NODE* nodes, int i, QX_NODE_POSE* pose) {
  if (poses.motion) {
    qxMotionNodePose(poses.motion, nodes[i], i, pose);
    return;
  }
  const QX_NODE_TRS& trs = poses.trs[i];
  *pose = {{trs.translation.x, trs.translation.y, trs.translation.z},
           {0, 0, 0},
           trs.rotation,
           {trs.scale.x, trs.scale.y, trs.scale.z},
           1,
           kQxPoseQuat,
           1,
           false};
}

// A joint's local matrix: the motion walk runs the joint's own node step from
// identity; the TRS walk takes the pose rotation and the x scale alone (the
// bone's length factor), no translation.
void jointLocal(QX_MATRIX* out, const QX_IK_POSES& poses, const QX_NODE& node, const QX_NODE_POSE& pose,
                const QX_MATRIX* base) {
  qxMatrixIdentity(out);
  if (poses.motion) {
    qxMotionNodeMatrix(out, base, node, pose);
    return;
  }
  qxMatrixRotateQuat(out, out, &pose.q);
  qxMatrixScale(out, out, pose.s[0], 1.0f, 1.0f);
}

// The end's own rotation and scale; its translation is the target: the pose
// translation as a point in base space.
void endMatrix(QX_MATRIX* out, const QX_NODE& node, const QX_NODE_POSE& pose, const QX_MATRIX* base) {
  qxMatrixIdentity(out);
  if (pose.rotate == kQxPoseAngles)
    qxNodeRotate(out, node.flags, pose.a[0], pose.a[1], pose.a[2]);
  else if (pose.rotate & kQxPoseQuat)
    qxMatrixRotateQuat(out, out, &pose.q);
  if (pose.scale) qxMatrixScale(out, out, pose.s[0], pose.s[1], pose.s[2]);
  const QX_VECTOR t = {pose.t[0], pose.t[1], pose.t[2]};
  QX_VECTOR p;
  qxVecTransform(&p, base, &t);
  qxMatrixSetTranslation(out, &p);
}

QX_MATRIX rotationOnly(const QX_MATRIX& m) {
  QX_MATRIX r;
  qxMatrixIdentity(&r);
  qxMatrixCopy3x3(&r, &m);
  return r;
}

// Walks the sibling list from first as the walk would, leaving out the
// chain's solved members (they are done; walking them as ordinary nodes
// would overwrite their solved slots).
void visitList(QX_WALK_CONTEXT* w, int i, const QX_IK_CHAIN& c) {
  for (; i != -1; i = w->nodes[i].sibling)
    if (!qxIKChainHas(c, i) && !qxWalkVisitNode(w, i)) return;
}

void finishMember(QX_WALK_CONTEXT* w, int i, const QX_MATRIX* m, bool hidden) {
  if (hidden && w->state) w->state[i] |= QX_NODE_STATE_HIDDEN;
  qxWalkFinishNode(w, i, m);
}

}  // namespace

QX_IK_CHAIN qxIKChainAt(const QX_NODE* nodes, int i) {
  const QX_IK_CHAIN none = {QX_IK_NONE, -1, -1, -1, -1};
  const QX_NODE& n = nodes[i];
  if (n.flags & QX_NODE_IK_HOLDER) {
    if (n.flags & QX_NODE_IK_HOLDER_ONE) {
      const int j = childWith(nodes, i, QX_NODE_IK_JOINT, -1);
      const int e = childWith(nodes, i, QX_NODE_BASE_POSITION, j);
      if (j == -1 || e == -1) return none;
      return {QX_IK_HOLDER_ONE, i, j, -1, e};
    }
    if (n.flags & QX_NODE_IK_HOLDER_TWO) {
      const int r = childWith(nodes, i, QX_NODE_IK_ROOT, -1);
      const int e = childWith(nodes, i, QX_NODE_BASE_POSITION, r);
      const int m = r == -1 ? -1 : nodes[r].child;
      if (r == -1 || e == -1 || m == -1 || m == e) return none;
      return {QX_IK_HOLDER_TWO, i, r, m, e};
    }
    return none;
  }
  if (n.flags & QX_NODE_IK_JOINT) {
    if (n.child == -1) return none;
    return {QX_IK_ONE, -1, i, -1, n.child};
  }
  if (n.flags & QX_NODE_IK_ROOT) {
    const int m = n.child;
    const int e = m == -1 ? -1 : nodes[m].child;
    if (e == -1) return none;
    return {QX_IK_TWO, -1, i, m, e};
  }
  return none;
}

void qxIKChainSolve(QX_IK_RESULT* out, const QX_IK_CHAIN& c, const QX_NODE* nodes, const QX_MATRIX* base,
                    const QX_MATRIX* start, const QX_IK_POSES& poses) {
  const bool two = c.kind == QX_IK_TWO || c.kind == QX_IK_HOLDER_TWO;
  // Poses in node order: the motion's track cursor only moves forward.
  int order[3] = {c.joint, two ? c.middle : -1, c.end};
  std::sort(order, order + 3);
  QX_NODE_POSE pose[3];  // joint, middle, end
  for (int k : order) {
    if (k == -1) continue;
    const int slot = k == c.joint ? 0 : k == c.middle ? 1 : 2;
    memberPose(poses, nodes, k, &pose[slot]);
  }
  const QX_NODE& joint = nodes[c.joint];
  const QX_NODE& end = nodes[c.end];

  QX_MATRIX jl;
  jointLocal(&jl, poses, joint, pose[0], base);
  endMatrix(&out->end, end, pose[2], base);
  const QX_MATRIX endRotation = rotationOnly(out->end);
  out->joint = *start;
  out->middle = *start;
  if (two) {
    const QX_NODE& middle = nodes[c.middle];
    QX_MATRIX ml;
    jointLocal(&ml, poses, middle, pose[1], base);
    qxIKSolve2(&out->joint, &jl, &out->middle, &ml, &out->end, joint.boxHalf[0], middle.boxHalf[0],
               (middle.flags & QX_NODE_IK_BEND) ? 1 : 0);
  } else {
    qxIKSolve1(&out->joint, &jl, &out->end, joint.boxHalf[0]);
  }

  const bool billboard = (end.flags & QX_NODE_BILLBOARD) != 0;
  if (c.holder != -1) {
    // A held end turns with its holder, not with the chain.
    if (!billboard) {
      qxMatrixCopy3x3(&out->end, start);
      if (c.kind == QX_IK_HOLDER_ONE) qxMatrixMultiply(&out->end, &out->end, &endRotation);
    }
  } else if (billboard) {
    qxMatrixCopy3x3(&out->end, base);
  }
  out->hidden[0] = pose[0].hidden;
  out->hidden[1] = two && pose[1].hidden;
  out->hidden[2] = pose[2].hidden;
}

int qxIKWalkStep(QX_WALK_CONTEXT* w, int i, QX_MATRIX* m, const QX_IK_CHAIN& c, const QX_IK_POSES& poses) {
  const QX_NODE* nodes = w->nodes;
  QX_IK_RESULT r;
  const QX_MATRIX start = *m;
  qxIKChainSolve(&r, c, nodes, &w->base, &start, poses);
  const bool two = c.kind == QX_IK_TWO || c.kind == QX_IK_HOLDER_TWO;
  finishMember(w, c.joint, &r.joint, r.hidden[0]);
  if (two) finishMember(w, c.middle, &r.middle, r.hidden[1]);
  finishMember(w, c.end, &r.end, r.hidden[2]);

  // The plain kinds' level is the first joint's own; a holder's stays the
  // holder's.
  if (c.holder == -1) *m = r.joint;
  QX_MATRIX_STACK* s = w->stack;
  const int e = c.end;
  // The end's children below the end.
  qxMatrixStackPush(s, &r.end);
  visitList(w, nodes[e].child, c);
  qxMatrixStackPop(s);

  switch (c.kind) {
    case QX_IK_ONE:  // m is the joint's level
      visitList(w, nodes[e].sibling, c);
      break;
    case QX_IK_TWO:  // m is the root's level
      qxMatrixStackPush(s, &r.middle);
      visitList(w, nodes[e].sibling, c);
      qxMatrixStackPop(s);
      visitList(w, nodes[c.middle].sibling, c);
      break;
    case QX_IK_HOLDER_ONE:  // m is the holder's level
      qxMatrixStackPush(s, &r.joint);
      visitList(w, nodes[e].sibling, c);
      visitList(w, nodes[c.joint].child, c);
      qxMatrixStackPop(s);
      visitList(w, nodes[c.joint].sibling, c);
      break;
    case QX_IK_HOLDER_TWO:
      qxMatrixStackPush(s, &r.joint);
      qxMatrixStackPush(s, &r.middle);
      visitList(w, nodes[e].sibling, c);
      visitList(w, nodes[c.middle].child, c);
      qxMatrixStackPop(s);
      visitList(w, nodes[c.middle].sibling, c);
      qxMatrixStackPop(s);
      visitList(w, nodes[c.joint].sibling, c);
      break;
    case QX_IK_NONE:
      break;
  }
  // Node i's later siblings with the parent's matrix: the level below i's.
  qxMatrixStackPop(s);
  qxWalkVisit(w, nodes[i].sibling);
  qxMatrixStackPush(s, nullptr);
  return 0;
}
