// The gimmick entries of the carrying reactions: the jet column's segment
// count and the entries filled into the player's hooks.
#include <gtest/gtest.h>

#include "game/gimmicks/casino/gmGmkCardCarrier.h"
#include "game/gimmicks/course/gmGmkGravity.h"
#include "game/gimmicks/zone/gmGmkJet.h"
#include "game/gimmicks/sky/gmGmkLightRing.h"
#include "game/gimmicks/wiring/gmGmkPlyHooks.h"
#include "game/gimmicks/machinery/gmGmkPushRock.h"
#include "game/gimmicks/wiring/gmGmkReactHooks.h"
#include "game/player/base/gmPlyHooks.h"

namespace gmtest {
namespace {

TEST(GmkReactHooksTest, JetColumnSegmentsByTheFirstFlagSet) {
  struct Case {
    uint32_t flags;
    int32_t count;
  };
  // The lowest set bit decides, not the highest or the sum: 0x44 holds 0x4 and 0x40 and gives 4,
  // not 8. Bit 0x2 counts too, so 0x7E stops there and gives 3 although the bits for 4 to 8 are
  // also set.
  const Case cases[] = {{0x0, 3},  {0x1, 3},  {0x2, 3},  {0x4, 4},  {0x8, 5},  {0x10, 6},
                        {0x20, 7}, {0x40, 8}, {0x80, 3}, {0x44, 4}, {0x7E, 3}, {0x60, 7}};
  for (const Case& c : cases) EXPECT_EQ(gmGmkJetSegCount(c.flags), c.count) << c.flags;
}

TEST(GmkReactHooksTest, FilledIntoThePlayersHooks) {
  GM_PLY_HOOKS h{};
  // Fills only this local table; the installed hooks stay as they were until gmPlyHooksSet below.
  gmGmkPlyHooksFill(&h);
  EXPECT_EQ(h.gravitySet, gmGmkGravitySet);
  EXPECT_EQ(h.bigRockSway, gmGmkRockWobbleStart);
  EXPECT_EQ(h.bigRockRoll, gmGmkRockRollStart);
  EXPECT_EQ(h.lightRingSwing, gmGmkLightRingHoldStep);
  EXPECT_EQ(h.jetWallSegments, gmGmkJetSegCount);
  EXPECT_EQ(h.cardRideStep, gmGmkCardCarrierHold);
  EXPECT_NE(h.waterSliderStart, nullptr);
  // Null slots answer neutrally.
  const GM_PLY_HOOKS kept = gmPlyHooks();
  gmPlyHooksSet(GM_PLY_HOOKS{});
  // 0x40 gives 8 through gmGmkJetSegCount, so 3 here can only be the empty slot's fallback.
  EXPECT_EQ(gmPlyHookJetWallSegments(0x40), 3);
  EXPECT_EQ(gmPlyHookCardRideStep(nullptr), 0);
  EXPECT_EQ(gmPlyHookLightRingSwing(nullptr), 0);
  // The installed table outlives this test, so it is put back for the tests that follow.
  gmPlyHooksSet(kept);
}

}  // namespace
}  // namespace gmtest
