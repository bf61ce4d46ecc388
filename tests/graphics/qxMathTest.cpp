#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "graphics/qxMath.h"
#include "graphics/qxTrig.h"

namespace {

void expectMatrixNear(const QX_MATRIX& a, const QX_MATRIX& b, float tol, const char* what) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.m[i], b.m[i], tol) << what << " element " << i;
}

QX_VECTOR transform(const QX_MATRIX& m, QX_VECTOR v) {
  QX_VECTOR r;
  qxVecTransform(&r, &m, &v);
  return r;
}

// An arbitrary invertible affine matrix with scale, shear and translation.
QX_MATRIX sampleMatrix(float seed) {
  QX_MATRIX m = {{1.5f, 0.2f * seed, -0.3f, 0.0f, 0.4f, 2.0f, 0.1f * seed, 0.0f, -0.2f, 0.3f, 0.8f,
                  0.0f, 3.0f * seed, -1.0f, 2.5f, 1.0f}};
  return m;
}

uint32_t bitsOf(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

}  // namespace

static_assert(sizeof(qxSinTable) / sizeof(qxSinTable[0]) == 1025);

// The table holds sin(i·π/2048) to six decimals except fourteen entries that
// are one off in the sixth decimal; game data were tuned against them.
TEST(QxMathSineTable, SixDecimalsWithTheFourteenKnownExceptions) {
  struct Exception {
    int index;
    float value;
  };
  const Exception exceptions[] = {{316, 0.465977f}, {334, 0.490227f}, {355, 0.518044f},
                                  {372, 0.540172f}, {415, 0.594467f}, {440, 0.624860f},
                                  {503, 0.697277f}, {527, 0.723189f}, {628, 0.821102f},
                                  {663, 0.850550f}, {838, 0.959571f}, {870, 0.972227f},
                                  {887, 0.977998f}, {910, 0.984748f}};
  EXPECT_EQ(qxSinTable[0], 0.0f);
  EXPECT_EQ(qxSinTable[1024], 1.0f);
  int exceptionCount = 0;
  for (int i = 0; i <= 1024; ++i) {
    // Compared in millionths: the six-decimal value each entry was written as.
    long correct = std::lround(std::sin(i * 3.14159265358979323846 / 2048.0) * 1e6);
    long held = std::lround(static_cast<double>(qxSinTable[i]) * 1e6);
    const Exception* e = nullptr;
    for (const Exception& x : exceptions)
      if (x.index == i) e = &x;
    if (e) {
      ++exceptionCount;
      EXPECT_EQ(qxSinTable[i], e->value) << "entry " << i;
      EXPECT_EQ(std::labs(held - correct), 1) << "entry " << i;
    } else {
      EXPECT_EQ(held, correct) << "entry " << i;
    }
  }
  EXPECT_EQ(exceptionCount, 14);
  for (int k = 0; k < 16; ++k) EXPECT_EQ(qxLerpWeights[k], k / 16.0f);
}

TEST(QxMathSine, QuadrantsWrapAndInterpolation) {
  EXPECT_EQ(qxSinAngle(0), 0.0f);
  EXPECT_EQ(qxSinAngle(0x4000), 1.0f);
  EXPECT_EQ(qxSinAngle(0x8000), 0.0f);
  EXPECT_EQ(qxSinAngle(0xC000), -1.0f);
  EXPECT_EQ(qxCosAngle(0), 1.0f);
  EXPECT_EQ(qxCosAngle(0x4000), 0.0f);
  EXPECT_EQ(qxCosAngle(0x8000), -1.0f);
  // Only the low 16 bits count, negative angles and the 32-bit ends included.
  for (QX_ANGLE a : {0x1234, -0x1234, 0x7FFF, 0x4008, 0xC00F}) {
    for (int turns : {-3, -1, 1, 5}) {
      QX_ANGLE b = static_cast<QX_ANGLE>(static_cast<uint32_t>(a) + turns * 0x10000u);
      EXPECT_EQ(qxSinAngle(a), qxSinAngle(b)) << a << " " << turns;
      EXPECT_EQ(qxCosAngle(a), qxCosAngle(b)) << a << " " << turns;
    }
  }
  EXPECT_EQ(qxCosAngle(INT32_MAX), qxCosAngle(0xFFFF));
  // Angle 8 is halfway between table entries 0 and 1.
  EXPECT_EQ(qxSinAngle(8), qxSinTable[0] + (qxSinTable[1] - qxSinTable[0]) * 0.5f);
  // One lookup gives the same bits as the separate functions, for every angle.
  for (QX_ANGLE a = 0; a < 0x10000; ++a) {
    float s, c;
    qxSinCosAngle(a, &s, &c);
    ASSERT_EQ(bitsOf(s), bitsOf(qxSinAngle(a))) << "angle " << a;
    ASSERT_EQ(c, qxCosAngle(a)) << "angle " << a;
    ASSERT_NEAR(s, std::sin(a * 2 * 3.14159265358979323846 / 65536), 2e-6) << "angle " << a;
  }
}

