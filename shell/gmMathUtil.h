// Small math that game code shares: matrix decomposition and inversion, and
// linear and eased interpolation of values, vectors, 16-bit angles and
// quaternions. Sines and cosines are the graphics library's table functions,
// so results are the same on every machine.
#pragma once
#include "graphics/qxMath.h"

// ---- Matrices ---------------------------------------------------------------
// dst = identity with the 3x3 columns of src (elements c, c + 4, c + 8 for
// c = 0, 1, 2) divided by their lengths; the translation is 0.
void gmMatRotationOnly(const QX_MATRIX* src, QX_MATRIX* dst);
// dst = the inverse of src by Gauss-Jordan elimination with partial pivoting
// (row i is elements 4i..4i+3). A zero pivot makes dst all zeros.
void gmMatInverse(const QX_MATRIX* src, QX_MATRIX* dst);
// The lengths of the columns 0, 1, 2 (elements c, c + 4, c + 8): the scale
// of a matrix that scales after it rotates (S·R in column-vector notation).
void gmMatGetScale(QX_VECTOR* out, const QX_MATRIX* m);
// dst = the scaling matrix of m's column lengths.
void gmMatScalingOf(const QX_MATRIX* m, QX_MATRIX* dst);

// ---- Interpolation -----------------------------------------------------------
// Eased blend a + (b - a)·(1 - cos(t·180°)) / 2, the angle in 16-bit units
// truncated; exactly b when t is 1.
inline float gmCosEase(float a, float b, float t) {
  if (t == 1.0f) return b;
  // 182.04443 angle units per degree.
  const QX_ANGLE angle = qxTruncInt(t * 180.0f * 182.04443f);
  return a + (b - a) * (1.0f - qxCosAngle(angle)) / 2.0f;
}
// out = b + (a - b)·t: t = 0 gives b, t = 1 gives exactly a.
void gmVecLerp(const QX_VECTOR* a, const QX_VECTOR* b, QX_VECTOR* out, float t);
// b + d·t across the wrap of the circle, as a 16-bit angle (0 to 0xFFFF): d is
// a - b folded by 0xFFFF (not 0x10000) into the shorter way, so
// gmAngleLerp(0x0100, 0xFF00, 0.5) is 0xFFFF.
QX_ANGLE gmAngleLerp(QX_ANGLE a, QX_ANGLE b, float t);
// qxQuatSlerp with the eased factor gmCosEase(0, 1, t).
void gmQuatSlerpEased(QX_QUATERNION* out, const QX_QUATERNION* q1, const QX_QUATERNION* q2,
                      float t);
// (c - a) / (b - a); 1 when b equals a.
float gmInvLerp(float a, float b, float c);
// (cos(angle)·s, sin(angle)·s, h) with s = the sign-keeping root of 1 - h².
void gmDirFromAngle(QX_VECTOR* out, QX_ANGLE angle, float h);
