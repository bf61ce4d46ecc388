// The graphics library's arithmetic: the angle unit, 4x4 matrices, vectors,
// quaternions and small float helpers. Plain records and free functions: none
// allocates or keeps state, all may run on any thread.
//
// Matrix convention (binding for every caller): products are written in
// column-vector notation. Element 4c + r is row r, column c, so the groups of
// four consecutive floats (0-3, 4-7, 8-11, 12-15) are the columns; in a rigid
// transform groups 0-2 are the images of the x, y and z axes and elements
// 12-14 the translation. A point p is transformed as M·p, and
// qxMatrixMultiply(d, a, b) computes d = a·b, which applies b first.
//
// Unless noted, dst may equal a source. dst is always the first argument.
#pragma once
#include <cmath>
#include <cstdint>

#include "framework/kyMatrix.h"
#include "platform/plFloatInt.h"

// Angle unit of all game code: only the low 16 bits count; 0x10000 is a full
// turn, 0x4000 a quarter turn.
typedef int32_t QX_ANGLE;

constexpr QX_ANGLE kQxAngleQuarter = 0x4000;
constexpr QX_ANGLE kQxAngleHalf = 0x8000;
constexpr QX_ANGLE kQxAngleFull = 0x10000;
// Radians per angle unit, 2π/65536, kept in double as the game converts.
constexpr double kQxAngleToRadians = 9.58738e-5;
// Angle units per radian, 65536/2π, as the quaternion log and exp use it.
constexpr float kQxRadiansToAngle = 10430.378f;

// The framework's matrix record, so framework records can hold matrices.
using QX_MATRIX = KY_MATRIX;
struct QX_VECTOR {
  float x, y, z;
};
// Homogeneous point; every operation that writes one stores w = 1.
struct QX_VECTOR4 {
  float x, y, z, w;
};
// Identity is (0, 0, 0, 1). q = a⊗b rotates by b first, then by a.
struct QX_QUATERNION {
  float x, y, z, w;
};
struct QX_RGBA {
  float r, g, b, a;
};
static_assert(sizeof(QX_MATRIX) == 64);
static_assert(sizeof(QX_VECTOR) == 12);
static_assert(sizeof(QX_VECTOR4) == 16);
static_assert(sizeof(QX_QUATERNION) == 16);
static_assert(sizeof(QX_RGBA) == 16);

// sin(i·π/2048) for i = 0..1024 to six decimals, fourteen entries one off in
// the sixth decimal as the game's table has them.
extern const float qxSinTable[1025];
// k/16 for k = 0..15: the weights of the table interpolation.
extern const float qxLerpWeights[16];

// ---- Angles and float utilities ----------------------------------------
// Table sine and cosine; they look only at bits 0-15 of the angle.
float qxSinAngle(QX_ANGLE angle);
float qxCosAngle(QX_ANGLE angle);
void qxSinCosAngle(QX_ANGLE angle, float* sinOut, float* cosOut);
// Square root keeping the sign: x < 0 gives -sqrt(-x).
inline float qxSqrt(float x) { return x < 0.0f ? -std::sqrt(-x) : std::sqrt(x); }
// 1/sqrt(x), no guard for 0.
inline float qxInvSqrt(float x) { return 1.0f / std::sqrt(x); }
// Toward zero.
float qxTrunc(float x);
// Toward zero into an integer, defined for every input (platform/plFloatInt.h):
// NaN gives 0, values beyond the 32-bit range the nearer end of it.
inline int32_t qxTruncInt(float x) { return plTruncInt32(x); }
// Away from zero.
float qxRoundAway(float x);

// Float angles to QX_ANGLE. Only the low 16 bits of a result count; NaN gives
// 0 and values beyond the 32-bit range the nearer end of it (qxTruncInt).
// Radians and degrees in single precision, cut toward zero.
inline QX_ANGLE qxRadToAngle(float radians) { return qxTruncInt(radians * kQxRadiansToAngle); }
inline QX_ANGLE qxDegToAngle(float degrees) { return qxTruncInt(degrees * 182.04443f); }
// Angle units already scaled, to the nearest whole unit, ties to even.
inline QX_ANGLE qxAngleNearest(float units) { return qxTruncInt(std::nearbyint(units)); }
// Degrees to an angle as scripts and the bosses convert them: the product with
// a constant just below 65536/360, taken in double and rounded to single
// precision, so 360 gives 65535 and 180 gives 32767. From 2^31 in magnitude on
// the product is first reduced modulo 2^31, so no conversion leaves the range.
inline int32_t gmDegToAngle(float degrees) {
  float v = static_cast<float>(static_cast<double>(degrees) * 182.04443359375);
  if (v >= 2147483648.0f || v <= -2147483648.0f) v = std::fmod(v, 2147483648.0f);
  return qxTruncInt(v);
}
// Fractional part with the sign of x.
float qxFrac(float x);
// Stores value count times; nothing when count <= 0.
void qxFill32(uint32_t* dst, int count, uint32_t value);