TEST(QxMathScalar, SignedHelpersAndFill) {
  EXPECT_EQ(qxSqrt(-4.0f), -2.0f);
  EXPECT_EQ(qxSqrt(9.0f), 3.0f);
  EXPECT_EQ(qxInvSqrt(4.0f), 0.5f);
  EXPECT_EQ(qxTrunc(-1.5f), -1.0f);
  EXPECT_EQ(qxTrunc(1.5f), 1.0f);
  EXPECT_EQ(qxRoundAway(-1.2f), -2.0f);
  EXPECT_EQ(qxRoundAway(1.2f), 2.0f);
  EXPECT_EQ(qxFrac(-1.25f), -0.25f);
  uint32_t words[4] = {1, 2, 3, 4};
  qxFill32(words, 3, 0xABCDu);
  EXPECT_EQ(words[2], 0xABCDu);
  EXPECT_EQ(words[3], 4u);
  qxFill32(words, -1, 0);
  EXPECT_EQ(words[0], 0xABCDu);
}

// Quarter turns of each axis, built directly, in place and through the
// constructors: Rx turns +y to +z, Ry turns +z to +x, Rz turns +x to +y.
TEST(QxMathMatrix, QuarterTurnsTurnTheRightWay) {
  struct Case {
    const char* name;
    QX_MATRIX* (*build)(QX_MATRIX*, QX_ANGLE);
    QX_MATRIX* (*rotate)(QX_MATRIX*, const QX_MATRIX*, QX_ANGLE);
    QX_VECTOR from, to;
  };
  const Case cases[] = {
      {"X", qxMatrixRotationX, qxMatrixRotateX, {0, 1, 0}, {0, 0, 1}},
      {"Y", qxMatrixRotationY, qxMatrixRotateY, {0, 0, 1}, {1, 0, 0}},
      {"Z", qxMatrixRotationZ, qxMatrixRotateZ, {1, 0, 0}, {0, 1, 0}},
  };
  for (const Case& c : cases) {
    QX_MATRIX built, inPlace, copied, id;
    c.build(&built, 0x4000);
    QX_VECTOR r = transform(built, c.from);
    EXPECT_NEAR(r.x, c.to.x, 1e-6f) << c.name;
    EXPECT_NEAR(r.y, c.to.y, 1e-6f) << c.name;
    EXPECT_NEAR(r.z, c.to.z, 1e-6f) << c.name;
    // The table makes the in-place quarter turn exact.
    qxMatrixIdentity(&inPlace);
    c.rotate(&inPlace, &inPlace, 0x4000);
    qxMatrixIdentity(&id);
    c.rotate(&copied, &id, 0x4000);
    r = transform(inPlace, c.from);
    EXPECT_EQ(r.x, c.to.x) << c.name;
    EXPECT_EQ(r.y, c.to.y) << c.name;
    EXPECT_EQ(r.z, c.to.z) << c.name;
    EXPECT_EQ(std::memcmp(&inPlace, &copied, sizeof(QX_MATRIX)), 0) << c.name;
    expectMatrixNear(built, inPlace, 1e-6f, c.name);
    // Four quarter turns come back exactly.
    for (int k = 0; k < 3; ++k) c.rotate(&inPlace, &inPlace, 0x4000);
    QX_MATRIX ident;
    qxMatrixIdentity(&ident);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(inPlace.m[i], ident.m[i]) << c.name << " " << i;
  }
  // qxMatrixRotationAxis about +z agrees with qxMatrixRotationZ.
  QX_MATRIX axis, z;
  qxMatrixRotationAxis(&axis, 0, 0, 2, 0x1234);
  qxMatrixRotationZ(&z, 0x1234);
  expectMatrixNear(axis, z, 1e-6f, "axis");
}

