// 4x4 matrix helpers that the graphics library builds on, written from the
// usual textbook formulas. A matrix is 16 floats; element 4c + r is row r,
// column c of the column-vector notation M·p (so elements 12-14 hold the
// translation). This is also the row-major storage of the row-vector p·M
// reading, which is why the helpers read the same either way.
//
// Angles are radians; sines and cosines come from platform/plTrig.h so every
// machine builds the same bits. out may alias an input everywhere.
#pragma once

void plMatrixIdentity(float* out);
// Right-handed rotations: X turns +y towards +z, Y turns +z towards +x, Z
// turns +x towards +y.
void plMatrixRotationX(float* out, float radians);
void plMatrixRotationY(float* out, float radians);
void plMatrixRotationZ(float* out, float radians);
// Rotation about the axis (x, y, z), which is normalised first. A zero axis
// gives a matrix of NaNs, as the textbook formula does.
void plMatrixRotationAxis(float* out, float x, float y, float z, float radians);
// Rotation of the unit quaternion q = (x, y, z, w) (p' = q p q⁻¹).
void plMatrixRotationQuaternion(float* out, const float* q);
void plMatrixScaling(float* out, float sx, float sy, float sz);
void plMatrixTranslation(float* out, float x, float y, float z);
// Right-handed perspective: view looks down -z, depth maps zNear..zFar to
// 0..1; the vertical field of view is fovy radians, aspect = width/height.
void plMatrixPerspectiveFovRH(float* out, float fovy, float aspect, float zNear, float zFar);
// Right-handed off-centre orthographic projection to x, y in -1..1 and depth
// zNear..zFar to 0..1.
void plMatrixOrthoOffCenterRH(float* out, float left, float right, float bottom, float top,
                              float zNear, float zFar);
// General inverse by cofactors. Returns false and leaves out untouched when
// the matrix is singular: a determinant of 0, or one so small that its
// reciprocal overflows.
bool plMatrixInverse(float* out, const float* in);
void plMatrixTranspose(float* out, const float* in);
// The transform that applies first, then second (out = second·first in
// column-vector notation).
void plMatrixMultiply(float* out, const float* first, const float* second);
