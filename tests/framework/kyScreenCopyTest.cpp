// The screen-copy pair: which target is current, which one frames read.
#include <gtest/gtest.h>

#include "framework/kyScreenCopy.h"

TEST(ScreenCopy, CurrentAndOtherTakeTurns) {
  EXPECT_EQ(kyScreenCopyTexture(), nullptr);  // nothing made yet
  EXPECT_EQ(kyScreenCopyCurrent(), &kyScreenCopy.target[0]);
  EXPECT_EQ(kyScreenCopyOther(), &kyScreenCopy.target[1]);
  kyScreenCopySwap();
  EXPECT_EQ(kyScreenCopyCurrent(), &kyScreenCopy.target[1]);
  EXPECT_EQ(kyScreenCopyOther(), &kyScreenCopy.target[0]);
  kyScreenCopySwap();
  EXPECT_EQ(kyScreenCopyCurrent(), &kyScreenCopy.target[0]);
  EXPECT_EQ(kyScreenCopyRelease(), -1);  // nothing to release
}
