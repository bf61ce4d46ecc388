// Play ranges, track selection, and the node values a motion writes: how each
// track target reaches a node's translation, angles, quaternion, scale and
// visibility, and the node steps that turn those values into a matrix.
#include <cmath>

#include "graphics/qxMotionKey.h"
#include "graphics/qxMotion_local.h"

namespace {

// Whole laps of a position q (in range lengths) before the range: toward zero,
// one less below the range, so an exact negative multiple lands on the end.
float laps(float q) {
  float n = qxTrunc(q);
  if (q < 0.0f) n -= 1.0f;
  return n;
}

// Component of a three-bit target group: the first of its bits that is set.
int component(uint32_t group, uint32_t firstBit) {
  if (group & firstBit) return 0;
  if (group & (firstBit << 1)) return 1;
  return 2;
}

// A translation or scale group: the vector from vector keys when all three
// bits are set, else one component from scalar keys. 1 when written.
int applyFloats(uint32_t group, uint32_t all, uint32_t firstBit, uint32_t kind, const void* keys, uint32_t count,
                float local, float* values) {
  if (group == all) return qxKeyVector(kind, keys, count, local, values);
  return qxKeyFloat(kind, keys, count, local, &values[component(group, firstBit)]);
}

bool isEulerKind(uint32_t kind) { return kind == kQxKeyNlerp || kind == kQxKeySlerp || kind == kQxKeySquad; }

}  // namespace

int qxMotionPlayFrame(float* out, uint32_t flags, float start, float end, float f) {
  *out = f;
  if (flags & QX_PLAY_FRAMES_AS_IS) return 1;
  switch (flags & QX_PLAY_MODE) {
    case QX_PLAY_ONCE:
      return start <= f && f < end ? 1 : 0;
    case QX_PLAY_CLAMP:
      if (f < start)
        *out = start;
      else if (f >= end)
        *out = end;
      return 1;
    case QX_PLAY_LOOP: {
      if (start <= f && f < end) return 1;
      const float len = end - start;
      // A range of no length has nowhere to wrap to (the division would give
      // no frame at all): it holds its start.
      if (len == 0.0f) {
        *out = start;
        return 1;
      }
      *out = f - laps((f - start) / len) * len;
      return 1;
    }
    case QX_PLAY_PINGPONG: {
      const float d = f - start, len = end - start;
      if (len == 0.0f) {
        *out = start;
        return 1;
      }
      const float n = laps(d / len);
      if (std::fmod(n, 2.0f) != 0.0f)
        *out = len * (n + 1.0f) + (start - d);  // odd laps run backward
      else
        *out = f - n * len;
      return 1;
    }
    default:
      return 0;
  }
}

int qxTrackFrame(const QX_TRACK* track, float frame, bool clampRule, float* local) {
  if (track->target == 0) return 0;
  if (!(frame >= track->windowStart && frame <= track->windowEnd)) return 0;
  // At the window's end of a clamped motion every track holds its last key,
  // even one that would wrap.
  const uint32_t play = clampRule && frame == track->windowEnd ? QX_PLAY_CLAMP : (track->kind & QX_PLAY_BITS);
  return qxMotionPlayFrame(local, play, track->playStart, track->playEnd, frame);
}

void qxQuatFromNodeAngles(QX_QUATERNION* q, uint32_t nodeFlags, const QX_ANGLE a[3]) {
  switch (nodeFlags & QX_NODE_ROT_ORDER) {
    case QX_NODE_ROT_XZY:
      qxQuatRotationXZY(q, a[0], a[1], a[2]);
      break;
    case QX_NODE_ROT_ZXY:
      qxQuatRotationZXY(q, a[0], a[1], a[2]);
      break;
    default:
      qxQuatRotationXYZ(q, a[0], a[1], a[2]);
      break;
  }
}

