/*
 * Fills and combines 4x4 float matrices without any shared state. Rotations and scaling pass their
 * axis images to one helper that completes the matrix, and the projections start from a zeroed
 * array and set only the elements they need. Where a whole input matrix is read, the result is
 * gathered in a local and copied out last, which is what lets out be the same array as an input.
 */
#include "platform/plMatrix.h"

#include <cmath>
#include <cstring>

#include "platform/plTrig.h"

namespace {

// Each triple is where one axis lands: x goes to elements 0-2, y to 4-6 and z to 8-10. The
// translation is zero and element 15 is 1.
void setBasis(float* out, float x0, float x1, float x2, float y0, float y1, float y2, float z0,
              float z1, float z2) {
  const float m[16] = {x0, x1, x2, 0, y0, y1, y2, 0, z0, z1, z2, 0, 0, 0, 0, 1};
  std::memcpy(out, m, sizeof(m));
}

}  // namespace

void plMatrixIdentity(float* out) { setBasis(out, 1, 0, 0, 0, 1, 0, 0, 0, 1); }

void plMatrixRotationX(float* out, float radians) {
  float s, c;
  plSinCosf(radians, &s, &c);
  // At a quarter turn s is 1 and c about 0, so the y triple is (0, 0, 1): +y lands on +z.
  setBasis(out, 1, 0, 0, 0, c, s, 0, -s, c);
}

void plMatrixRotationY(float* out, float radians) {
  float s, c;
  plSinCosf(radians, &s, &c);
  setBasis(out, c, 0, -s, 0, 1, 0, s, 0, c);
}

void plMatrixRotationZ(float* out, float radians) {
  float s, c;
  plSinCosf(radians, &s, &c);
  setBasis(out, c, s, 0, -s, c, 0, 0, 0, 1);
}

void plMatrixRotationAxis(float* out, float x, float y, float z, float radians) {
  float len = std::sqrt(x * x + y * y + z * z);
  x /= len;
  y /= len;
  z /= len;
  float s, c;
  plSinCosf(radians, &s, &c);
  // With the axis (0, 0, 2), z becomes 1 and x and y stay 0, so the triples below come to (c, s,
  // 0), (-s, c, 0) and (0, 0, 1), as in plMatrixRotationZ.
  float t = 1.0f - c;
  // Rodrigues: R = c·I + s·[axis]× + (1 - c)·axis·axisᵀ, stored by columns.
  setBasis(out,
           t * x * x + c, t * x * y + s * z, t * x * z - s * y,
           t * x * y - s * z, t * y * y + c, t * y * z + s * x,
           t * x * z + s * y, t * y * z - s * x, t * z * z + c);
}

void plMatrixRotationQuaternion(float* out, const float* q) {
  // q is used as given, without normalising; another length would scale and skew the result. For
  // (0, 0, 0.7071, 0.7071) the first triple is about (0, 1, 0), a quarter turn from +x to +y.
  float x = q[0], y = q[1], z = q[2], w = q[3];
  setBasis(out,
           1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w),
           2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w),
           2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y));
}

void plMatrixScaling(float* out, float sx, float sy, float sz) {
  setBasis(out, sx, 0, 0, 0, sy, 0, 0, 0, sz);
}

void plMatrixTranslation(float* out, float x, float y, float z) {
  plMatrixIdentity(out);
  out[12] = x;
  out[13] = y;
  out[14] = z;
}

void plMatrixPerspectiveFovRH(float* out, float fovy, float aspect, float zNear, float zFar) {
  float s, c;
  // Half the angle, because fovy spans both sides of the view axis; at 90 degrees s equals c and
  // yScale is 1.
  plSinCosf(fovy * 0.5f, &s, &c);
  float yScale = c / s;
  float xScale = yScale / aspect;
  float m[16] = {};
  m[0] = xScale;
  m[5] = yScale;
  // With zNear 1 and zFar 101, elements 10 and 14 are both -1.01. At z = -1 depth is (1.01 - 1.01)
  // / 1 = 0, and at z = -101 it is (102.01 - 1.01) / 101 = 1. Element 11 supplies that divisor by
  // putting -z into w.
  m[10] = zFar / (zNear - zFar);
  m[11] = -1.0f;
  m[14] = zNear * zFar / (zNear - zFar);
  std::memcpy(out, m, sizeof(m));
}