TEST(QxMathMatrix, InPlaceOperatorsKeepTheirUntouchedElements) {
  QX_MATRIX m = sampleMatrix(1.0f);
  m.m[3] = 7.0f;  // not affine on purpose: in place these survive
  m.m[15] = 9.0f;
  QX_MATRIX before = m;
  qxMatrixRotateX(&m, &m, 0);
  EXPECT_EQ(std::memcmp(&m, &before, sizeof(m)), 0);
  qxMatrixRotateXYZ(&m, &m, 0, 0, 0);
  EXPECT_EQ(std::memcmp(&m, &before, sizeof(m)), 0);
  QX_MATRIX d;
  qxMatrixRotateY(&d, &m, 0x1000);
  EXPECT_EQ(d.m[3], 0.0f);
  EXPECT_EQ(d.m[15], 1.0f);
  qxMatrixRotateY(&m, &m, 0x1000);
  EXPECT_EQ(m.m[3], 7.0f);
  EXPECT_EQ(m.m[15], 9.0f);
}

// d = a·b applies b first; the in-place operators and pre-operators match
// their definitions as products.
TEST(QxMathMatrix, MultiplyAppliesTheRightOperandFirst) {
  QX_MATRIX a, b, d;
  qxMatrixRotationXYZ(&a, 0x1111, -0x2345, 0x0F00);
  qxMatrixTranslate(&a, &a, 1.0f, -2.0f, 3.0f);
  b = sampleMatrix(0.7f);
  qxMatrixMultiply(&d, &a, &b);
  const QX_VECTOR p = {0.3f, -1.7f, 2.2f};
  QX_VECTOR viaD = transform(d, p);
  QX_VECTOR viaBA = transform(a, transform(b, p));
  EXPECT_NEAR(viaD.x, viaBA.x, 1e-5f);
  EXPECT_NEAR(viaD.y, viaBA.y, 1e-5f);
  EXPECT_NEAR(viaD.z, viaBA.z, 1e-5f);
  // Destination equal to either operand.
  QX_MATRIX aa = a, bb = b;
  qxMatrixMultiply(&aa, &aa, &b);
  qxMatrixMultiply(&bb, &a, &bb);
  EXPECT_EQ(std::memcmp(&aa, &d, sizeof(d)), 0);
  EXPECT_EQ(std::memcmp(&bb, &d, sizeof(d)), 0);

  // In-place operators: dst = src·X.
  struct Op {
    const char* name;
    QX_MATRIX x;
    QX_MATRIX got;
  };
  QX_MATRIX t;
  QX_QUATERNION q;
  qxQuatRotationXYZ(&q, 0x0800, 0x1800, -0x2000);
  Op ops[6];
  ops[0] = {"RotateX", *qxMatrixRotationX(&t, 0x2345), *qxMatrixRotateX(&ops[0].got, &b, 0x2345)};
  ops[1] = {"RotateXYZ", *qxMatrixRotationXYZ(&t, 0x100, 0x200, 0x300),
            *qxMatrixRotateXYZ(&ops[1].got, &b, 0x100, 0x200, 0x300)};
  ops[2] = {"RotateZXY", *qxMatrixRotationZXY(&t, 0x100, 0, 0x300),
            *qxMatrixRotateZXY(&ops[2].got, &b, 0x100, 0, 0x300)};
  ops[3] = {"RotateQuat", *qxMatrixRotationQuat(&t, &q), *qxMatrixRotateQuat(&ops[3].got, &b, &q)};
  ops[4] = {"Scale", *qxMatrixScaling(&t, 2, -3, 0.5f), *qxMatrixScale(&ops[4].got, &b, 2, -3, 0.5f)};
  ops[5] = {"Translate", *qxMatrixTranslation(&t, 4, 5, -6),
            *qxMatrixTranslate(&ops[5].got, &b, 4, 5, -6)};
  for (Op& op : ops) {
    QX_MATRIX want;
    qxMatrixMultiply(&want, &b, &op.x);
    expectMatrixNear(op.got, want, 1e-5f, op.name);
  }
  QX_MATRIX want, got;
  qxMatrixMultiply(&want, qxMatrixTranslation(&t, 4, 5, -6), &b);
  expectMatrixNear(*qxMatrixPreTranslate(&got, 4, 5, -6, &b), want, 1e-5f, "PreTranslate");
  qxMatrixMultiply(&want, qxMatrixScaling(&t, 2, -3, 0.5f), &b);
  expectMatrixNear(*qxMatrixPreScale(&got, 2, -3, 0.5f, &b), want, 1e-5f, "PreScale");
  QX_MATRIX proj;
  qxMatrixPerspective(&proj, 0x2000, 16.0f / 9.0f, 1.0f, 1000.0f);
  qxMatrixMultiply(&want, &proj, &b);
  expectMatrixNear(*qxMatrixMulProjection(&got, &proj, &b), want, 1e-4f, "MulProjection");
}