void qxPoseApplyTrack(QX_NODE_POSE* pose, uint32_t nodeFlags, const QX_TRACK& track, float local, bool hideTracks) {
  const uint32_t target = track.target;
  const uint32_t kind = qxTrackKeyKind(&track);
  const uint32_t count = track.keyCount;
  if (count == 0) return;  // no keys: inert
  const void* keys = track.keys.get();

  if (const uint32_t g = target & QX_TARGET_T) {
    if (applyFloats(g, QX_TARGET_T, QX_TARGET_TX, kind, keys, count, local, pose->t)) pose->translate = 1;
    return;
  }
  if (const uint32_t g = target & QX_TARGET_R) {
    const bool shortKeys = (target & QX_TARGET_ANGLE_SIZE) == QX_TARGET_SHORT_ANGLES;
    if (g == QX_TARGET_R) {
      if (isEulerKind(kind)) {
        const uint32_t order = nodeFlags & QX_NODE_ROT_ORDER;
        if (shortKeys ? qxKeyEuler16(kind, keys, count, local, order, &pose->q)
                      : qxKeyEuler32(kind, keys, count, local, order, &pose->q))
          pose->rotate |= kQxPoseQuat;
      } else if (shortKeys ? qxKeyShort3(kind, keys, count, local, pose->a)
                           : qxKeyInt3(kind, keys, count, local, pose->a)) {
        pose->rotate |= kQxPoseAngles;
      }
      return;
    }
    QX_ANGLE* a = &pose->a[component(g, QX_TARGET_RX)];
    if (shortKeys) {
      // A 16-bit angle track turns the angles on whatever its kind.
      qxKeyShort(kind, keys, count, local, a);
      pose->rotate |= kQxPoseAngles;
    } else if (qxKeyInt(kind, keys, count, local, a)) {
      pose->rotate |= kQxPoseAngles;
    }
    return;
  }
  if (target & QX_TARGET_QUAT) {
    if (qxKeyQuat(kind, keys, count, local, &pose->q)) pose->rotate |= kQxPoseQuat;
    return;
  }
  if (const uint32_t g = target & QX_TARGET_S) {
    if (applyFloats(g, QX_TARGET_S, QX_TARGET_SX, kind, keys, count, local, pose->s)) pose->scale = 1;
    return;
  }
  if (target & QX_TARGET_USER) return;
  if ((target & QX_TARGET_HIDE) && hideTracks) {
    int32_t v = 0;
    if (kind == kQxKeyStep && qxKeyIntFrames(kind, keys, count, local, &v) && v != 0) pose->hidden = true;
  }
}

void qxMotionNodePose(QX_MOTION_CURSOR* mc, const QX_NODE& n, int i, QX_NODE_POSE* pose) {
  const bool ik = (n.flags & kQxNodeIKKinds) != 0;
  for (int k = 0; k < 3; ++k) {
    pose->t[k] = n.translation[k];
    pose->a[k] = ik ? 0 : n.rotation[k];
    pose->s[k] = n.scale[k];
  }
  qxQuatIdentity(&pose->q);
  pose->translate = (n.flags & QX_NODE_NO_TRANSLATE) ? 0 : 1;
  pose->rotate = (n.flags & QX_NODE_NO_ROTATE) ? 0u : uint32_t{kQxPoseAngles};
  pose->scale = (n.flags & QX_NODE_NO_SCALE) ? 0 : 1;
  pose->hidden = false;
  const QX_MOTION* motion = mc->motion;
  qxTrackScan(motion->tracks.get(), motion->trackCount, &mc->cursor, i, [&](const QX_TRACK& t, int32_t) {
    float local;
    if (qxTrackFrame(&t, mc->frame, mc->clampRule, &local)) qxPoseApplyTrack(pose, n.flags, t, local, true);
  });
}

void qxMotionNodeMatrix(QX_MATRIX* m, const QX_MATRIX* base, const QX_NODE& n, const QX_NODE_POSE& pose) {
  if (pose.translate) {
    if (n.flags & QX_NODE_BASE_POSITION) {
      const QX_VECTOR t = {pose.t[0], pose.t[1], pose.t[2]};
      QX_VECTOR p;
      qxVecTransform(&p, base, &t);
      qxMatrixSetTranslation(m, &p);
    } else {
      qxNodeTranslate(m, pose.t[0], pose.t[1], pose.t[2]);
    }
  }
  // Unlike the rest walk, a billboard still takes the unit axes.
  if (n.flags & QX_NODE_BILLBOARD) qxMatrixCopy3x3(m, base);
  if (n.flags & QX_NODE_UNIT_X) qxMatrixNormalizeAxis(m, 0);
  if (n.flags & QX_NODE_UNIT_Y) qxMatrixNormalizeAxis(m, 1);
  if (n.flags & QX_NODE_UNIT_Z) qxMatrixNormalizeAxis(m, 2);
  if (pose.rotate == kQxPoseAngles)
    qxNodeRotate(m, n.flags, pose.a[0], pose.a[1], pose.a[2]);
  else if (pose.rotate & kQxPoseQuat)
    qxMatrixRotateQuat(m, m, &pose.q);
  if (pose.scale) qxNodeScale(m, pose.s[0], pose.s[1], pose.s[2]);
}

void qxTRSNodeMatrix(QX_MATRIX* m, const QX_MATRIX* base, const QX_NODE& n, const QX_NODE_TRS& trs) {
  qxMatrixTranslate(m, m, trs.translation.x, trs.translation.y, trs.translation.z);
  if (n.flags & QX_NODE_BILLBOARD) {
    qxMatrixCopy3x3(m, base);
  } else {
    if (n.flags & QX_NODE_UNIT_X) qxMatrixNormalizeAxis(m, 0);
    if (n.flags & QX_NODE_UNIT_Y) qxMatrixNormalizeAxis(m, 1);
    if (n.flags & QX_NODE_UNIT_Z) qxMatrixNormalizeAxis(m, 2);
  }
  qxMatrixRotateQuat(m, m, &trs.rotation);
  qxMatrixScale(m, m, trs.scale.x, trs.scale.y, trs.scale.z);
}