void plMatrixOrthoOffCenterRH(float* out, float left, float right, float bottom, float top,
                              float zNear, float zFar) {
  float m[16] = {};
  m[0] = 2.0f / (right - left);
  m[5] = 2.0f / (top - bottom);
  m[10] = 1.0f / (zNear - zFar);
  // For left 0 and right 800, element 0 is 0.0025 and this is -1, so x = 0 maps to -1 and x = 800
  // to 1.
  m[12] = (left + right) / (left - right);
  m[13] = (top + bottom) / (bottom - top);
  m[14] = zNear / (zNear - zFar);
  m[15] = 1.0f;
  std::memcpy(out, m, sizeof(m));
}

bool plMatrixInverse(float* out, const float* in) {
  const float* m = in;
  float inv[16];
  // Cofactors of the transpose (the adjugate), grouped by 2x2 sub-determinants.
  float s0 = m[0] * m[5] - m[4] * m[1];
  float s1 = m[0] * m[6] - m[4] * m[2];
  float s2 = m[0] * m[7] - m[4] * m[3];
  float s3 = m[1] * m[6] - m[5] * m[2];
  float s4 = m[1] * m[7] - m[5] * m[3];
  float s5 = m[2] * m[7] - m[6] * m[3];
  // s0 to s5 come from the first two columns, c0 to c5 from the last two. Each s is paired in det
  // with the c of the other two rows: s0 uses rows 0 and 1, c5 rows 2 and 3.
  float c5 = m[10] * m[15] - m[14] * m[11];
  float c4 = m[9] * m[15] - m[13] * m[11];
  float c3 = m[9] * m[14] - m[13] * m[10];
  float c2 = m[8] * m[15] - m[12] * m[11];
  float c1 = m[8] * m[14] - m[12] * m[10];
  float c0 = m[8] * m[13] - m[12] * m[9];
  float det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
  if (det == 0.0f) return false;
  float r = 1.0f / det;
  // Also catches NaN in the input, which passes the comparison with 0 above.
  if (std::isinf(r) || std::isnan(r)) return false;
  inv[0] = (m[5] * c5 - m[6] * c4 + m[7] * c3) * r;
  inv[4] = (-m[4] * c5 + m[6] * c2 - m[7] * c1) * r;
  inv[8] = (m[4] * c4 - m[5] * c2 + m[7] * c0) * r;
  inv[12] = (-m[4] * c3 + m[5] * c1 - m[6] * c0) * r;
  inv[1] = (-m[1] * c5 + m[2] * c4 - m[3] * c3) * r;
  inv[5] = (m[0] * c5 - m[2] * c2 + m[3] * c1) * r;
  inv[9] = (-m[0] * c4 + m[1] * c2 - m[3] * c0) * r;
  inv[13] = (m[0] * c3 - m[1] * c1 + m[2] * c0) * r;
  inv[2] = (m[13] * s5 - m[14] * s4 + m[15] * s3) * r;
  inv[6] = (-m[12] * s5 + m[14] * s2 - m[15] * s1) * r;
  inv[10] = (m[12] * s4 - m[13] * s2 + m[15] * s0) * r;
  inv[14] = (-m[12] * s3 + m[13] * s1 - m[14] * s0) * r;
  inv[3] = (-m[9] * s5 + m[10] * s4 - m[11] * s3) * r;
  inv[7] = (m[8] * s5 - m[10] * s2 + m[11] * s1) * r;
  inv[11] = (-m[8] * s4 + m[9] * s2 - m[11] * s0) * r;
  inv[15] = (m[8] * s3 - m[9] * s1 + m[10] * s0) * r;
  std::memcpy(out, inv, sizeof(inv));
  return true;
}

void plMatrixTranspose(float* out, const float* in) {
  // Writing straight to out would overwrite elements still to be read when out is in.
  float t[16];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) t[4 * r + c] = in[4 * c + r];
  std::memcpy(out, t, sizeof(t));
}

void plMatrixMultiply(float* out, const float* first, const float* second) {
  // Column c of the result is second applied to column c of first.
  typedef float V4 __attribute__((vector_size(16)));
  V4 a0, a1, a2, a3;
  // Copying with memcpy lets the arrays have any float alignment, which a cast to the vector type
  // would not.
  std::memcpy(&a0, second + 0, 16);
  std::memcpy(&a1, second + 4, 16);
  std::memcpy(&a2, second + 8, 16);
  std::memcpy(&a3, second + 12, 16);
  V4 r[4];
  for (int c = 0; c < 4; ++c) {
    const float* b = first + 4 * c;
    // With first a translation by (1, 0, 0) and second a scaling by 2, column 3 becomes a0 * 1 +
    // a3 * 1 = (2, 0, 0, 1): moved, then scaled.
    r[c] = a0 * b[0] + a1 * b[1] + a2 * b[2] + a3 * b[3];
  }
  std::memcpy(out, r, sizeof(r));
}
