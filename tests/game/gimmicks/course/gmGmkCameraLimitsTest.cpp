/*
 * Checks how a limits record turns a point into camera bounds. Each flag bit moves one bound, the
 * point loses its fraction first, and bounds without a flag keep their value.
 */
#include <gtest/gtest.h>

#include "game/gimmicks/course/gmGmkCameraLimits.h"
#include "game/objects/gmMapColl.h"

namespace {

TEST(GmkCameraLimitsTest, EachFlagMovesItsBoundAroundTheTruncatedPoint) {
  const struct {
    uint16_t flags;
    int left, top, right, bottom;
  } cases[] = {
      {15, 1000 - 190, 400 - 170, 1000 + 192, 400 + 54},
      {1, 1000 - 190, -1, -1, -1},
      {2, -1, 400 - 170, -1, -1},
      {4, -1, -1, 1000 + 192, -1},
      {8, -1, -1, -1, 400 + 54},
      {0, -1, -1, -1, -1},
  };
  for (const auto& c : cases) {
    GM_MAP_COLL& b = gmCameraBounds();
    // The -1 shows which bounds were left alone, since no expected result equals it.
    b.left = b.top = b.right = b.bottom = -1;
    const GM_GMK_LIMITS r{c.flags, -95, -85, 191, 112};
    gmGmkSetCameraLimits(&r, 1000.9f, 400.7f);
    EXPECT_EQ(b.left, c.left) << c.flags;
    EXPECT_EQ(b.top, c.top) << c.flags;
    EXPECT_EQ(b.right, c.right) << c.flags;
    EXPECT_EQ(b.bottom, c.bottom) << c.flags;
  }
  // The campaign's record: bytes 160 and 171 are signed.
  const GM_GMK_LIMITS kv1{15, static_cast<int8_t>(160), static_cast<int8_t>(171), 192, 112};
  // Truncation goes toward zero, so -10.5 counts as -10, not -11. Byte 160 reads as -96 and
  // doubles to -192.
  gmGmkSetCameraLimits(&kv1, -10.5f, 0.0f);
  EXPECT_EQ(gmCameraBounds().left, -10 - 192);
  EXPECT_EQ(gmCameraBounds().right, -10 + 192);
  EXPECT_EQ(gmCameraBounds().top, -170);
  EXPECT_EQ(gmCameraBounds().bottom, 54);
}

}  // namespace
