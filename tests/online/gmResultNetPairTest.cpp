/*
 * Checks on a local pair that values cross between the sides, that a repeat is ignored and that a
 * reset stays on one side.
 */
#include <gtest/gtest.h>

#include "tests/online/gmResultNetPair.h"

namespace {

TEST(ResultNetPairTest, EachValueIsTakenOnceAndASidesResetClearsItsOwnView) {
  gm::CResultNetPair pair;
  const uint8_t a[8] = {0, 0, 0, 0, 3, 0, 0, 0};
  const uint8_t b[8] = {1, 0, 0, 0, 36, 0, 0, 0};
  pair.Guest().SetGuestValue(a);
  pair.Guest().SetGuestValue(b);  // once
  ASSERT_TRUE(pair.Host().GuestValuePresent());
  EXPECT_EQ(pair.Host().GuestValue()[4], 3);
  EXPECT_FALSE(pair.Host().AnyDeclined());
  // The guest's value a has byte 0 clear, so the decline seen below comes from b's leading 1.
  pair.Host().SetFinalValue(b);
  EXPECT_TRUE(pair.Guest().FinalExchangeComplete());
  EXPECT_TRUE(pair.Guest().AnyDeclined());
  pair.Host().ResetResultValues();
  EXPECT_FALSE(pair.Host().GuestValuePresent());
  EXPECT_TRUE(pair.Guest().GuestValuePresent());
}

}  // namespace
