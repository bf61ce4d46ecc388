#include "graphics/qxMotionKey.h"

namespace {

// ---- Key search -------------------------------------------------------------

// The frame as keys with 16-bit times (and the whole-frame step keys) see it
// in the search: truncated toward zero, then cut to 16 bits.
int16_t searchFrame16(float frame) { return static_cast<int16_t>(qxTruncInt(frame)); }

// Index of the last key whose time is <= frame, by bisection; 0 with fewer
// than two keys or when the frame lies before the first key.
template <class Key, class Time>
uint32_t findKey(const Key* keys, uint32_t count, Time frame) {
  uint32_t lo = 0, hi = count;
  while (hi - lo > 1) {
    uint32_t mid = lo + (hi - lo) / 2;  // (lo + hi) / 2 without the overflow
    if (keys[mid].time <= frame)
      lo = mid;
    else
      hi = mid;
  }
  return lo;
}

// The key pair around a frame: blend keys k and k + 1, or, when k is the last
// key or the span has no length, take key k's value. Two keys at one time
// only ever meet here when the frame lies before them, and a zero-length span
// has no weight to give.
struct Segment {
  uint32_t k;
  bool blend;
};

template <class Key, class Time>
Segment locate(const Key* keys, uint32_t count, Time frame) {
  uint32_t k = findKey(keys, count, frame);
  return {k, k + 1 < count && keys[k].time != keys[k + 1].time};
}

// ---- Blends -----------------------------------------------------------------

// Linear weight of key k: 1 at t_k, 0 at t_k+1.
float linearWeight(float frame, float t0, float t1) { return (frame - t1) / (t0 - t1); }

float linearBlend(float v0, float v1, float w) { return (1.0f - w) * v1 + w * v0; }

int32_t linearBlendInt(int32_t v0, int32_t v1, float w) {
  return qxTruncInt(linearBlend(static_cast<float>(v0), static_cast<float>(v1), w));
}

// 16-bit angles blend in 16.16 fixed point over the difference wrapped to a
// signed 16-bit value, so they take the shorter arc around the circle. The
// product wraps as 32-bit arithmetic does.
int32_t shortWeight(float frame, float t0, float t1) {
  return qxTruncInt((frame - t1) * 65536.0f / (t0 - t1));
}

int16_t shortBlend(int16_t v0, int16_t v1, int32_t w) {
  int16_t d = static_cast<int16_t>(v0 - v1);
  int32_t product = static_cast<int32_t>(static_cast<uint32_t>(w) * static_cast<uint32_t>(d));
  return static_cast<int16_t>(v1 + (product >> 16));
}

// Cubic Hermite from v0 by delta over the span t0..t1 with per-frame slopes.
float hermite(float v0, float delta, float t0, float t1, float outSlope0, float inSlope1,
              float frame) {
  float len = t1 - t0;
  float s = (frame - t0) / len;
  float m0 = len * outSlope0;
  float m1 = len * inSlope1;
  return v0 +
         s * (m0 + s * ((3.0f * delta - 2.0f * m0 - m1) + s * (m0 + m1 - 2.0f * delta)));
}

// Polynomial coefficients of a Bezier segment relative to its start point:
// span `delta` between the end points, out-handle a of the first and
// in-handle b of the second (offsets from their keys).
struct Cubic {
  float c1, c2, c3;
  float at(float s) const { return s * (c1 + s * (c2 + s * c3)); }
  float slope(float s) const { return c1 + s * (2.0f * c2 + 3.0f * c3 * s); }
};

Cubic bezierCubic(float delta, float a, float b) {
  return {3.0f * a, 3.0f * (delta + b - 2.0f * a), 3.0f * a - 3.0f * b - 2.0f * delta};
}

float bezierValue(float v0, float outValue, float inValue, float v1, float s) {
  return v0 + bezierCubic(v1 - v0, outValue, inValue).at(s);
}

// ---- Rotations ----------------------------------------------------------------

QX_QUATERNION eulerQuat(uint32_t order, QX_ANGLE x, QX_ANGLE y, QX_ANGLE z) {
  QX_QUATERNION q;
  switch (order & 0xF00) {
    case 0x100:
      qxQuatRotationXZY(&q, x, y, z);
      break;
    case 0x400:
      qxQuatRotationZXY(&q, x, y, z);
      break;
    default:
      qxQuatRotationXYZ(&q, x, y, z);
      break;
  }
  return q;
}

QX_QUATERNION quatOf(const QX_KEY_SHORT3& k, uint32_t order) {
  return eulerQuat(order, k.x, k.y, k.z);
}
QX_QUATERNION quatOf(const QX_KEY_INT3& k, uint32_t order) {
  return eulerQuat(order, k.x, k.y, k.z);
}
QX_QUATERNION quatOf(const QX_KEY_QUAT& k, uint32_t) { return {k.x, k.y, k.z, k.w}; }

// Rotation kinds 512, 1024, 2048 (and step on quaternion keys, which the
// caller passes as kind 4) over any key type with a quaternion.
template <class Key, class Time>
void evalRotation(uint32_t kind, const Key* keys, uint32_t count, Time searchFrame, float frame,
                  uint32_t order, QX_QUATERNION* out) {
  Segment seg = locate(keys, count, searchFrame);
  const uint32_t k = seg.k;
  QX_QUATERNION q0 = quatOf(keys[k], order);
  if (!seg.blend || kind == kQxKeyStep) {
    *out = q0;
    return;
  }
  QX_QUATERNION q1 = quatOf(keys[k + 1], order);
  const float t0 = keys[k].time, t1 = keys[k + 1].time;
  const float w = (frame - t0) / (t1 - t0);
  if (kind == kQxKeyNlerp) {
    qxQuatNlerp(out, &q0, &q1, w);
  } else if (kind == kQxKeySquad && k >= 1 && k + 3 <= count) {
    // Squad needs a neighbour on each side; the first and last segments
    // fall back to slerp.
    QX_QUATERNION prev = quatOf(keys[k - 1], order);
    QX_QUATERNION next = quatOf(keys[k + 2], order);
    QX_QUATERNION a, b;
    qxQuatSquadControlPoint(&a, &prev, &q0, &q1);
    qxQuatSquadControlPoint(&b, &q0, &q1, &next);
    qxQuatSquad(out, &q0, &a, &b, &q1, w);
  } else {
    qxQuatSlerp(out, &q0, &q1, w);
  }
}

bool isRotationKind(uint32_t kind) {
  return kind == kQxKeyNlerp || kind == kQxKeySlerp || kind == kQxKeySquad;
}

}  // namespace

