// The 4x4 float matrix record shared by the framework and the graphics
// library (graphics/qxMath.h names it QX_MATRIX and holds its arithmetic).
#pragma once

// Element 4c + r is row r, column c of the column-vector notation; elements
// 12-14 hold the translation.
struct KY_MATRIX {
  float m[16];
};
static_assert(sizeof(KY_MATRIX) == 64, "a matrix is 16 floats");
