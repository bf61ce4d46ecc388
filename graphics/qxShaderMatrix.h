// The matrices the permutation shaders read: base, local, model-view, normal,
// model-view-projection, the bone arrays of skinned meshes and the texture
// matrices of the bound stages. One set per library (render thread only);
// every mesh and every 3D primitive overwrites them before its constants go
// up (graphics/qxShaderSelect.h).
#pragma once
#include <cstdint>

#include "graphics/qxMath.h"

constexpr int kQxShaderBoneMatrices = 16;
constexpr int kQxShaderTextureMatrices = 16;

struct QX_SHADER_MATRICES {
  QX_MATRIX base;                 // B: identity unless set
  QX_MATRIX projectionBase;       // PB = projection · B
  QX_MATRIX local;                // L
  QX_MATRIX modelView;            // MV = B · L
  QX_MATRIX normal;               // N: upper-left 3x3 of MV's transposed inverse
  QX_MATRIX modelViewProjection;  // MVP = projection · MV
  // Skinned meshes; entries beyond boneCount keep what earlier meshes left.
  QX_MATRIX boneModelView[kQxShaderBoneMatrices];
  QX_MATRIX boneNormal[kQxShaderBoneMatrices];
  int32_t boneCount;
  float boneCountFloat;
  // One per texture stage; textureCount of them were bound by the last
  // material set-up.
  QX_MATRIX texture[kQxShaderTextureMatrices];
  int32_t textureCount;
  // The matrix palette the object being drawn was given.
  const QX_MATRIX* skinPalette;
};

// Read by the constant uploads; written by the setters below and the mesh
// set-up of object drawing.
extern QX_SHADER_MATRICES qxShaderMatrices;

// Every matrix identity, no bones, no texture matrices, no palette.
void qxShaderMatricesReset();

// B = m (identity for null); PB = projection · B, with the projection of
// qxSetProjection.
void qxShaderSetBaseMatrix(const QX_MATRIX* m);
// L = m; MV = B · L; N = qxMatrixNormal3x3(MV); MVP = projection · MV. Null:
// L identity, MV = B, N from B, MVP = PB. With transpose != 0, L, MV, N and
// MVP are stored transposed (for shaders that take rows).
void qxShaderSetLocalMatrix(const QX_MATRIX* m, int transpose);
// dst's upper-left 3x3 = the transposed inverse of src's upper-left 3x3
// (cofactors over the determinant); all nine zero for a determinant of 0.
// dst's other elements are left as they are. dst may equal src.
void qxMatrixNormal3x3(QX_MATRIX* dst, const QX_MATRIX* src);
// Texture matrix n = m; n outside 0..15 is ignored.
void qxShaderSetTextureMatrix(int n, const QX_MATRIX* m);