float qxBezierSolve(float t0, float outTime, float inTime, float t1, float frame) {
  const float len = t1 - t0;
  const float eps = len / 65536.0f;
  const Cubic c = bezierCubic(len, outTime, inTime);
  const float base = t0 - frame;
  auto g = [&](float s) { return base + c.at(s); };
  constexpr float kStepLimit = 1.0f / 4294967296.0f;  // 2^-32, compared with step²

  // The straight line's guess is exact for handles at a third of the span.
  float s = (frame - t0) / len;
  float gs = g(s);
  if (gs * gs < eps * eps) return s;

  float d = c.slope(s);
  if (d < eps) {
    s = gs < 0.0f ? 1.0f : 0.0f;
  } else {
    float step = gs / d;
    if (step * step < kStepLimit) return s;
    s -= step;
    s = s < 0.0f ? 0.0f : (s > 1.0f ? 1.0f : s);
  }

  for (int refinement = 0; refinement < 7; ++refinement) {
    d = c.slope(s);
    if (!(d >= eps)) break;
    float step = g(s) / d;
    if (step * step < kStepLimit) return s;
    s -= step;
  }

  // Newton failed (flat slope or no convergence): sixteen halvings.
  float lo = 0.0f, step = 0.5f;
  for (int i = 0; i < 16; ++i) {
    if (g(lo + step) < 0.0f) lo += step;
    step *= 0.5f;
  }
  return lo + 1.0f / 131072.0f;  // the middle of the last interval, 2^-17
}

int qxKeyFloat(uint32_t kind, const void* keys, uint32_t count, float frame, float* out) {
  if (count == 0) return 0;
  switch (kind) {
    case kQxKeyLinear:
    case kQxKeyStep: {
      auto* key = static_cast<const QX_KEY_FLOAT*>(keys);
      Segment seg = locate(key, count, frame);
      const QX_KEY_FLOAT& k0 = key[seg.k];
      if (!seg.blend || kind == kQxKeyStep) {
        *out = k0.value;
      } else {
        const QX_KEY_FLOAT& k1 = key[seg.k + 1];
        *out = linearBlend(k0.value, k1.value, linearWeight(frame, k0.time, k1.time));
      }
      return 1;
    }
    case kQxKeyBezier: {
      auto* key = static_cast<const QX_KEY_FLOAT_BEZIER*>(keys);
      Segment seg = locate(key, count, frame);
      const QX_KEY_FLOAT_BEZIER& k0 = key[seg.k];
      if (!seg.blend) {
        *out = k0.value;
      } else {
        const QX_KEY_FLOAT_BEZIER& k1 = key[seg.k + 1];
        float s = qxBezierSolve(k0.time, k0.outTime, k1.inTime, k1.time, frame);
        *out = bezierValue(k0.value, k0.outValue, k1.inValue, k1.value, s);
      }
      return 1;
    }
    case kQxKeyHermite: {
      auto* key = static_cast<const QX_KEY_FLOAT_HERMITE*>(keys);
      Segment seg = locate(key, count, frame);
      const QX_KEY_FLOAT_HERMITE& k0 = key[seg.k];
      if (!seg.blend) {
        *out = k0.value;
      } else {
        const QX_KEY_FLOAT_HERMITE& k1 = key[seg.k + 1];
        *out = hermite(k0.value, k1.value - k0.value, k0.time, k1.time, k0.outSlope, k1.inSlope,
                       frame);
      }
      return 1;
    }
    default:
      return 0;
  }
}