// ---- Matrix constructors (overwrite all 16 elements) --------------------
QX_MATRIX* qxMatrixIdentity(QX_MATRIX* m);
QX_MATRIX* qxMatrixCopy(QX_MATRIX* dst, const QX_MATRIX* src);
QX_MATRIX* qxMatrixRotationX(QX_MATRIX* m, QX_ANGLE angle);
QX_MATRIX* qxMatrixRotationY(QX_MATRIX* m, QX_ANGLE angle);
QX_MATRIX* qxMatrixRotationZ(QX_MATRIX* m, QX_ANGLE angle);
QX_MATRIX* qxMatrixRotationAxis(QX_MATRIX* m, float x, float y, float z, QX_ANGLE angle);
QX_MATRIX* qxMatrixRotationQuat(QX_MATRIX* m, const QX_QUATERNION* q);
// Rz·Ry·Rx: X applied first, then Y, then Z.
QX_MATRIX* qxMatrixRotationXYZ(QX_MATRIX* m, QX_ANGLE ax, QX_ANGLE ay, QX_ANGLE az);
// Ry·Rz·Rx.
QX_MATRIX* qxMatrixRotationXZY(QX_MATRIX* m, QX_ANGLE ax, QX_ANGLE ay, QX_ANGLE az);
// Ry·Rx·Rz.
QX_MATRIX* qxMatrixRotationZXY(QX_MATRIX* m, QX_ANGLE ax, QX_ANGLE ay, QX_ANGLE az);
QX_MATRIX* qxMatrixScaling(QX_MATRIX* m, float sx, float sy, float sz);
QX_MATRIX* qxMatrixTranslation(QX_MATRIX* m, float x, float y, float z);
// Right-handed perspective by vertical field of view.
QX_MATRIX* qxMatrixPerspective(QX_MATRIX* m, QX_ANGLE fovy, float aspect, float zNear, float zFar);
// Right-handed off-centre orthographic projection.
QX_MATRIX* qxMatrixOrtho(QX_MATRIX* m, float left, float right, float bottom, float top,
                         float zNear, float zFar);
// Always returns 1. A singular src leaves dst unchanged.
int qxMatrixInverse(QX_MATRIX* dst, const QX_MATRIX* src);
QX_MATRIX* qxMatrixTranspose(QX_MATRIX* dst, const QX_MATRIX* src);
// dst = a·b (b applied first).
QX_MATRIX* qxMatrixMultiply(QX_MATRIX* dst, const QX_MATRIX* a, const QX_MATRIX* b);

// ---- In-place operators: dst = src·X (X applied to a point before src) ----
// G0, G1, G2 are the axis triples 0-2, 4-6, 8-10.
QX_MATRIX* qxMatrixRotateX(QX_MATRIX* dst, const QX_MATRIX* src, QX_ANGLE angle);
QX_MATRIX* qxMatrixRotateY(QX_MATRIX* dst, const QX_MATRIX* src, QX_ANGLE angle);
QX_MATRIX* qxMatrixRotateZ(QX_MATRIX* dst, const QX_MATRIX* src, QX_ANGLE angle);
// dst = src·Rz·Ry·Rx; zero angles skip their step.
QX_MATRIX* qxMatrixRotateXYZ(QX_MATRIX* dst, const QX_MATRIX* src, QX_ANGLE ax, QX_ANGLE ay,
                             QX_ANGLE az);
// dst = src·Ry·Rx·Rz; zero angles skip their step.
QX_MATRIX* qxMatrixRotateZXY(QX_MATRIX* dst, const QX_MATRIX* src, QX_ANGLE ax, QX_ANGLE ay,
                             QX_ANGLE az);
QX_MATRIX* qxMatrixRotateAxis(QX_MATRIX* dst, const QX_MATRIX* src, float x, float y, float z,
                              QX_ANGLE angle);