// Each Euler constructor equals the matrix of its quaternion, and applies the
// first-named axis first.
TEST(QxMathEuler, MatricesEqualTheirQuaternionsForEveryOrder) {
  struct Order {
    const char* name;
    QX_MATRIX* (*matrix)(QX_MATRIX*, QX_ANGLE, QX_ANGLE, QX_ANGLE);
    void (*quat)(QX_QUATERNION*, QX_ANGLE, QX_ANGLE, QX_ANGLE);
    int first, second, third;  // 0 x, 1 y, 2 z: order of application
  };
  const Order orders[] = {{"XYZ", qxMatrixRotationXYZ, qxQuatRotationXYZ, 0, 1, 2},
                          {"XZY", qxMatrixRotationXZY, qxQuatRotationXZY, 0, 2, 1},
                          {"ZXY", qxMatrixRotationZXY, qxQuatRotationZXY, 2, 0, 1}};
  const QX_ANGLE angles[][3] = {{0, 0, 0},           {0x4000, 0, 0},      {0, 0x4000, 0x4000},
                                {0x1234, -0x2222, 0x3456}, {-0x7FFF, 0x8000, 0x10001},
                                {0x0002, 0x7FFE, -0x4000}};
  QX_MATRIX (*axisMatrix[3])(QX_ANGLE) = {
      [](QX_ANGLE a) { QX_MATRIX m; return *qxMatrixRotationX(&m, a); },
      [](QX_ANGLE a) { QX_MATRIX m; return *qxMatrixRotationY(&m, a); },
      [](QX_ANGLE a) { QX_MATRIX m; return *qxMatrixRotationZ(&m, a); }};
  for (const Order& o : orders) {
    for (const auto& a : angles) {
      QX_MATRIX fromMatrix, fromQuat;
      QX_QUATERNION q;
      o.matrix(&fromMatrix, a[0], a[1], a[2]);
      o.quat(&q, a[0], a[1], a[2]);
      qxMatrixRotationQuat(&fromQuat, &q);
      // The quaternion's half angle drops the lowest angle bit.
      expectMatrixNear(fromMatrix, fromQuat, 3e-4f, o.name);
      QX_MATRIX chain, step;
      chain = axisMatrix[o.first](a[o.first]);
      step = axisMatrix[o.second](a[o.second]);
      qxMatrixMultiply(&chain, &step, &chain);
      step = axisMatrix[o.third](a[o.third]);
      qxMatrixMultiply(&chain, &step, &chain);
      expectMatrixNear(fromMatrix, chain, 2e-5f, o.name);
      // And the rotation part comes back out of the matrix as ±q.
      QX_QUATERNION back;
      qxQuatFromMatrix(&back, &fromQuat);
      float dot = back.x * q.x + back.y * q.y + back.z * q.z + back.w * q.w;
      EXPECT_NEAR(std::fabs(dot), 1.0f, 1e-5f) << o.name;
    }
  }
}