int qxKeyVector(uint32_t kind, const void* keys, uint32_t count, float frame, float* out) {
  if (count == 0 || (kind != kQxKeyLinear && kind != kQxKeyStep)) return 0;
  auto* key = static_cast<const QX_KEY_VECTOR*>(keys);
  Segment seg = locate(key, count, frame);
  const QX_KEY_VECTOR& k0 = key[seg.k];
  if (!seg.blend || kind == kQxKeyStep) {
    out[0] = k0.x;
    out[1] = k0.y;
    out[2] = k0.z;
    return 1;
  }
  const QX_KEY_VECTOR& k1 = key[seg.k + 1];
  const float w = linearWeight(frame, k0.time, k1.time);
  out[0] = linearBlend(k0.x, k1.x, w);
  out[1] = linearBlend(k0.y, k1.y, w);
  out[2] = linearBlend(k0.z, k1.z, w);
  return 1;
}

int qxKeyPair(uint32_t kind, const void* keys, uint32_t count, float frame, float* out) {
  if (count == 0 || (kind != kQxKeyLinear && kind != kQxKeyStep)) return 0;
  auto* key = static_cast<const QX_KEY_PAIR*>(keys);
  Segment seg = locate(key, count, frame);
  const QX_KEY_PAIR& k0 = key[seg.k];
  if (!seg.blend || kind == kQxKeyStep) {
    out[0] = k0.u;
    out[1] = k0.v;
    return 1;
  }
  const QX_KEY_PAIR& k1 = key[seg.k + 1];
  const float w = linearWeight(frame, k0.time, k1.time);
  out[0] = linearBlend(k0.u, k1.u, w);
  out[1] = linearBlend(k0.v, k1.v, w);
  return 1;
}

int qxKeyInt(uint32_t kind, const void* keys, uint32_t count, float frame, int32_t* out) {
  if (count == 0) return 0;
  switch (kind) {
    case kQxKeyLinear:
    case kQxKeyStep: {
      auto* key = static_cast<const QX_KEY_INT*>(keys);
      Segment seg = locate(key, count, frame);
      const QX_KEY_INT& k0 = key[seg.k];
      if (!seg.blend || kind == kQxKeyStep) {
        *out = k0.value;
      } else {
        const QX_KEY_INT& k1 = key[seg.k + 1];
        *out = linearBlendInt(k0.value, k1.value, linearWeight(frame, k0.time, k1.time));
      }
      return 1;
    }
    case kQxKeyBezier: {
      auto* key = static_cast<const QX_KEY_INT_BEZIER*>(keys);
      Segment seg = locate(key, count, frame);
      const QX_KEY_INT_BEZIER& k0 = key[seg.k];
      if (!seg.blend) {
        *out = k0.value;
      } else {
        const QX_KEY_INT_BEZIER& k1 = key[seg.k + 1];
        float s = qxBezierSolve(k0.time, k0.outTime, k1.inTime, k1.time, frame);
        *out = qxTruncInt(bezierValue(static_cast<float>(k0.value), k0.outValue, k1.inValue,
                                      static_cast<float>(k1.value), s));
      }
      return 1;
    }
    case kQxKeyHermite: {
      auto* key = static_cast<const QX_KEY_INT_HERMITE*>(keys);
      Segment seg = locate(key, count, frame);
      const QX_KEY_INT_HERMITE& k0 = key[seg.k];
      if (!seg.blend) {
        *out = k0.value;
      } else {
        const QX_KEY_INT_HERMITE& k1 = key[seg.k + 1];
        // The difference wraps as 32-bit arithmetic does.
        int32_t delta = static_cast<int32_t>(static_cast<uint32_t>(k1.value) -
                                             static_cast<uint32_t>(k0.value));
        *out = qxTruncInt(hermite(static_cast<float>(k0.value), static_cast<float>(delta),
                                  k0.time, k1.time, k0.outSlope, k1.inSlope, frame));
      }
      return 1;
    }
    default:
      return 0;
  }
}

