// Points, directions and quaternions against the calling thread's top matrix
// (framework/kyMatrixStack.h). Vectors are 4 floats unless said otherwise;
// quaternions are (x, y, z, w).
#pragma once

// out = top × (x, y, z, 1); the fourth float of in is copied unchanged.
void kyMatrixTransformPoint(float* out, const float* in);
// The same for (x, y, z) with a fourth float of 1.
void kyMatrixTransformXYZ(float* out, float x, float y, float z);
// The top's rotation part applied to a 3-float vector.
void kyMatrixTransformDir(float* out, const float* in);
// (axis × sin(angle / 2), cos(angle / 2)) with the sine and cosine from the
// graphics library's table, the half angle in 16-bit units (× 10430.378).
// Without the library's table (nothing installed) the quaternion is the
// identity.
void kyQuatFromAxisAngle(float* out, const float* axis, float angleRadians);
// The rotation matrix of q with the translation t (null: none) in elements
// 12-14; with a null matrix the calling thread's top is replaced by it.
void kyQuatToMatrix(float* matrix, const float* q, const float* t);
// The top becomes top × the quaternion's matrix (with the translation) in the
// original helper library's multiplication order: the top's transform is
// applied first, then the quaternion's.
void kyMatrixRotateQuat(const float* q, const float* t);
// out = q × (v, 0) × conjugate(q) plus t (null: none); the fourth float is
// the product's.
void kyQuatRotateVector(float* out, const float* v, const float* q, const float* t);