TEST(QxMathQuat, SlerpEndsMidpointSignAndNearlyEqualInputs) {
  QX_QUATERNION a, b, r;
  qxQuatFromAxisAngle(&a, 0, 1, 0, 0x1000);
  qxQuatFromAxisAngle(&b, 1, 1, 0, 0x5000);
  qxQuatSlerp(&r, &a, &b, 0.0f);
  EXPECT_EQ(std::memcmp(&r, &a, sizeof(r)), 0);
  qxQuatSlerp(&r, &a, &b, 1.0f);
  EXPECT_NEAR(r.x, b.x, 1e-6f);
  EXPECT_NEAR(r.w, b.w, 1e-6f);
  // The corrected blend stays close to the true great-circle interpolation.
  float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  float omega = std::acos(d);
  for (float t : {0.25f, 0.5f, 0.75f}) {
    qxQuatSlerp(&r, &a, &b, t);
    float wa = std::sin((1 - t) * omega) / std::sin(omega);
    float wb = std::sin(t * omega) / std::sin(omega);
    EXPECT_NEAR(r.x, a.x * wa + b.x * wb, 1e-2f) << t;
    EXPECT_NEAR(r.y, a.y * wa + b.y * wb, 1e-2f) << t;
    EXPECT_NEAR(r.w, a.w * wa + b.w * wb, 1e-2f) << t;
    EXPECT_NEAR(r.x * r.x + r.y * r.y + r.z * r.z + r.w * r.w, 1.0f, 1e-5f) << t;
  }
  // t = 0.5 weighs both ends equally: the midpoint is symmetric.
  QX_QUATERNION rev;
  qxQuatSlerp(&r, &a, &b, 0.5f);
  qxQuatSlerp(&rev, &b, &a, 0.5f);
  EXPECT_NEAR(r.x, rev.x, 1e-6f);
  EXPECT_NEAR(r.w, rev.w, 1e-6f);
  // -b is the same rotation as b: the shorter arc is taken, the result is
  // the same as with b, and t = 1 ends at -(-b) = b.
  QX_QUATERNION nb = {-b.x, -b.y, -b.z, -b.w}, rn;
  qxQuatSlerp(&r, &a, &b, 0.3f);
  qxQuatSlerp(&rn, &a, &nb, 0.3f);
  EXPECT_NEAR(r.x, rn.x, 1e-6f);
  EXPECT_NEAR(r.y, rn.y, 1e-6f);
  EXPECT_NEAR(r.w, rn.w, 1e-6f);
  // Dot product at least 0.99999: a plain blend, not renormalised.
  QX_QUATERNION p = {0, 0, 0, 1}, s = {0.004f, 0, 0, 0.99999f};
  qxQuatSlerp(&r, &p, &s, 0.5f);
  EXPECT_EQ(r.x, 0.002f);
  EXPECT_EQ(r.w, 0.5f + 0.99999f * 0.5f);
  // Slerp inside squad and the control point stay unit length.
  QX_QUATERNION c1, q3;
  qxQuatFromAxisAngle(&q3, 0, 0, 1, 0x3000);
  qxQuatSquadControlPoint(&c1, &a, &b, &q3);
  EXPECT_NEAR(c1.x * c1.x + c1.y * c1.y + c1.z * c1.z + c1.w * c1.w, 1.0f, 1e-3f);
  qxQuatSquad(&r, &a, &c1, &c1, &b, 0.0f);
  EXPECT_NEAR(r.w, a.w, 1e-6f);
}

TEST(QxMathQuat, ZeroInputsGiveZeroAndReturnZero) {
  QX_VECTOR v = {0, 0, 0};
  QX_QUATERNION z = {0, 0, 0, 0}, r = {1, 1, 1, 1};
  EXPECT_EQ(qxVecNormalize(&v, &v), 0);
  EXPECT_EQ(v.x, 0.0f);
  EXPECT_EQ(qxQuatNormalize(&r, &z), 0);
  EXPECT_EQ(r.w, 0.0f);
  r = {1, 1, 1, 1};
  EXPECT_EQ(qxQuatInverse(&r, &z), 0);
  EXPECT_EQ(r.x, 0.0f);
  qxQuatFromAxisAngle(&r, 0, 0, 0, 0x8000);
  EXPECT_EQ(r.x, 0.0f);
  EXPECT_EQ(r.w, 0.0f);  // cos of a quarter turn
  // Log and exp invert each other through the table.
  QX_QUATERNION q, l, e;
  qxQuatFromAxisAngle(&q, 1, 2, 3, 0x2400);
  qxQuatLog(&l, &q);
  qxQuatExp(&e, &l);
  EXPECT_NEAR(e.x, q.x, 1e-4f);
  EXPECT_NEAR(e.w, q.w, 1e-4f);
  // A w a rounding step above 1 must not turn into NaN.
  QX_QUATERNION over = {0, 0, 0, 1.0000001f};
  qxQuatLog(&l, &over);
  EXPECT_EQ(l.x, 0.0f);
  EXPECT_EQ(l.w, 0.0f);
}

