/*
 * Applies the calling thread's top matrix to points and directions, and turns quaternions into
 * matrices or rotated vectors. The top is looked up at each call, so a result depends on the
 * pushes and loads that thread made before. Results that could overwrite their own inputs are
 * worked out in locals first.
 */
#include "framework/kyMatrixQuat.h"

#include <cstring>

#include "framework/kyMatrixStack.h"
#include "framework/kyMotion.h"
#include "platform/plMatrix.h"

namespace {

// Hamilton product a × b of (x, y, z, w) quaternions.
void quatMul(float* out, const float* a, const float* b) {
  const float x = a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1];
  const float y = a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0];
  const float z = a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3];
  const float w = a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2];
  out[0] = x;
  out[1] = y;
  out[2] = z;
  out[3] = w;
}

// With a null t, elements 12-14 stay as plMatrixRotationQuaternion left them.
void quatMatrix(float* m, const float* q, const float* t) {
  plMatrixRotationQuaternion(m, q);
  if (t) {
    m[12] = t[0];
    m[13] = t[1];
    m[14] = t[2];
  }
}

}  // namespace

void kyMatrixTransformPoint(float* out, const float* in) {
  const float* m = kyMatrixCurrent()->m;
  // All four inputs are read before the first write, so out may be in. The translation is added
  // whole whatever w is, even 0.
  const float x = in[0], y = in[1], z = in[2], w = in[3];
  out[0] = m[0] * x + m[4] * y + m[8] * z + m[12];
  out[1] = m[1] * x + m[5] * y + m[9] * z + m[13];
  out[2] = m[2] * x + m[6] * y + m[10] * z + m[14];
  out[3] = w;
}

void kyMatrixTransformXYZ(float* out, float x, float y, float z) {
  const float in[4] = {x, y, z, 1.0f};
  kyMatrixTransformPoint(out, in);
}

void kyMatrixTransformDir(float* out, const float* in) {
  const float* m = kyMatrixCurrent()->m;
  const float x = in[0], y = in[1], z = in[2];
  out[0] = m[0] * x + m[4] * y + m[8] * z;
  out[1] = m[1] * x + m[5] * y + m[9] * z;
  out[2] = m[2] * x + m[6] * y + m[10] * z;
}

void kyQuatFromAxisAngle(float* out, const float* axis, float angleRadians) {
  float s = 0.0f, c = 1.0f;
  if (auto sinCos = kyMotionHooks().sinCos) {
    // The cast drops the fraction: an angle of 1.0 gives 5215.189, passed as 5215.
    const auto half = static_cast<int32_t>(angleRadians * 0.5f * 10430.378f);
    sinCos(half, &s, &c);
  }
  out[0] = axis[0] * s;
  out[1] = axis[1] * s;
  out[2] = axis[2] * s;
  out[3] = c;
}

void kyQuatToMatrix(float* matrix, const float* q, const float* t) {
  float m[16];
  quatMatrix(m, q, t);
  std::memcpy(matrix ? matrix : kyMatrixCurrent()->m, m, sizeof m);
}

void kyMatrixRotateQuat(const float* q, const float* t) {
  float r[16], out[16];
  quatMatrix(r, q, t);
  float* top = kyMatrixCurrent()->m;
  // The top is an input here, so the product is built in out and copied over it afterwards.
  plMatrixMultiply(out, top, r);
  std::memcpy(top, out, sizeof out);
}

void kyQuatRotateVector(float* out, const float* v, const float* q, const float* t) {
  const float pure[4] = {v[0], v[1], v[2], 0.0f};
  // The conjugate is the inverse only for a unit quaternion; one of length 2 would scale the
  // vector by 4.
  const float conj[4] = {-q[0], -q[1], -q[2], q[3]};
  float tmp[4], r[4];
  quatMul(tmp, q, pure);
  quatMul(r, tmp, conj);
  out[0] = r[0] + (t ? t[0] : 0.0f);
  out[1] = r[1] + (t ? t[1] : 0.0f);
  out[2] = r[2] + (t ? t[2] : 0.0f);
  out[3] = r[3];
}
