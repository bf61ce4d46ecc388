#include "game/objects/gmEff.h"
#include "game/objects/gmStageRes.h"
#include "tests/game/objects/gmStageTestFixture.h"

namespace gmtest {
namespace {

class StageEndToEndTest : public StageDeviceTest, public ::testing::WithParamInterface<int32_t> {};

// A stage loads through the real loader and file requests, builds its models
// and effect banks on the headless device and releases everything again.
TEST_P(StageEndToEndTest, LoadsBuildsAndReleases) {
  const int32_t stage = GetParam();
  stageFixtureWrite(data.root, stageLoadPaths(stage, 0, 1));
  const uint16_t chars[2] = {0, 1};
  ASSERT_NE(gmLoadStart(stage, chars), nullptr);
  ASSERT_TRUE(until([] { return gmLoadIsFinished() == 1; }, 4000));
  gmLoadEnd();

  gmResRegisterLoaded();
  gmStageSubsysStart();
  gmStageBuildStart();
  ASSERT_TRUE(until([] { return (gmStageSubsysReady() & gmStageBuildPoll()) == 1; }));
  EXPECT_EQ(gmModelSetRows(), 0);
  EXPECT_EQ(gmEffCommonLoaded(), 1);
  EXPECT_EQ(gmEffZoneLoaded(), 1);
  EXPECT_EQ(gmEffZone, 1);
  int32_t count = 0;
  GM_MODEL* snow = gmModelSetKept(1798, &count);  // an enemy of both stages
  ASSERT_NE(snow, nullptr);
  EXPECT_EQ(count, 1);
  EXPECT_NE(snow->flags & kGmModelBuilt, 0u);
  ASSERT_NE(gmModelSetKept(1942), nullptr);  // a common gimmick set
  ASSERT_NE(gmEffSpawn(11, nullptr), nullptr);

  killObjects();
  gmStageBuildRelease();
  gmStageSubsysRelease();
  ASSERT_TRUE(until([] { return (gmStageSubsysReleasePoll() & gmStageBuildReleasePoll()) == 1; }));
  gmLoadFreeCommon();
  gmLoadFreeStage();
  EXPECT_EQ(gmModelSetRows(), 0);
  EXPECT_EQ(gmModelSetKeptCount(), 0);
  EXPECT_TRUE(gStageHookLog.charBuffers.empty());
  for (int32_t s = 0; s < kGmResSlotLoadedMax; ++s) {
    EXPECT_EQ(gmResSlot(s)->data, nullptr) << s;
    EXPECT_EQ(gmStageArchives().slot[s].data, nullptr) << s;
  }
  expectNothingLeft();
}

INSTANTIATE_TEST_SUITE_P(Stages, StageEndToEndTest, ::testing::Values(4, 6));

}  // namespace
}  // namespace gmtest