int qxKeyInt3(uint32_t kind, const void* keys, uint32_t count, float frame, int32_t* out) {
  if (count == 0 || (kind != kQxKeyLinear && kind != kQxKeyStep)) return 0;
  auto* key = static_cast<const QX_KEY_INT3*>(keys);
  Segment seg = locate(key, count, frame);
  const QX_KEY_INT3& k0 = key[seg.k];
  if (!seg.blend || kind == kQxKeyStep) {
    out[0] = k0.x;
    out[1] = k0.y;
    out[2] = k0.z;
    return 1;
  }
  const QX_KEY_INT3& k1 = key[seg.k + 1];
  const float w = linearWeight(frame, k0.time, k1.time);
  out[0] = linearBlendInt(k0.x, k1.x, w);
  out[1] = linearBlendInt(k0.y, k1.y, w);
  out[2] = linearBlendInt(k0.z, k1.z, w);
  return 1;
}

int qxKeyShort(uint32_t kind, const void* keys, uint32_t count, float frame, QX_ANGLE* out) {
  if (count == 0) return 0;
  const int16_t at = searchFrame16(frame);
  switch (kind) {
    case kQxKeyLinear:
    case kQxKeyStep: {
      auto* key = static_cast<const QX_KEY_SHORT*>(keys);
      Segment seg = locate(key, count, at);
      const QX_KEY_SHORT& k0 = key[seg.k];
      if (!seg.blend || kind == kQxKeyStep) {
        *out = k0.value;
      } else {
        const QX_KEY_SHORT& k1 = key[seg.k + 1];
        *out = shortBlend(k0.value, k1.value, shortWeight(frame, k0.time, k1.time));
      }
      return 1;
    }
    case kQxKeyHermite: {
      auto* key = static_cast<const QX_KEY_SHORT_HERMITE*>(keys);
      Segment seg = locate(key, count, at);
      const QX_KEY_SHORT_HERMITE& k0 = key[seg.k];
      if (!seg.blend) {
        *out = k0.value;
      } else {
        const QX_KEY_SHORT_HERMITE& k1 = key[seg.k + 1];
        int16_t delta = static_cast<int16_t>(k1.value - k0.value);
        float v = hermite(k0.value, delta, k0.time, k1.time, k0.outSlope, k1.inSlope, frame);
        *out = static_cast<int16_t>(qxTruncInt(v));
      }
      return 1;
    }
    default:
      return 0;
  }
}

int qxKeyShort3(uint32_t kind, const void* keys, uint32_t count, float frame, QX_ANGLE* out) {
  if (count == 0 || (kind != kQxKeyLinear && kind != kQxKeyStep)) return 0;
  auto* key = static_cast<const QX_KEY_SHORT3*>(keys);
  Segment seg = locate(key, count, searchFrame16(frame));
  const QX_KEY_SHORT3& k0 = key[seg.k];
  if (!seg.blend || kind == kQxKeyStep) {
    out[0] = k0.x;
    out[1] = k0.y;
    out[2] = k0.z;
    return 1;
  }
  const QX_KEY_SHORT3& k1 = key[seg.k + 1];
  const int32_t w = shortWeight(frame, k0.time, k1.time);
  out[0] = shortBlend(k0.x, k1.x, w);
  out[1] = shortBlend(k0.y, k1.y, w);
  out[2] = shortBlend(k0.z, k1.z, w);
  return 1;
}

int qxKeyEuler16(uint32_t kind, const void* keys, uint32_t count, float frame, uint32_t order,
                 QX_QUATERNION* out) {
  if (count == 0 || !isRotationKind(kind)) return 0;
  evalRotation(kind, static_cast<const QX_KEY_SHORT3*>(keys), count, searchFrame16(frame), frame,
               order, out);
  return 1;
}

int qxKeyEuler32(uint32_t kind, const void* keys, uint32_t count, float frame, uint32_t order,
                 QX_QUATERNION* out) {
  if (count == 0 || !isRotationKind(kind)) return 0;
  evalRotation(kind, static_cast<const QX_KEY_INT3*>(keys), count, frame, frame, order, out);
  return 1;
}

int qxKeyQuat(uint32_t kind, const void* keys, uint32_t count, float frame, QX_QUATERNION* out) {
  if (count == 0 || (kind != kQxKeyStep && !isRotationKind(kind))) return 0;
  evalRotation(kind, static_cast<const QX_KEY_QUAT*>(keys), count, frame, frame, 0, out);
  return 1;
}

int qxKeyIntFrames(uint32_t kind, const void* keys, uint32_t count, float frame, int32_t* out) {
  if (count == 0 || kind != kQxKeyStep) return 0;
  auto* key = static_cast<const QX_KEY_INT*>(keys);
  // Whole frames: the float key times are compared with the truncated frame.
  *out = key[findKey(key, count, static_cast<float>(searchFrame16(frame)))].value;
  return 1;
}