TEST(QxMathMatrix, InverseAndSingularMatrices) {
  QX_MATRIX m = sampleMatrix(1.3f), inv, prod, ident;
  m.m[3] = 0.1f;  // a general, not affine, matrix
  EXPECT_EQ(qxMatrixInverse(&inv, &m), 1);
  qxMatrixMultiply(&prod, &m, &inv);
  expectMatrixNear(prod, *qxMatrixIdentity(&ident), 1e-5f, "m·m⁻¹");
  QX_MATRIX self = m;
  qxMatrixInverse(&self, &self);
  EXPECT_EQ(std::memcmp(&self, &inv, sizeof(inv)), 0);

  // Singular: still 1, and the destination keeps what it held.
  // Integer entries so the determinant comes out exactly 0; the third
  // matrix's determinant underflows to a denormal whose reciprocal is
  // infinite, which counts as singular too.
  const QX_MATRIX singular = {{1, 2, 3, 0, 4, 5, 6, 0, 8, 10, 12, 0, 1, 1, 1, 1}};  // G2 = 2·G1
  const QX_MATRIX zero = {};
  const QX_MATRIX tiny = {{1e-11f, 0, 0, 0, 0, 1e-11f, 0, 0, 0, 0, 1e-11f, 0, 0, 0, 0, 1e-11f}};
  for (const QX_MATRIX* s : {&singular, &zero, &tiny}) {
    QX_MATRIX dst = sampleMatrix(5.0f), keep = dst;
    EXPECT_EQ(qxMatrixInverse(&dst, s), 1);
    EXPECT_EQ(std::memcmp(&dst, &keep, sizeof(dst)), 0);
  }
  QX_MATRIX t;
  qxMatrixTranspose(&t, &m);
  EXPECT_EQ(t.m[1], m.m[4]);
  EXPECT_EQ(t.m[12], m.m[3]);
}

TEST(QxMathMatrix, ProjectionsMapNearAndFarToDepthZeroAndOne) {
  auto project = [](const QX_MATRIX& p, float x, float y, float z) {
    QX_VECTOR4 r = {p.m[0] * x + p.m[4] * y + p.m[8] * z + p.m[12],
                    p.m[1] * x + p.m[5] * y + p.m[9] * z + p.m[13],
                    p.m[2] * x + p.m[6] * y + p.m[10] * z + p.m[14],
                    p.m[3] * x + p.m[7] * y + p.m[11] * z + p.m[15]};
    return QX_VECTOR{r.x / r.w, r.y / r.w, r.z / r.w};
  };
  QX_MATRIX p;
  qxMatrixPerspective(&p, 0x4000, 2.0f, 1.0f, 100.0f);  // 90 degrees vertical
  QX_VECTOR nearTop = project(p, 0, 1, -1);
  EXPECT_NEAR(nearTop.y, 1.0f, 1e-5f);
  EXPECT_NEAR(nearTop.z, 0.0f, 1e-6f);
  QX_VECTOR farSide = project(p, 200, 0, -100);
  EXPECT_NEAR(farSide.x, 1.0f, 1e-5f);
  EXPECT_NEAR(farSide.z, 1.0f, 1e-5f);
  qxMatrixOrtho(&p, 0, 1280, 720, 0, 0, 1);
  QX_VECTOR corner = project(p, 1280, 720, -1);
  EXPECT_EQ(corner.x, 1.0f);
  EXPECT_EQ(corner.y, -1.0f);
  EXPECT_EQ(corner.z, 1.0f);
}

