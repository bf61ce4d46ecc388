// An online stage on the lockstep pair: the start exchange, the seed, the
// frame-locked input, the stall freeze and the result exchange at a clear.
#include <gtest/gtest.h>

#include "game/objects/gmRand.h"
#include "game/player/gmPlyAi.h"
#include "game/player/gmPlyStandIn.h"
#include "online/gmNetStandIn.h"
#include "tests/game/manager/gmFlowTestFixture.h"

namespace gmtest {
namespace {

class NetPairTest : public FlowTest {
 protected:
  void SetUp() override {
    FlowTest::SetUp();
    GM_GAME_HOOKS h{};
    gmPlyGameHooksFill(&h);
    aoGameHooksFill(&h);
    gmGameHooksSet(h);
    gmGameFlags |= kGmGfOnline;
    gmOnlinePlay = 1;
    gmCampaignValue[1] = 1;
  }
  void TearDown() override {
    gmOnlinePlay = 0;
    FlowTest::TearDown();
    gmNetLockstepDelete();
  }
};

TEST_F(NetPairTest, AnOnlineClearRunsThroughBothExchanges) {
  writeStage(gmStageNo, 0, 1);
  gmGameStart();
  ASSERT_NE(gmNetLockstep, nullptr);
  const uint32_t seed = gmNetLockstep->link.seed[1];
  EXPECT_EQ(gmNetLockstep->link.startWord[0], gmLoadStartWord());
  ASSERT_TRUE(runUntilStarted());
  EXPECT_EQ(gmRandSeed, seed);
  ASSERT_NE(gmMainState.players[1], nullptr);
  EXPECT_TRUE(hasTask("gmNetLockstep"));
  // Frame-locked input: this peer's pad reaches both players' records.
  gsMainPadIndex = 0;
  kyPads[0].held = 0x1000;
  frames(2);
  EXPECT_EQ(kyPads[1].held, 0x1000);
  // A stall freezes the game until the lockstep runs again.
  gmNetLockstep->link.running = 0;
  const int32_t played = gmMainState.playFrames;
  frames(3);
  EXPECT_EQ(gmGameFlags & kGmGfFrozen, kGmGfFrozen);
  EXPECT_EQ(gmMainState.playFrames, played);
  gmNetLockstep->link.running = 1;
  frames(1);
  EXPECT_EQ(gmGameFlags & kGmGfFrozen, 0u);
  // The clear: results exchanged, the screen started, then the end.
  gmMainStatus |= kGmStCleared;
  gmMainState.rings = 42;
  frames(2);
  EXPECT_EQ(gmMainStatus & (kGmStResultsSynced | kGmStResultStarted), kGmStResultsSynced | kGmStResultStarted);
  EXPECT_EQ(gmActResultRings, 42);
  gmMainStatus |= kGmStResultDone;
  ASSERT_TRUE(runUntilSwitched());
  EXPECT_EQ(gsSeqState.lastExit, 0);
  EXPECT_EQ(gmNetLockstep, nullptr);  // the teardown deletes it
  EXPECT_FALSE(hasTask("gmNetLockstep"));
  EXPECT_EQ(gmStartLives, 3);
}

TEST_F(NetPairTest, NextSpecialStageOverBothProgressRecords) {
  struct Case {
    uint8_t own, peer;
    int32_t want;
  };
  const Case cases[] = {{0, 0, 18}, {0x01, 0x7F, 19}, {0x7F, 0x3F, 24}, {0x7F, 0x7F, 18}, {0x05, 0x07, 19}};
  for (const Case& c : cases) {
    gmNetProgress[0].specialCleared = c.own;
    gmNetProgress[1].specialCleared = c.peer;
    EXPECT_EQ(gmNetNextSpecialStage(), c.want);
  }
  gmNetProgressReset();
}

TEST_F(NetPairTest, PartnerControlIdleness) {
  gmGameFlags &= ~kGmGfOnline;
  GM_PLY_AI_SYS* sys = gmPlyAiSysGet();
  writeStage(gmStageNo, 0, 1);
  gmGameStart();  // the first start opens the partner's controller system
  EXPECT_EQ(sys->active, 1);
  EXPECT_TRUE(gmPartnerCtrlIsIdle());
  // A data block in use, then a pending message, make it busy.
  void* block = gmMsgPoolAlloc(gmMsgPoolGet(), 16);
  ASSERT_NE(block, nullptr);
  EXPECT_FALSE(gmPartnerCtrlIsIdle());
  ASSERT_TRUE(gmPlyAiPostPooled(block, 3, 0, kGmMsgHold));
  EXPECT_FALSE(gmMessageQueueIsIdle(gmMessageQueueGet()));
  // The next game start shuts a busy system down and opens it again.
  stageAbandon();
  gmGameStart();
  EXPECT_TRUE(gmPartnerCtrlIsIdle());
  EXPECT_EQ(sys->active, 1);
  EXPECT_EQ(gmMsgPoolCountUsed(gmMsgPoolGet()), 0u);
}

}  // namespace
}  // namespace gmtest
