// The motion walk: a node motion turned straight into a matrix palette, node
// hiding by visibility tracks, and the object's view test at a motion frame.
#include "graphics/qxMotionKey.h"
#include "graphics/qxMotion_local.h"

namespace {

int motionStep(QX_WALK_CONTEXT* w, int i, QX_MATRIX* m) {
  auto* mc = static_cast<QX_MOTION_CURSOR*>(w->user);
  const QX_IK_POSES poses = {mc, nullptr};
  const QX_IK_CHAIN chain = qxIKChainAt(w->nodes, i);
  if (chain.kind == QX_IK_ONE || chain.kind == QX_IK_TWO) return qxIKWalkStep(w, i, m, chain, poses);
  QX_NODE_POSE pose;
  qxMotionNodePose(mc, w->nodes[i], i, &pose);
  qxMotionNodeMatrix(m, &w->base, w->nodes[i], pose);
  if (pose.hidden && w->state) w->state[i] |= QX_NODE_STATE_HIDDEN;
  if (chain.kind == QX_IK_NONE) return 1;
  // A holder is posed as any node; its chain hangs below it.
  qxWalkFinishNode(w, i, m);
  return qxIKWalkStep(w, i, m, chain, poses);
}

}  // namespace

void qxObjectCalcMotionMatrices(QX_MATRIX* palette, uint32_t* state, const QX_OBJECT* object,
                                const QX_MOTION* motion, float frame, const QX_MATRIX* base,
                                QX_MATRIX_STACK* stack, uint32_t clipMode) {
  // A motion that moves no nodes (a material motion, or data that lacks the
  // node bit) poses the rest, as a frame outside the play range does and as
  // the pose path keeps it: the caller's palette is never left unwritten.
  float f;
  if (!motion || !(motion->flags & QX_MOTION_NODE) ||
      !qxMotionPlayFrame(&f, motion->flags, motion->start, motion->end, frame)) {
    qxObjectCalcNodeMatrices(palette, state, object, base, stack, clipMode);
    return;
  }
  QX_MOTION_CURSOR mc = {motion, f, qxMotionClampRule(motion), 0};
  qxObjectWalk(palette, state, object, base, stack, clipMode, motionStep, &mc);
}

void qxMotionCalcNodeHide(uint32_t* state, const QX_OBJECT* object, const QX_MOTION* motion, float frame) {
  if (!state || !object || !motion || !(motion->flags & QX_MOTION_NODE) || motion->trackCount < 1) return;
  float f;
  if (!qxMotionPlayFrame(&f, motion->flags, motion->start, motion->end, frame)) return;
  const bool clampRule = qxMotionClampRule(motion);
  // Tracks of the groups before visibility are handled as those.
  constexpr uint32_t kEarlier = QX_TARGET_T | QX_TARGET_R | QX_TARGET_QUAT | QX_TARGET_S | QX_TARGET_USER;
  const QX_TRACK* tracks = motion->tracks.get();
  for (int32_t k = 0; k < motion->trackCount; ++k) {
    const QX_TRACK& t = tracks[k];
    if ((t.target & kEarlier) || !(t.target & QX_TARGET_HIDE)) continue;
    if (t.index < 0 || t.index >= object->nodeCount) continue;  // no such node
    if (qxTrackKeyKind(&t) != kQxKeyStep) continue;  // other kinds count as visible
    float local;
    int32_t v = 0;
    if (qxTrackFrame(&t, f, clampRule, &local) && qxKeyIntFrames(kQxKeyStep, t.keys.get(), t.keyCount, local, &v) &&
        v != 0)
      state[t.index] |= QX_NODE_STATE_HIDDEN;
  }
}

namespace {
// The same test with the root matrix built by the motion walk's node step at
// an already mapped motion frame: translation, rotation and scale from the
// motion, no inverse bind.
int qxObjectClipCheckMotion(const QX_OBJECT* object, const QX_MOTION* motion, float frame, const QX_MATRIX* base) {
  QX_MATRIX b, m;
  if (base)
    b = *base;
  else
    qxMatrixIdentity(&b);
  m = b;
  if (object->nodeCount > 0) {
    QX_MOTION_CURSOR mc = {motion, frame, qxMotionClampRule(motion), 0};
    QX_NODE_POSE pose;
    const QX_NODE& root = object->nodes.get()[0];
    qxMotionNodePose(&mc, root, 0, &pose);
    qxMotionNodeMatrix(&m, &b, root, pose);
  }
  const QX_VECTOR c = {object->sphereCentre[0], object->sphereCentre[1], object->sphereCentre[2]};
  const uint32_t r = qxClipSphereMatrix(&c, object->sphereRadius, &m);
  return static_cast<int>((r | ((r >> 4) & 1)) & 3);
}
}  // namespace

int qxObjectClipCheckAt(const QX_OBJECT* object, const QX_MOTION* motion, float frame, const QX_MATRIX* base) {
  if (!motion) return qxObjectClipCheck(object, base);
  if (!(motion->flags & QX_MOTION_NODE)) return -1;
  float f;
  if (!qxMotionPlayFrame(&f, motion->flags, motion->start, motion->end, frame))
    return qxObjectClipCheck(object, base);
  return qxObjectClipCheckMotion(object, motion, f, base);
}