QX_MATRIX* qxMatrixRotateQuat(QX_MATRIX* dst, const QX_MATRIX* src, const QX_QUATERNION* q);
// G0, G1, G2 scaled by sx, sy, sz.
QX_MATRIX* qxMatrixScale(QX_MATRIX* dst, const QX_MATRIX* src, float sx, float sy, float sz);
// Elements 12-14 += x·G0 + y·G1 + z·G2.
QX_MATRIX* qxMatrixTranslate(QX_MATRIX* dst, const QX_MATRIX* src, float x, float y, float z);
// dst = T(x, y, z)·src.
QX_MATRIX* qxMatrixPreTranslate(QX_MATRIX* dst, float x, float y, float z, const QX_MATRIX* src);
// dst = S(x, y, z)·src.
QX_MATRIX* qxMatrixPreScale(QX_MATRIX* dst, float x, float y, float z, const QX_MATRIX* src);
// dst = P·M for a projection P whose only non-zero elements are 0, 5, 10, 11,
// 12, 13, 14, 15 and an affine M (its elements 3, 7, 11, 15 are not read).
QX_MATRIX* qxMatrixMulProjection(QX_MATRIX* dst, const QX_MATRIX* proj, const QX_MATRIX* m);
void qxMatrixSetTranslation(QX_MATRIX* m, const QX_VECTOR* v);
void qxMatrixGetTranslation(QX_VECTOR* dst, const QX_MATRIX* m);

// ---- Vectors --------------------------------------------------------------
// Inline: they run per vertex and per object in tight loops, where a call
// per vector costs more than the arithmetic. Every one computes its result
// before storing, so dst may equal a source.
inline void qxVecCopy(QX_VECTOR* dst, const QX_VECTOR* src) { *dst = *src; }

inline void qxVecAdd(QX_VECTOR* dst, const QX_VECTOR* a, const QX_VECTOR* b) {
  *dst = {a->x + b->x, a->y + b->y, a->z + b->z};
}

inline void qxVecSub(QX_VECTOR* dst, const QX_VECTOR* a, const QX_VECTOR* b) {
  *dst = {a->x - b->x, a->y - b->y, a->z - b->z};
}

inline void qxVecScale(QX_VECTOR* dst, const QX_VECTOR* src, float s) {
  *dst = {src->x * s, src->y * s, src->z * s};
}

// a + b·s.
inline void qxVecAddScaled(QX_VECTOR* dst, const QX_VECTOR* a, const QX_VECTOR* b, float s) {
  *dst = {a->x + b->x * s, a->y + b->y * s, a->z + b->z * s};
}

inline void qxVecCross(QX_VECTOR* dst, const QX_VECTOR* a, const QX_VECTOR* b) {
  *dst = {a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x};
}

inline float qxVecDot(const QX_VECTOR* a, const QX_VECTOR* b) {
  return a->x * b->x + a->y * b->y + a->z * b->z;
}

inline float qxVecLengthSq(const QX_VECTOR* v) { return v->x * v->x + v->y * v->y + v->z * v->z; }

inline float qxVecLength(const QX_VECTOR* v) { return qxSqrt(qxVecLengthSq(v)); }

// Length of b - a.
inline float qxVecDistance(const QX_VECTOR* a, const QX_VECTOR* b) {
  QX_VECTOR d;
  qxVecSub(&d, b, a);
  return qxVecLength(&d);
}

// Returns 1; a squared length of exactly 0 writes (0, 0, 0) and returns 0.
inline int qxVecNormalize(QX_VECTOR* dst, const QX_VECTOR* src) {
  float lsq = qxVecLengthSq(src);
  if (lsq == 0.0f) {
    *dst = {0.0f, 0.0f, 0.0f};
    return 0;
  }
  qxVecScale(dst, src, qxInvSqrt(lsq));
  return 1;
}

// M·(v, 1): the 3x3 part and the translation.
inline void qxVecTransform(QX_VECTOR* dst, const QX_MATRIX* m, const QX_VECTOR* v) {
  const float* e = m->m;
  *dst = {e[0] * v->x + e[4] * v->y + e[8] * v->z + e[12],
          e[1] * v->x + e[5] * v->y + e[9] * v->z + e[13],
          e[2] * v->x + e[6] * v->y + e[10] * v->z + e[14]};
}

// The 3x3 part only.
inline void qxVecTransformNormal(QX_VECTOR* dst, const QX_MATRIX* m, const QX_VECTOR* v) {
  const float* e = m->m;
  *dst = {e[0] * v->x + e[4] * v->y + e[8] * v->z, e[1] * v->x + e[5] * v->y + e[9] * v->z,
          e[2] * v->x + e[6] * v->y + e[10] * v->z};
}

inline void qxVec4Set(QX_VECTOR4* dst, float x, float y, float z) { *dst = {x, y, z, 1.0f}; }

inline void qxVec4Add(QX_VECTOR4* dst, const QX_VECTOR4* a, const QX_VECTOR4* b) {
  *dst = {a->x + b->x, a->y + b->y, a->z + b->z, 1.0f};
}

