/*
 * Keeps the shared matrix set and derives the combined matrices from a base and a local one.
 * qxShaderSetBaseMatrix has to run first, since qxShaderSetLocalMatrix multiplies by the base it
 * stored. After a projection change the base must be set again, or a null local matrix picks up
 * the old cached projectionBase.
 */
#include "graphics/qxShaderMatrix.h"

#include "graphics/qxCamera.h"

namespace {

QX_SHADER_MATRICES initialMatrices() {
  QX_SHADER_MATRICES s{};
  QX_MATRIX id;
  qxMatrixIdentity(&id);
  s.base = s.projectionBase = s.local = s.modelView = s.normal = s.modelViewProjection = id;
  for (QX_MATRIX& m : s.boneModelView) m = id;
  for (QX_MATRIX& m : s.boneNormal) m = id;
  for (QX_MATRIX& m : s.texture) m = id;
  return s;
}

}  // namespace

QX_SHADER_MATRICES qxShaderMatrices = initialMatrices();

// projectionBase becomes identity too, not the current projection.
void qxShaderMatricesReset() { qxShaderMatrices = initialMatrices(); }

void qxShaderSetBaseMatrix(const QX_MATRIX* m) {
  QX_SHADER_MATRICES& s = qxShaderMatrices;
  if (m) s.base = *m;
  else qxMatrixIdentity(&s.base);
  qxMatrixMultiply(&s.projectionBase, qxGetProjection(), &s.base);
}

void qxShaderSetLocalMatrix(const QX_MATRIX* m, int transpose) {
  QX_SHADER_MATRICES& s = qxShaderMatrices;
  QX_MATRIX local, modelView, mvp, normal;
  qxMatrixIdentity(&normal);  // only its 3x3 is computed; the rest stays identity
  if (m) {
    local = *m;
    qxMatrixMultiply(&modelView, &s.base, &local);
    qxMatrixMultiply(&mvp, qxGetProjection(), &modelView);
  } else {
    qxMatrixIdentity(&local);
    modelView = s.base;
    mvp = s.projectionBase;
  }
  qxMatrixNormal3x3(&normal, &modelView);
  // Only these four results are transposed; base stays as given, so the next call can multiply by
  // it.
  if (transpose) {
    qxMatrixTranspose(&s.local, &local);
    qxMatrixTranspose(&s.modelView, &modelView);
    qxMatrixTranspose(&s.normal, &normal);
    qxMatrixTranspose(&s.modelViewProjection, &mvp);
  } else {
    s.local = local;
    s.modelView = modelView;
    s.normal = normal;
    s.modelViewProjection = mvp;
  }
}

void qxMatrixNormal3x3(QX_MATRIX* dst, const QX_MATRIX* src) {
  // a(r, c) is row r, column c: element 4c + r.
  const float* e = src->m;
  auto a = [e](int r, int c) { return e[4 * c + r]; };
  // Cofactor C(r, c) = (-1)^(r+c) · minor(r, c); with the cyclic index order
  // the sign comes out of the products.
  float cof[3][3];
  // For r = 0, c = 1 the indices are 1, 2 and 2, 0, giving a(1,2)·a(2,0) - a(1,0)·a(2,2), the
  // minor already negated.
  for (int r = 0; r < 3; ++r) {
    int r1 = (r + 1) % 3, r2 = (r + 2) % 3;
    for (int c = 0; c < 3; ++c) {
      int c1 = (c + 1) % 3, c2 = (c + 2) % 3;
      cof[r][c] = a(r1, c1) * a(r2, c2) - a(r1, c2) * a(r2, c1);
    }
  }
  float det = a(0, 0) * cof[0][0] + a(0, 1) * cof[0][1] + a(0, 2) * cof[0][2];
  // Dividing without swapping r and c gives the inverse already transposed. Writing starts after
  // all reads, so dst may be src.
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) dst->m[4 * c + r] = det == 0.0f ? 0.0f : cof[r][c] / det;
}

void qxShaderSetTextureMatrix(int n, const QX_MATRIX* m) {
  // Null keeps the old matrix here instead of meaning identity.
  if (n < 0 || n >= kQxShaderTextureMatrices || !m) return;
  qxShaderMatrices.texture[n] = *m;
}