// The inverse trigonometry game logic uses must give these exact bits on
// every machine (lockstep); they are also within one ulp of the true values.
TEST(QxTrig, PinnedResults) {
  const float inf = std::numeric_limits<float>::infinity();
  const float pi = 0x1.921fb6p+1f, halfPi = 0x1.921fb6p+0f, quarterPi = 0x1.921fb6p-1f;
  struct Unary {
    float x, acos, asin;
  };
  const Unary unary[] = {
      {0.0f, halfPi, 0.0f},
      {-0.0f, halfPi, -0.0f},
      {1.0f, 0.0f, halfPi},
      {-1.0f, pi, -halfPi},
      {0.5f, 0x1.0c1524p+0f, 0x1.0c1524p-1f},
      {-0.5f, 0x1.0c1524p+1f, -0x1.0c1524p-1f},
      {0x1.6a09e6p-1f, quarterPi, 0x1.921fb4p-1f},  // √½
      {-0x1.6a09e6p-1f, 0x1.2d97c8p+1f, -0x1.921fb4p-1f},
      {1e-30f, halfPi, 1e-30f},
      {-1e-30f, halfPi, -1e-30f},
      {0x1.fffffep-1f, 0x1.6a09e6p-12f, 0x1.920914p+0f},
      {0.1f, 0x1.787b22p+0f, 0x1.9a4928p-4f},
      {1.0000001f, 0.0f, halfPi},  // out of range: clamped
      {-1.0000001f, pi, -halfPi},
      {2.0f, 0.0f, halfPi},
      {-3.0f, pi, -halfPi},
  };
  for (const Unary& u : unary) {
    EXPECT_EQ(bitsOf(qxAcos(u.x)), bitsOf(u.acos)) << "acos " << u.x;
    EXPECT_EQ(bitsOf(qxAsin(u.x)), bitsOf(u.asin)) << "asin " << u.x;
  }
  struct Binary {
    float y, x, atan2;
  };
  const Binary binary[] = {
      {0, 1, 0.0f},           {1, 0, halfPi},          {0, -1, pi},
      {-1, 0, -halfPi},       {1, 1, quarterPi},       {-1, 1, -quarterPi},
      {1, -1, 0x1.2d97c8p+1f}, {-1, -1, -0x1.2d97c8p+1f}, {0.0f, 0.0f, 0.0f},
      {-0.0f, 0.0f, -0.0f},   {0.0f, -0.0f, pi},       {-0.0f, -0.0f, -pi},
      {1e-30f, 1, 1e-30f},    {1, 1e-30f, halfPi},     {1e-30f, -1, pi},
      {3, 4, 0x1.4978fap-1f}, {inf, inf, quarterPi},   {-inf, -inf, -0x1.2d97c8p+1f},
      {5, inf, 0.0f},         {5, -inf, pi},
  };
  for (const Binary& b : binary)
    EXPECT_EQ(bitsOf(qxAtan2(b.y, b.x)), bitsOf(b.atan2)) << "atan2 " << b.y << ", " << b.x;
  struct Tangent {
    float x, tan;
  };
  const Tangent tangents[] = {
      {0.0f, 0.0f},
      {-0.0f, -0.0f},
      {0x1p-1f, 0x1.17b4f6p-1f},
      {-0x1p-1f, -0x1.17b4f6p-1f},
      {0x1p+0f, 0x1.8eb246p+0f},
      {quarterPi, 0x1p+0f},
      {halfPi, -0x1.5d1494p+24f},  // just past the pole
      {-halfPi, 0x1.5d1494p+24f},
      {pi, 0x1.777a5cp-24f},
      {0x1p+1f, -0x1.17af62p+1f},
      {0x1.4p+3f, 0x1.4bf5f4p-1f},
      {1e-30f, 1e-30f},
      {0x1.99999ap-4f, 0x1.9af888p-4f},
      {0x1.9p+6f, -0x1.2ca74ep-1f},
  };
  for (const Tangent& t : tangents) EXPECT_EQ(bitsOf(qxTan(t.x)), bitsOf(t.tan)) << "tan " << t.x;
  EXPECT_TRUE(std::isnan(qxTan(inf)));
  EXPECT_TRUE(std::isnan(qxAcos(std::numeric_limits<float>::quiet_NaN())));
  EXPECT_TRUE(std::isnan(qxAtan2(1.0f, std::numeric_limits<float>::quiet_NaN())));

  // Within one ulp of the C library's double results over the whole range.
  auto ulps = [](float a, double ref) {
    float r = static_cast<float>(ref);
    int32_t ia, ir;
    std::memcpy(&ia, &a, 4);
    std::memcpy(&ir, &r, 4);
    return std::abs(ia - ir);
  };
  for (int i = -2000; i <= 2000; ++i) {
    float x = i / 2000.0f;
    ASSERT_LE(ulps(qxAcos(x), std::acos(static_cast<double>(x))), 1) << x;
    ASSERT_LE(ulps(qxAsin(x), std::asin(static_cast<double>(x))), 1) << x;
    float y = x * 3.0f, z = 1.5f - x;
    ASSERT_LE(ulps(qxAtan2(y, z), std::atan2(static_cast<double>(y), static_cast<double>(z))), 1);
    float s, c;
    qxSinCos(x * 50.0f, &s, &c);
    ASSERT_LE(ulps(s, std::sin(static_cast<double>(x * 50.0f))), 1) << x;
    ASSERT_LE(ulps(c, std::cos(static_cast<double>(x * 50.0f))), 1) << x;
    ASSERT_LE(ulps(qxTan(x * 1.5f), std::tan(static_cast<double>(x * 1.5f))), 1) << x;
  }
}

