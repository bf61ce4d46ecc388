/*
 * Checks the framework's matrix and quaternion helpers against hand-worked results. Most tests
 * write a known matrix straight into the top of the matrix stack and send points through it, so
 * the stacks must be set up first. The axis-angle test swaps in its own sine table through the
 * motion hooks, and TearDown clears them for the next test.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "framework/kyMatrixQuat.h"
#include "framework/kyMatrixStack.h"
#include "framework/kyMotion.h"
#include "platform/plRegion.h"

namespace {

// Sine and cosine of 45 degrees, half of a quarter turn, so {0, 0, s, s} turns x onto y.
constexpr float kHalfSqrt2 = 0.70710678f;

class MatrixQuat : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(plRegionInit());
    ASSERT_EQ(kyMatrixStacksInit(), 1);
  }
  void TearDown() override {
    kyMotionHooksSet({});
    kyMatrixStacksTerm();
  }
  // Overwrites the top with an identity (indices 0, 5, 10 and 15) and puts the translation in
  // elements 12 to 14. The list must hold three values, as the iterator is not checked.
  static void setTop(std::initializer_list<float> translation) {
    float* m = kyMatrixCurrent()->m;
    for (int i = 0; i < 16; ++i) m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    auto it = translation.begin();
    for (int i = 12; i < 15; ++i) m[i] = *it++;
  }
};

TEST_F(MatrixQuat, PointsTakeTheTranslationAndDirectionsDoNot) {
  setTop({1, 2, 3});
  const float p[4] = {1, 0, 0, 7};
  float out[4];
  kyMatrixTransformPoint(out, p);
  EXPECT_EQ(out[0], 2.0f);
  EXPECT_EQ(out[1], 2.0f);
  EXPECT_EQ(out[2], 3.0f);
  EXPECT_EQ(out[3], 7.0f);  // copied unchanged
  kyMatrixTransformXYZ(out, 0, 0, 0);
  EXPECT_EQ(out[3], 1.0f);
  float dir[3];
  kyMatrixTransformDir(dir, p);
  EXPECT_EQ(dir[0], 1.0f);
  EXPECT_EQ(dir[1], 0.0f);
}

int32_t gAngleSeen = 0;

TEST_F(MatrixQuat, AxisAngleUsesTheLibraryTableAtTheHalfAngleIn16BitUnits) {
  const float axis[3] = {0, 0, 1};
  float q[4];
  kyQuatFromAxisAngle(q, axis, 3.14159265f);
  EXPECT_EQ(q[3], 1.0f);  // no table installed: the identity
  KY_MOTION_HOOKS hooks{};
  hooks.sinCos = [](int32_t angle, float* s, float* c) {
    gAngleSeen = angle;
    *s = 0.25f;
    *c = 0.5f;
  };
  kyMotionHooksSet(hooks);
  kyQuatFromAxisAngle(q, axis, 3.14159265f);
  EXPECT_EQ(gAngleSeen, 16384);  // π/2 × 10430.378 in float: a quarter turn
  EXPECT_EQ(q[2], 0.25f);
  EXPECT_EQ(q[3], 0.5f);
}

TEST_F(MatrixQuat, RotationsByQuaternion) {
  const float quarterZ[4] = {0, 0, kHalfSqrt2, kHalfSqrt2};
  const float t[3] = {0, 0, 5};
  const float v[3] = {1, 0, 0};
  float out[4];
  kyQuatRotateVector(out, v, quarterZ, t);
  EXPECT_NEAR(out[0], 0.0f, 1e-6f);
  EXPECT_NEAR(out[1], 1.0f, 1e-6f);
  EXPECT_NEAR(out[2], 5.0f, 1e-6f);
  EXPECT_NEAR(out[3], 0.0f, 1e-6f);

  // The top's own transform first, then the quaternion's.
  setTop({1, 0, 0});
  kyMatrixRotateQuat(quarterZ, nullptr);
  kyMatrixTransformXYZ(out, 0, 0, 0);
  EXPECT_NEAR(out[0], 0.0f, 1e-6f);
  EXPECT_NEAR(out[1], 1.0f, 1e-6f);

  float m[16];
  kyQuatToMatrix(m, quarterZ, t);
  EXPECT_NEAR(m[1], 1.0f, 1e-6f);  // x axis goes to y
  EXPECT_EQ(m[14], 5.0f);
  // A null matrix means the top of the stack, which is replaced: the top left from above would
  // have taken (1, 0, 0) to y = 2, not 1.
  kyQuatToMatrix(nullptr, quarterZ, nullptr);
  kyMatrixTransformXYZ(out, 1, 0, 0);
  EXPECT_NEAR(out[1], 1.0f, 1e-6f);
}

}  // namespace
