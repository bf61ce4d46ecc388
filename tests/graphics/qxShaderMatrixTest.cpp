#include <gtest/gtest.h>

#include "graphics/qxCamera.h"
#include "graphics/qxShaderMatrix.h"

namespace {

void expectNear(const QX_MATRIX& a, const QX_MATRIX& b, const char* what) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.m[i], b.m[i], 1e-5f) << what << " element " << i;
}

QX_MATRIX mul(const QX_MATRIX& a, const QX_MATRIX& b) {
  QX_MATRIX d;
  qxMatrixMultiply(&d, &a, &b);
  return d;
}

QX_MATRIX transposed(const QX_MATRIX& a) {
  QX_MATRIX d;
  qxMatrixTranspose(&d, &a);
  return d;
}

class QxShaderMatrix : public ::testing::Test {
 protected:
  void SetUp() override {
    qxShaderMatricesReset();
    qxMatrixPerspective(&projection, 0x2000, 16.0f / 9.0f, 1.0f, 1000.0f);
    qxSetProjection(&projection, 0);
    qxMatrixRotationXYZ(&base, 0x800, 0x1200, 0x300);
    qxMatrixTranslate(&base, &base, 1, -2, 3);
    qxMatrixScaling(&local, 2, 3, 4);
    qxMatrixRotateY(&local, &local, 0x1000);
    qxMatrixTranslate(&local, &local, 5, 6, 7);
  }
  void TearDown() override {
    QX_MATRIX id;
    qxSetProjection(qxMatrixIdentity(&id), 0);
    qxShaderMatricesReset();
  }
  QX_MATRIX projection, base, local;
};

}  // namespace

// MV = B·L, MVP = P·B·L, N the inverse transpose of MV's 3x3 (so N·MV's
// 3x3 is the transposed identity), PB = P·B; with transpose all four go up
// transposed; a null local matrix uses B alone.
TEST_F(QxShaderMatrix, Products) {
  const QX_SHADER_MATRICES& s = qxShaderMatrices;
  qxShaderSetBaseMatrix(&base);
  expectNear(s.projectionBase, mul(projection, base), "PB");
  qxShaderSetLocalMatrix(&local, 0);
  QX_MATRIX mv = mul(base, local);
  expectNear(s.local, local, "L");
  expectNear(s.modelView, mv, "MV");
  expectNear(s.modelViewProjection, mul(projection, mv), "MVP");
  // Nᵀ·MV = I on the 3x3.
  QX_MATRIX check = mul(transposed(s.normal), mv);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(check.m[4 * c + r], r == c ? 1.0f : 0.0f, 1e-5f) << r << c;
  QX_MATRIX normal = s.normal;

  qxShaderSetLocalMatrix(&local, 1);
  expectNear(s.local, transposed(local), "L transposed");
  expectNear(s.modelView, transposed(mv), "MV transposed");
  expectNear(s.normal, transposed(normal), "N transposed");
  expectNear(s.modelViewProjection, transposed(mul(projection, mv)), "MVP transposed");

  qxShaderSetLocalMatrix(nullptr, 0);
  QX_MATRIX id;
  qxMatrixIdentity(&id);
  expectNear(s.local, id, "null L");
  expectNear(s.modelView, base, "null MV");
  expectNear(s.modelViewProjection, s.projectionBase, "null MVP");

  // A null base is the identity: MV is the local matrix.
  qxShaderSetBaseMatrix(nullptr);
  expectNear(s.base, id, "null B");
  expectNear(s.projectionBase, projection, "null PB");
  qxShaderSetLocalMatrix(&local, 0);
  expectNear(s.modelView, local, "MV of L alone");
}

// Scale (2, 4, 0.5) gives (1/2, 1/4, 2) on the diagonal; a singular matrix
// gives nine zeros; the fourth row and column of dst are left alone.
TEST_F(QxShaderMatrix, Normal3x3) {
  QX_MATRIX src, dst;
  qxMatrixScaling(&src, 2, 4, 0.5f);
  for (float& v : dst.m) v = 9;
  qxMatrixNormal3x3(&dst, &src);
  EXPECT_FLOAT_EQ(dst.m[0], 0.5f);
  EXPECT_FLOAT_EQ(dst.m[5], 0.25f);
  EXPECT_FLOAT_EQ(dst.m[10], 2.0f);
  EXPECT_EQ(dst.m[1], 0.0f);
  for (int i : {3, 7, 11, 12, 13, 14, 15}) EXPECT_EQ(dst.m[i], 9.0f) << i;
  qxMatrixScaling(&src, 1, 0, 1);
  qxMatrixNormal3x3(&dst, &src);
  for (int i : {0, 1, 2, 4, 5, 6, 8, 9, 10}) EXPECT_EQ(dst.m[i], 0.0f) << i;
}