// The float-to-angle conversions, including the inputs that have no angle.
TEST(QxAngleConvert, TableOfCases) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* what;
    int32_t got;
    int32_t want;
  };
  const Case cases[] = {
      {"rad pi/2", qxRadToAngle(1.5707964f), 0x4000},
      {"rad -pi", qxRadToAngle(-3.1415927f), -0x8000},
      {"rad -0.0", qxRadToAngle(-0.0f), 0},
      {"rad NaN", qxRadToAngle(nan), 0},
      {"rad huge", qxRadToAngle(1e30f), INT32_MAX},
      {"deg 90", qxDegToAngle(90.0f), 0x3fff},
      {"deg 45.5", qxDegToAngle(45.5f), 8283},
      {"deg -0.0", qxDegToAngle(-0.0f), 0},
      {"deg NaN", qxDegToAngle(nan), 0},
      {"deg -inf", qxDegToAngle(-inf), INT32_MIN},
      {"nearest 2.5", qxAngleNearest(2.5f), 2},
      {"nearest 3.5", qxAngleNearest(3.5f), 4},
      {"nearest -2.5", qxAngleNearest(-2.5f), -2},
      {"nearest 2.4999", qxAngleNearest(2.4999f), 2},
      {"nearest NaN", qxAngleNearest(nan), 0},
      {"nearest 3e9", qxAngleNearest(3e9f), INT32_MAX},
      {"gm 360", gmDegToAngle(360.0f), 65535},
      {"gm 180", gmDegToAngle(180.0f), 32767},
      {"gm -90", gmDegToAngle(-90.0f), -16383},
      {"gm 720", gmDegToAngle(720.0f), 131071},
      {"gm -0.0", gmDegToAngle(-0.0f), 0},
      {"gm NaN", gmDegToAngle(nan), 0},
      {"gm inf", gmDegToAngle(inf), 0},
      // The largest product below 2^31 converts as it is.
      {"gm below 2^31", gmDegToAngle(11796480.0f), 2147483520},
      // Products landing exactly on 2^31 or -2^31 are reduced to 0 and never
      // reach an out-of-range conversion; beyond them the low bits survive.
      {"gm 2^31 exactly", gmDegToAngle(11796481.0f), 0},
      {"gm -2^31 exactly", gmDegToAngle(-11796481.0f), 0},
      {"gm beyond", gmDegToAngle(11796482.0f), 256},
      {"gm beyond negative", gmDegToAngle(-11796482.0f), -256},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
  EXPECT_EQ(gmDegToAngle(-90.0f) & 0xffff, 0xc001);
}
