/*
 * Checks the progress queries against hand-set records of two peers, then the in-process result
 * pair. The progress records are global, so the first test resets them before and after use.
 */
#include <gtest/gtest.h>

#include "online/gmNetStandIn.h"
#include "online/gmResultNetStandIn.h"

namespace {

TEST(ResultNetStandInTest, ProgressQueriesAndThePeersSpecialChance) {
  gmNetProgressReset();
  gmNetProgress[0].openMask = 1u << 4;
  gmNetProgress[1].clearedMask = 1u << 9;
  EXPECT_EQ(gmNetProgressIsOpen(0, 4), 1);
  EXPECT_EQ(gmNetProgressIsOpen(1, 4), 0);
  EXPECT_EQ(gmNetProgressIsCleared(1, 9), 1);
  // Bits run from 0 to 31, so these indices must be turned down before any shift.
  for (int32_t bad : {-1, 32, 36}) EXPECT_EQ(gmNetProgressIsOpen(0, bad), 0) << bad;
  EXPECT_EQ(gmNetProgressIsOpen(2, 4), 0);

  // Special stage 19 is entered from stage 5 in the peer's record only.
  for (GM_NET_PROGRESS& p : gmNetProgress) std::fill(std::begin(p.entryStage), std::end(p.entryStage), uint8_t{36});
  gmNetProgress[1].entryStage[1] = 5;
  gmNetProgress[1].entryStage[2] = 7;  // a boss stage: no act
  EXPECT_EQ(gmNetPeerSpecialChance(5), 1);
  EXPECT_EQ(gmNetPeerSpecialChance(7), 0);
  EXPECT_EQ(gmNetPeerSpecialChance(6), 0);
  // Slot 4 here against slot 1 in the peer's record: the own entry rules the chance out although
  // the slots differ.
  gmNetProgress[0].entryStage[4] = 5;  // the own record lists it too
  EXPECT_EQ(gmNetPeerSpecialChance(5), 0);
  // With the own entry gone, stage 5 would count again, so the next 0 comes from the cleared mask
  // alone.
  gmNetProgress[0].entryStage[4] = 36;
  gmNetProgress[0].specialCleared = 0x7F;  // all seven cleared already
  EXPECT_EQ(gmNetPeerSpecialChance(5), 0);
  gmNetProgressReset();
}

TEST(ResultNetStandInTest, EachValueIsTakenOnceAndASidesResetClearsItsOwnView) {
  gm::CResultNetPair pair;
  const uint8_t a[8] = {0, 0, 0, 0, 3, 0, 0, 0};
  const uint8_t b[8] = {1, 0, 0, 0, 36, 0, 0, 0};
  pair.Guest().SetGuestValue(a);
  pair.Guest().SetGuestValue(b);  // once
  ASSERT_TRUE(pair.Host().GuestValuePresent());
  EXPECT_EQ(pair.Host().GuestValue()[4], 3);
  EXPECT_FALSE(pair.Host().AnyDeclined());
  pair.Host().SetFinalValue(b);
  EXPECT_TRUE(pair.Guest().FinalExchangeComplete());
  EXPECT_TRUE(pair.Guest().AnyDeclined());
  // Only the host's flags drop; the guest's view still holds a.
  pair.Host().ResetResultValues();
  EXPECT_FALSE(pair.Host().GuestValuePresent());
  EXPECT_TRUE(pair.Guest().GuestValuePresent());
}

}  // namespace
