// The gimmicks' stage set-up as a stage start runs it: the real stage flow
// (loader, resource sequence, the stage's set-up rows, the stage start) with
// the gimmicks' stage and game hooks the program installs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/gimmicks/casino/gmGmkSeesaw.h"
#include "game/gimmicks/wiring/gmGmkStageHooks.h"
#include "game/gimmicks/wiring/gmGmkZoneLights.h"
#include "game/gimmicks/scenery/gmGmkSnowfall.h"
#include "game/gimmicks/sky/gmGmkLightRing.h"
#include "game/gimmicks/zone/gmGmkSnowBall.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmStageHooks.h"
#include "tests/game/manager/flow/gmFlowTestFixture.h"

namespace gmtest {
namespace {

class GmkStageStartTest : public FlowTest {
 protected:
  void SetUp() override {
    FlowTest::SetUp();
    savedStage = gmStageHooks();
    GM_STAGE_HOOKS s = savedStage;
    gmGmkStageHooksFill(&s);
    gmStageHooksSet(s);
    GM_GAME_HOOKS g = flowGameHooks();
    gmGmkGameHooksFill(&g);
    gmGameHooksSet(g);
  }
  void TearDown() override {
    stageAbandon();
    gmStageHooksSet(savedStage);
    FlowTest::TearDown();
  }
  GM_STAGE_HOOKS savedStage{};
};

struct SetCase {
  int32_t stage;
  std::vector<int32_t> slots;  // model sets the stage starts with
};

// The snow balls' and the snowfall's sets come from the set-up rows of
// stages 4 and 6, the light rings' from stage 14's.
TEST_F(GmkStageStartTest, SnowAndLightRingStagesStartWithTheirSets) {
  const SetCase cases[] = {
      {4, {kGmGmkSnowBallModelSlot, kGmGmkSnowfallModelSlot}},
      {6, {kGmGmkSnowfallModelSlot}},
      {14, {kGmGmkLightRingModelSlot}},
  };
  for (const SetCase& c : cases) {
    SCOPED_TRACE("stage " + std::to_string(c.stage));
    gmStageNo = c.stage;
    writeStage(c.stage, 0, 1);
    gmGameStart();
    ASSERT_TRUE(runUntilStarted());
    for (int32_t slot : c.slots) {
      int32_t count = 0;
      EXPECT_NE(gmModelSetKept(slot, &count), nullptr) << "slot " << slot;
      EXPECT_GT(count, 0) << "slot " << slot;
    }
    stageAbandon();
  }
}

// The seesaws' set, which the set-up rows of stages 31 to 33 build, goes
// with the stage: its release row queues it like every other set (it was
// kept, and its models' buffers stayed, after the stage had gone).
TEST_F(GmkStageStartTest, TheSeesawSetIsReleasedWithItsStage) {
  for (int32_t stage : {31, 32}) {
    SCOPED_TRACE("stage " + std::to_string(stage));
    gmStageNo = stage;
    writeStage(stage, 0, 1);
    gmGameStart();
    ASSERT_TRUE(runUntilStarted());
    ASSERT_NE(gmModelSetKept(kGmGmkSeesawModelSlot), nullptr);
    stageAbandon();
    EXPECT_EQ(gmModelSetKept(kGmGmkSeesawModelSlot), nullptr);
  }
}

}  // namespace
}  // namespace gmtest
