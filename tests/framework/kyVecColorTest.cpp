/*
 * Checks vector distance and rescaling, colour packing into 32 bits, and that the stored camera is
 * independent of the caller's matrices.
 */
#include <gtest/gtest.h>

#include "framework/kyFxCamera.h"
#include "framework/kyVecColor.h"

TEST(KyVecColor, DistanceLengthAndPacking) {
  const float a[3] = {1, 2, 3}, b[3] = {4, 6, 3};
  EXPECT_EQ(kyVecDistance(a, b), 5.0f);

  float v[4] = {};
  const float src[4] = {3, 0, 4, 9};
  // Returns the old length, 5; x, y and z scale by 10/5 and w passes through.
  EXPECT_EQ(kyVecSetLength(v, src, 10), 5.0f);
  EXPECT_EQ(v[0], 6.0f);
  EXPECT_EQ(v[2], 8.0f);
  EXPECT_EQ(v[3], 9.0f);
  const float zero[4] = {0, 0, 0, 2};
  EXPECT_EQ(kyVecSetLength(v, zero, 10), 0.0f);
  EXPECT_EQ(v[0], 0.0f);
  EXPECT_EQ(v[3], 2.0f);

  // 0.5·255 = 127.5 truncates to 0x7F; alpha sits in the top byte.
  EXPECT_EQ(kyColorPack(1.0f, 0.5f, 0.0f, 1.0f), 0xFFFF7F00u);
  // Channels keep their low 8 bits: 1.5·255 = 382 wraps to 0x7E.
  EXPECT_EQ(kyColorPack(1.5f, 0, 0, 0), 0x007E0000u);
  EXPECT_EQ(kyColorPack4(0, 0, 1, 0.2f), 0x330000FFu);
}

TEST(KyFxCamera, KeepsCopiesOfBothMatrices) {
  KY_MATRIX view = {}, proj = {};
  view.m[12] = 5;
  proj.m[0] = 2;
  kyFxSetCamera(&view, &proj);
  view.m[12] = 0;
  EXPECT_EQ(kyFxCamera()->view.m[12], 5);
  EXPECT_EQ(kyFxCamera()->projection.m[0], 2);
}
