// An online stage's lockstep without a session, the progress pair's next
// special stage and the partner controller's idleness.
#include <gtest/gtest.h>

#include "game/objects/gmRand.h"
#include "game/player/ai/gmPlyAi.h"
#include "game/player/wiring/gmPlyGameHooks.h"
#include "online/aoGameHooks.h"
#include "online/gmNetLockstep.h"
#include "online/gmNetProgress.h"
#include "tests/game/manager/flow/gmFlowTestFixture.h"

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

TEST_F(NetPairTest, WithoutASessionTheOnlineStageEndsToTheSessionEnd) {
  writeStage(gmStageNo, 0, 1);
  gmGameStart();
  ASSERT_NE(gmNetGet(), nullptr);
  EXPECT_EQ(gmNetGet()->lost, 1);  // no session: lost from the start
  EXPECT_EQ(gmNetGet()->link.startWord[0], gmLoadStartWord());
  EXPECT_TRUE(hasTask("gmNetBefore"));
  EXPECT_TRUE(hasTask("gmNetAfter"));
  // The load goes on offline; the stage sees the session failed and ends
  // to the session's end (exit 2), deleting the lockstep.
  ASSERT_TRUE(runUntilSwitched());
  EXPECT_EQ(gsSeqState.lastExit, 2);
  EXPECT_EQ(gmNetGet(), nullptr);
  EXPECT_FALSE(hasTask("gmNetBefore"));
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
