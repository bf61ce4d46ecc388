/*
 * Helpers for matrices, vectors and angles. Matrix elements are stored row by row, and an axis is
 * a column of the upper 3x3 part, so element (k, c) is m[c + 4 * k]. In the vector and angle
 * blends t weighs the first argument: 1 gives a, 0 gives b.
 */
#include "shell/gmMathUtil.h"

#include <cmath>
#include <utility>

#include "platform/plMatrix.h"

namespace {

float columnLength(const QX_MATRIX* m, int c) {
  const float x = m->m[c], y = m->m[c + 4], z = m->m[c + 8];
  return qxSqrt(x * x + y * y + z * z);
}

}  // namespace

// Divides each axis by its length and leaves translation at identity. Every axis must have a
// non-zero length.
void gmMatRotationOnly(const QX_MATRIX* src, QX_MATRIX* dst) {
  QX_MATRIX r;
  qxMatrixIdentity(&r);
  for (int c = 0; c < 3; ++c) {
    const float len = columnLength(src, c);
    for (int k = 0; k < 3; ++k) r.m[c + 4 * k] = src->m[c + 4 * k] / len;
  }
  *dst = r;
}

// Gauss-Jordan elimination: the row steps that turn a into the identity turn inv into the inverse.
// Working on copies lets src and dst be the same matrix. A singular matrix gives all zeros.
void gmMatInverse(const QX_MATRIX* src, QX_MATRIX* dst) {
  float a[4][4], inv[4][4];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      a[i][j] = src->m[4 * i + j];
      inv[i][j] = i == j ? 1.0f : 0.0f;
    }
  for (int c = 0; c < 4; ++c) {
    for (int r = c + 1; r < 4; ++r) {
      // Brings the largest remaining entry of the column to the diagonal, which avoids a zero
      // pivot where possible and limits rounding error.
      if (std::fabs(a[r][c]) > std::fabs(a[c][c])) {
        std::swap(a[r], a[c]);
        std::swap(inv[r], inv[c]);
      }
    }
    const float pivot = a[c][c];
    if (pivot == 0.0f) {
      for (float& e : dst->m) e = 0.0f;
      return;
    }
    for (int j = 0; j < 4; ++j) {
      a[c][j] /= pivot;
      inv[c][j] /= pivot;
    }
    for (int r = 0; r < 4; ++r) {
      if (r == c) continue;
      const float f = a[r][c];
      for (int j = 0; j < 4; ++j) {
        a[r][j] -= f * a[c][j];
        inv[r][j] -= f * inv[c][j];
      }
    }
  }
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) dst->m[4 * i + j] = inv[i][j];
}

void gmMatGetScale(QX_VECTOR* out, const QX_MATRIX* m) {
  *out = {columnLength(m, 0), columnLength(m, 1), columnLength(m, 2)};
}

void gmMatScalingOf(const QX_MATRIX* m, QX_MATRIX* dst) {
  QX_VECTOR s;
  gmMatGetScale(&s, m);
  qxMatrixScaling(dst, s.x, s.y, s.z);
}

void gmVecLerp(const QX_VECTOR* a, const QX_VECTOR* b, QX_VECTOR* out, float t) {
  // Returns a exactly; the formula below could miss it by rounding.
  if (t == 1.0f) {
    *out = *a;
    return;
  }
  *out = {b->x + (a->x - b->x) * t, b->y + (a->y - b->y) * t, b->z + (a->z - b->z) * t};
}

QX_ANGLE gmAngleLerp(QX_ANGLE a, QX_ANGLE b, float t) {
  const int32_t from = b & 0xFFFF;
  int32_t d = (a & 0xFFFF) - from;
  // Folded by 0xFFFF rather than a full turn: a wrap-around difference comes
  // out one unit short, which the game's motions were tuned with.
  if (d > 0x7FFF)
    d -= 0xFFFF;
  else if (d < -0x7FFF)
    d += 0xFFFF;
  // For a = 0x0010, b = 0xFFF0 and t = 1, d is -65504, folded to 31, and the result is 0x000F.
  return (from + qxTruncInt(static_cast<float>(d) * t)) & 0xFFFF;
}

void gmQuatSlerpEased(QX_QUATERNION* out, const QX_QUATERNION* q1, const QX_QUATERNION* q2,
                      float t) {
  qxQuatSlerp(out, q1, q2, gmCosEase(0.0f, 1.0f, t));
}

float gmInvLerp(float a, float b, float c) {
  // Equal ends would divide by zero. Otherwise the result is not clamped: a = 2, b = 6, c = 8
  // gives 1.5.
  if (b == a) return 1.0f;
  return (c - a) / (b - a);
}

void gmDirFromAngle(QX_VECTOR* out, QX_ANGLE angle, float h) {
  // Scales the circle so the result has length 1: h = 0.6 gives s = 0.8. h must lie within -1 to
  // 1.
  const float s = qxSqrt(1.0f - h * h);
  *out = {qxCosAngle(angle) * s, qxSinAngle(angle) * s, h};
}