inline void qxVec4Scale(QX_VECTOR4* dst, const QX_VECTOR4* src, float s) {
  *dst = {src->x * s, src->y * s, src->z * s, 1.0f};
}

// M·(src.xyz, 1); w = 1.
inline void qxVec4Transform(QX_VECTOR4* dst, const QX_MATRIX* m, const QX_VECTOR4* src) {
  const float* e = m->m;
  *dst = {e[0] * src->x + e[4] * src->y + e[8] * src->z + e[12],
          e[1] * src->x + e[5] * src->y + e[9] * src->z + e[13],
          e[2] * src->x + e[6] * src->y + e[10] * src->z + e[14], 1.0f};
}

// ---- Quaternions ------------------------------------------------------------
QX_QUATERNION* qxQuatIdentity(QX_QUATERNION* q);
// Hamilton product a⊗b.
void qxQuatMultiply(QX_QUATERNION* dst, const QX_QUATERNION* a, const QX_QUATERNION* b);
// Returns 1; the zero quaternion writes zeros and returns 0.
int qxQuatNormalize(QX_QUATERNION* dst, const QX_QUATERNION* src);
// Returns 1; the zero quaternion writes zeros and returns 0.
int qxQuatInverse(QX_QUATERNION* dst, const QX_QUATERNION* src);
// A zero axis gives (0, 0, 0, cos(angle/2)).
void qxQuatFromAxisAngle(QX_QUATERNION* dst, float x, float y, float z, QX_ANGLE angle);
// Rotation part of m.
void qxQuatFromMatrix(QX_QUATERNION* dst, const QX_MATRIX* m);
// qz⊗qy⊗qx, the quaternion of qxMatrixRotationXYZ.
void qxQuatRotationXYZ(QX_QUATERNION* dst, QX_ANGLE ax, QX_ANGLE ay, QX_ANGLE az);
// qy⊗qz⊗qx, the quaternion of qxMatrixRotationXZY.
void qxQuatRotationXZY(QX_QUATERNION* dst, QX_ANGLE ax, QX_ANGLE ay, QX_ANGLE az);
// qy⊗qx⊗qz, the quaternion of qxMatrixRotationZXY.
void qxQuatRotationZXY(QX_QUATERNION* dst, QX_ANGLE ax, QX_ANGLE ay, QX_ANGLE az);
// Shorter-arc interpolation by a corrected linear blend, no acos or sin:
// t = 0 gives a, t = 1 gives ±b (b's sign flipped when a·b < 0), and inputs
// with |a·b| >= 0.99999 are blended linearly without renormalising. Inline,
// as motion playback calls it per node per frame.
inline void qxQuatSlerp(QX_QUATERNION* dst, const QX_QUATERNION* a, const QX_QUATERNION* b,
                        float t) {
  const float px = a->x, py = a->y, pz = a->z, pw = a->w;
  const float qx = b->x, qy = b->y, qz = b->z, qw = b->w;
  float d = px * qx + py * qy + pz * qz + pw * qw;
  float sign = 1.0f;
  if (d < 0.0f) {
    d = -d;
    sign = -1.0f;
  }
  float wa = 1.0f - t, wb = sign * t;
  if (d < 0.99999f) {
    // A linear blend whose weights are bent towards the great-circle ones:
    // k is 0 for parallel inputs and grows as they part, and n puts the
    // result back on the unit sphere.
    float k = 2.0f - 2.828427f * qxInvSqrt(d + 1.0f);
    float tk = k * t;
    wa = (1.0f - tk) * (1.0f - t);
    wb = t - tk * (1.0f - t);
    float n = qxInvSqrt(wa * wa + wb * wb + 2.0f * wa * wb * d);
    wb = n * sign * wb;
    wa = n * wa;
  }
  *dst = {px * wa + qx * wb, py * wa + qy * wb, pz * wa + qz * wb, pw * wa + qw * wb};
}
// Returns qxQuatNormalize's result.
int qxQuatNlerp(QX_QUATERNION* dst, const QX_QUATERNION* a, const QX_QUATERNION* b, float t);
void qxQuatSquad(QX_QUATERNION* dst, const QX_QUATERNION* q1, const QX_QUATERNION* s1,
                 const QX_QUATERNION* s2, const QX_QUATERNION* q2, float t);
void qxQuatSquadControlPoint(QX_QUATERNION* dst, const QX_QUATERNION* prev,
                             const QX_QUATERNION* cur, const QX_QUATERNION* next);
void qxQuatLog(QX_QUATERNION* dst, const QX_QUATERNION* q);
void qxQuatExp(QX_QUATERNION* dst, const QX_QUATERNION* v);
