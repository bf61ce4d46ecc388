#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "graphics/qxIK.h"

namespace {

QX_MATRIX translation(float x, float y, float z) {
  QX_MATRIX m;
  qxMatrixTranslation(&m, x, y, z);
  return m;
}

QX_MATRIX scaling(float sx) {
  QX_MATRIX m;
  qxMatrixScaling(&m, sx, 1, 1);
  return m;
}

void expectVec(const float* v, float x, float y, float z, const char* what) {
  EXPECT_NEAR(v[0], x, 1e-5f) << what;
  EXPECT_NEAR(v[1], y, 1e-5f) << what;
  EXPECT_NEAR(v[2], z, 1e-5f) << what;
}

bool bitsEqual(const QX_MATRIX& a, const QX_MATRIX& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

TEST(QxIKLawOfCosines, AnglesClampingAndZeroSides) {
  float s1 = 9, c1 = 9, s2 = 9, c2 = 9;
  ASSERT_EQ(qxIKLawOfCosines(&s1, &c1, &s2, &c2, 3, 4, 5), 1);
  EXPECT_FLOAT_EQ(c1, 0);  // between 3 and 4: the right angle
  EXPECT_FLOAT_EQ(s1, 1);
  EXPECT_FLOAT_EQ(c2, 0.6f);
  EXPECT_FLOAT_EQ(s2, 0.8f);

  // No triangle: cosines beyond ±1 clamp with sine 0.
  ASSERT_EQ(qxIKLawOfCosines(&s1, &c1, &s2, &c2, 3, 10, 4), 1);
  EXPECT_EQ(c1, 1);
  EXPECT_EQ(s1, 0);
  EXPECT_EQ(c2, -1);
  EXPECT_EQ(s2, 0);

  for (float side : {0.0f, -0.0f}) {
    s1 = c1 = s2 = c2 = 9;
    EXPECT_EQ(qxIKLawOfCosines(&s1, &c1, &s2, &c2, side, 4, 5), 0);
    EXPECT_EQ(qxIKLawOfCosines(&s1, &c1, &s2, &c2, 3, side, 5), 0);
    EXPECT_EQ(qxIKLawOfCosines(&s1, &c1, &s2, &c2, 3, 4, side), 0);
    EXPECT_EQ(s1 + c1 + s2 + c2, 36) << "outputs untouched";
  }
}

// The x axis ends along v, in m's own frame, and the axes stay orthonormal;
// targets on the z axis no longer divide by zero.
TEST(QxIKAim, XAxisPointsAlongTheTargetIncludingAlongZ) {
  const QX_VECTOR targets[] = {{1, 2, 3}, {-3, 0.5f, -2}, {0, -2, 0},
                               {0, 0, 4}, {0, 0, -4},     {0, 0, 1e-3f}};
  QX_MATRIX start;
  qxMatrixRotationXYZ(&start, 0x1234, -0x0800, 0x2A00);
  const QX_VECTOR at = {5, 6, 7};
  qxMatrixSetTranslation(&start, &at);
  for (const QX_VECTOR& v : targets) {
    QX_MATRIX m = start;
    qxMatrixAim(&m, &v);
    QX_VECTOR dir, expected;
    qxVecNormalize(&dir, &v);
    qxVecTransformNormal(&expected, &start, &dir);
    expectVec(m.m, expected.x, expected.y, expected.z, "x axis");
    QX_VECTOR x = {m.m[0], m.m[1], m.m[2]}, y = {m.m[4], m.m[5], m.m[6]},
              z = {m.m[8], m.m[9], m.m[10]};
    EXPECT_NEAR(qxVecDot(&x, &y), 0, 1e-5f);
    EXPECT_NEAR(qxVecDot(&x, &z), 0, 1e-5f);
    EXPECT_NEAR(qxVecLength(&z), 1, 1e-5f);
    expectVec(m.m + 12, 5, 6, 7, "translation kept");
  }
  QX_MATRIX m = start;
  QX_VECTOR zero = {0, 0, 0};
  qxMatrixAim(&m, &zero);
  EXPECT_TRUE(bitsEqual(m, start));
}

TEST(QxIKSolve1, AimsTheJointAndPutsTheEndAtTheScaledTip) {
  // Joint at (1, 2, 3), local x scale 2, target 5 units up; k = 1 puts the
  // end two units along the aimed axis.
  QX_MATRIX world = translation(1, 2, 3), local = scaling(2), end;
  QX_MATRIX endRotation;
  qxMatrixRotationX(&endRotation, 0x2000);
  end = endRotation;
  const QX_VECTOR target = {1, 7, 3};
  qxMatrixSetTranslation(&end, &target);
  ASSERT_EQ(qxIKSolve1(&world, &local, &end, 1), 1);
  expectVec(world.m, 0, 2, 0, "joint x axis along +y, length 2");
  expectVec(world.m + 4, -1, 0, 0, "joint y axis");
  expectVec(world.m + 12, 1, 2, 3, "joint stays");
  expectVec(end.m + 12, 1, 4, 3, "end at the tip");
  // The end carries the joint's turn with its own rotation on top.
  QX_MATRIX aimed = translation(1, 2, 3), expected;
  qxMatrixRotateZ(&aimed, &aimed, 0x4000);
  qxMatrixMultiply(&expected, &aimed, &endRotation);
  qxMatrixScale(&expected, &expected, 2, 1, 1);
  for (int i : {0, 1, 2, 4, 5, 6, 8, 9, 10}) EXPECT_NEAR(end.m[i], expected.m[i], 1e-5f) << i;

  // Straight along the joint's z axis.
  world = translation(0, 0, 0);
  local = scaling(1);
  end = translation(0, 0, 5);
  ASSERT_EQ(qxIKSolve1(&world, &local, &end, 3), 1);
  expectVec(world.m, 0, 0, 1, "joint x axis along +z");
  expectVec(end.m + 12, 0, 0, 3, "end along z");

  // A zero x scale has no length to divide by: nothing changes.
  world = translation(1, 2, 3);
  end = translation(1, 7, 3);
  QX_MATRIX w0 = world, e0 = end;
  local = scaling(0);
  EXPECT_EQ(qxIKSolve1(&world, &local, &end, 1), 0);
  EXPECT_TRUE(bitsEqual(world, w0));
  EXPECT_TRUE(bitsEqual(end, e0));
}

TEST(QxIKSolve2, BendsToTheChosenSideWithinReach) {
  // Bones 3 and 4, target 5 away: the 3-4-5 triangle.
  for (int side : {1, 0}) {
    const float sign = side ? 1.0f : -1.0f;
    QX_MATRIX root = translation(0, 0, 0), local1 = scaling(1), local2 = scaling(1), middle;
    QX_MATRIX end = translation(5, 0, 0);
    ASSERT_EQ(qxIKSolve2(&root, &local1, &middle, &local2, &end, 3, 4, side), 1);
    expectVec(root.m, 0.6f, 0.8f * sign, 0, "root x axis");
    expectVec(middle.m + 12, 1.8f, 2.4f * sign, 0, "middle joint");
    expectVec(middle.m, 0.8f, -0.6f * sign, 0, "middle x axis towards the target");
    expectVec(end.m + 12, 5, 0, 0, "end stays at the target");
  }
}

TEST(QxIKSolve2, OutOfReachStraightensAndMovesTheEndOntoTheLine) {
  QX_MATRIX root = translation(1, 1, 0), local1 = scaling(1), local2 = scaling(1), middle;
  QX_MATRIX end = translation(11, 1, 0);
  ASSERT_EQ(qxIKSolve2(&root, &local1, &middle, &local2, &end, 3, 4, 1), 1);
  expectVec(root.m, 1, 0, 0, "straight");
  expectVec(middle.m + 12, 4, 1, 0, "middle on the line");
  expectVec(end.m + 12, 8, 1, 0, "end at full reach");

  // A root with x scale 2 (bones 2·1.5 and 2·2): the end still lands on the
  // line, 7 from the root.
  root = translation(1, 1, 0);
  local1 = scaling(2);
  end = translation(11, 1, 0);
  ASSERT_EQ(qxIKSolve2(&root, &local1, &middle, &local2, &end, 1.5f, 2, 1), 1);
  expectVec(middle.m + 12, 4, 1, 0, "middle on the line");
  expectVec(end.m + 12, 8, 1, 0, "end on the line");
}

// A chain with a bone of no length, no x scale or its target on the root has
// no shape: the solve changes nothing instead of dividing by zero.
TEST(QxIKSolve2, DegenerateChainsLeaveEverythingUnchanged) {
  struct Case {
    const char* what;
    float s1, s2, a, b;
    QX_VECTOR target;
  } cases[] = {
      {"root x scale 0", 0, 1, 3, 4, {5, 0, 0}},     {"middle x scale 0", 1, 0, 3, 4, {5, 0, 0}},
      {"upper bone 0", 1, 1, 0, 4, {5, 0, 0}},       {"lower bone 0", 1, 1, 3, 0, {5, 0, 0}},
      {"target on the root", 1, 1, 3, 4, {2, 2, 2}},
  };
  for (const Case& c : cases) {
    QX_MATRIX root = translation(2, 2, 2), local1 = scaling(c.s1), local2 = scaling(c.s2);
    QX_MATRIX middle = translation(9, 9, 9);
    QX_MATRIX end = translation(c.target.x, c.target.y, c.target.z);
    const QX_MATRIX r0 = root, m0 = middle, e0 = end;
    EXPECT_EQ(qxIKSolve2(&root, &local1, &middle, &local2, &end, c.a, c.b, 1), 0) << c.what;
    EXPECT_TRUE(bitsEqual(root, r0) && bitsEqual(middle, m0) && bitsEqual(end, e0)) << c.what;
  }
}
