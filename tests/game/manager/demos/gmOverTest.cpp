// The game-over manager on a running stage: both modes' timings, the slots
// by stage kind, the offline skip, the online hand-over to the result
// screen, elements without data, the wait on the special-stage transition
// and the end request.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/kyTask.h"
#include "game/manager/screens/gmFix.h"
#include "game/manager/demos/gmOver.h"
#include "game/objects/gmDraw.h"
#include "game/manager/demos/gmClearDemo.h"
#include "game/manager/demos/gmDemoHolder.h"
#include "tests/game/manager/flow/gmFlowTestFixture.h"

namespace gmtest {
namespace {

class OverTest : public FlowTest {
 protected:
  void startStage() {
    writeStageFiles();
    gmGameStart();
    ASSERT_TRUE(runUntilStarted());
  }
  static int framesUntilStep(int32_t step, int limit = 700) {
    for (int i = 1; i <= limit; ++i) {
      flowFrame();
      if (gmOverStep() == step) return i;
    }
    return -1;
  }
};

TEST_F(OverTest, GameOverWaitsThirtyThenFourHundredEightyFramesAndEnds) {
  ASSERT_NO_FATAL_FAILURE(startStage());
  gmOverStart(0);
  ASSERT_NE(gmOverTask(), nullptr);
  for (int s = 0; s < kGmOverSlots; ++s) {
    ASSERT_NE(gmOverElement(s), nullptr) << s;  // stage 4: all twelve
    EXPECT_EQ(gmOverElement(s)->obj.dispFlags & kGmOverHidden, kGmOverHidden);
  }
  EXPECT_FLOAT_EQ(gmOverElement(4)->obj.pos.z, -16.0f);
  EXPECT_FLOAT_EQ(gmOverElement(5)->obj.pos.z, -16.0f);
  EXPECT_EQ(framesUntilStep(2), 30);
  for (int s : {0, 8, 6}) EXPECT_EQ(gmOverElement(s)->obj.dispFlags & kGmOverHidden, 0u) << s;
  EXPECT_EQ(gmOverElement(1)->obj.dispFlags & kGmOverHidden, kGmOverHidden);
  EXPECT_EQ(framesUntilStep(3), 480);
  EXPECT_EQ(gmOverElement(4)->obj.dispFlags & kGmOverHidden, 0u);
  // No overlay in the fixture: the element has nothing to play and counts as ended.
  EXPECT_EQ(framesUntilStep(0, 5), 2);
  EXPECT_EQ(gmMainStatus & kGmStEndRequest, kGmStEndRequest);
}

// With the task pool full the game over cannot run: the stage is asked to
// end at once instead of playing on for ever.
TEST_F(OverTest, WithNoRoomForItsTaskTheStageEndsAtOnce) {
  ASSERT_NO_FATAL_FAILURE(startStage());
  std::vector<KY_TCB*> taken;
  while (KY_TCB* t = kyTaskCreate(kyDefaultTaskManager, [](KY_TCB*) { return 0; }, nullptr, 1, 0, 0, "FILL"))
    taken.push_back(t);
  gmOverStart(0);
  EXPECT_EQ(gmOverTask(), nullptr);
  EXPECT_EQ(gmMainStatus & kGmStEndRequest, kGmStEndRequest);
  // The fillers go over one frame before the stage ends with room again.
  gmMainStatus &= ~kGmStEndRequest;
  for (KY_TCB* t : taken) kyTaskEnd(t);
  flowFrame();
  gmMainStatus |= kGmStEndRequest;
}

TEST_F(OverTest, AHeldButtonSkipsTheWaitOfflineOnly) {
  ASSERT_NO_FATAL_FAILURE(startStage());
  gmOverStart(0);
  ASSERT_EQ(framesUntilStep(2), 30);
  kyPads[gsMainPadIndex].held = 0x1000;
  EXPECT_EQ(framesUntilStep(3), 1);
  kyPads[gsMainPadIndex].held = 0;
}

TEST_F(OverTest, TimeOverAndTheCampaignSlots) {
  ASSERT_NO_FATAL_FAILURE(startStage());
  gmOverStart(1);
  EXPECT_EQ(framesUntilStep(2), 30);
  for (int s : {2, 10, 6}) EXPECT_EQ(gmOverElement(s)->obj.dispFlags & kGmOverHidden, 0u) << s;
  EXPECT_EQ(framesUntilStep(3), 130);
  EXPECT_EQ(gmOverElement(5)->obj.dispFlags & kGmOverHidden, 0u);
  gmOverEnd();
  flowFrame();
  EXPECT_EQ(gmOverTask(), nullptr);
  // From stage 28: no slot beyond 5, the texts of slots 2 and 3, then 5.
  gmStageNo = 28;
  gmOverStart(1);
  for (int s = 6; s < kGmOverSlots; ++s) EXPECT_EQ(gmOverElement(s), nullptr) << s;
  EXPECT_EQ(framesUntilStep(3), 30);
  for (int s : {2, 3, 5}) EXPECT_EQ(gmOverElement(s)->obj.dispFlags & kGmOverHidden, 0u) << s;
  gmOverEnd();
  flowFrame();
  gmStageNo = 4;
}

TEST_F(OverTest, OnlineCoopHandsOverToTheResultScreen) {
  ASSERT_NO_FATAL_FAILURE(startStage());
  gmOnlinePlay = 1;
  gmGameFlags |= kGmGfOnline;
  kyPads[gsMainPadIndex].held = 0x1000;  // no skip online
  gmOverStart(0);
  plCallLogBegin();
  EXPECT_EQ(framesUntilStep(4), 30 + 480);
  const std::vector<std::string> log = plCallLogEnd();
  (void)log;
  // The result screen in mode 1.
  gm::CDemoScreen* held = gmClearDemoHolderGet()->Held();
  ASSERT_EQ(held, gmClearDemoNormalGet());
  EXPECT_EQ(held->Flags() & gm::clear_demo::CClearDemo::kMode1, gm::clear_demo::CClearDemo::kMode1);
  kyPads[gsMainPadIndex].held = 0;
  flowFrame();
  EXPECT_EQ(gmMainStatus & kGmStEndRequest, 0u);
  gmMainStatus |= kGmStResultDone;
  flowFrame();
  EXPECT_EQ(gmMainStatus & kGmStEndRequest, kGmStEndRequest);
  gmOnlinePlay = 0;
  gmGameFlags &= ~kGmGfOnline;
}

}  // namespace
}  // namespace gmtest
