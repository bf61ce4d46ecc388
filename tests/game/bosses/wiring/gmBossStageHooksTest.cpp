// The stand-ins of the folders above the object layer, filled into the stage
// hooks as the program does, answer the per-stage rows in order.
#include <gtest/gtest.h>

#include "framework/kyHeap_local.h"
#include "framework/kyMalloc.h"
#include "game/bosses/common/parts/gmBossPartList.h"
#include "game/bosses/wiring/gmBossStageHooks.h"
#include "game/enemies/gmEneStage.h"
#include "game/gimmicks/machinery/gmGmkLand.h"
#include "game/gimmicks/sky/gmGmkMetal.h"
#include "game/gimmicks/sky/gmGmkTornado.h"
#include "game/gimmicks/wiring/gmGmkStageHooks.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmStageSetup.h"
#include "game/player/draw/gmPlyBanks.h"
#include "game/player/wiring/gmPlyStageHooks.h"
#include "platform/plCallLog.h"
#include "tests/game/objects/gmStageTestFixture.h"
#include "tests/support/harness/uiFrameEnv.h"

namespace {

class BossStageHooksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(uitest::heapAndTasksStart(1u << 20, 16));
    GM_STAGE_HOOKS h{};
    gmPlyStageHooksFill(&h);
    gmEneStageHooksFill(&h);
    gmGmkStageHooksFill(&h);
    gmBossStageHooksFill(&h);
    gmStageHooksSet(h);
  }
  void TearDown() override {
    gmModelSetReset();
    gmStageHooksSet({});
    uitest::heapAndTasksStop();
  }
};

TEST_F(BossStageHooksTest, RowsReachTheirFolders) {
  gmResStage = 15;
  plCallLogBegin();
  gmStageSetup(15);
  // Stage 15's boss rows are the zone 4 boss's real load and release, and
  // its gimmick routine the tornado's real build: none logs.
  EXPECT_TRUE(gm::boss::CPartList::Get()->loaded);
  gmStageRelease(15);
  EXPECT_FALSE(gm::boss::CPartList::Get()->loaded);
  EXPECT_EQ(plCallLogEnd(), (std::vector<std::string>{}));
  gmResStage = 28;
  plCallLogBegin();
  gmStageSetup(28);
  // The moving platforms' set build is the real one: with no archives in
  // the stage's slots it registers nothing.
  EXPECT_EQ(plCallLogEnd(), (std::vector<std::string>{}));
  EXPECT_EQ(gmStageHooks().gmkLandBuild, gmGmkLandBuild);
  EXPECT_EQ(gmEffZone, 6);
}

TEST_F(BossStageHooksTest, CharacterTableKeepsEachRow) {
  for (int32_t row : {5, 6, 7, 8}) gmStageHooks().charStore(row, kyHeapAlloc(64, 0), 64);
  EXPECT_EQ(gmPlyRes[1][2].refs, 1);
  EXPECT_NE(gmPlyRes[1][0].data, gmPlyRes[1][2].data);
  gmStageHooks().charRelease();
  EXPECT_EQ(gmPlyRes[1][0].data, nullptr);
}

// Stage 12's rows with every gimmick and enemy slot holding a one-model
// archive and the folders' stage slots filled as the program fills them:
// the sky stage registers the metal unit and its rider, and its release
// takes them back.
class StageTwelveTest : public gmtest::StageDeviceTest {
 protected:
  void SetUp() override {
    StageDeviceTest::SetUp();
    GM_STAGE_HOOKS h = gmtest::stageTestHooks();
    gmPlyStageHooksFill(&h);
    gmEneStageHooksFill(&h);
    gmGmkStageHooksFill(&h);
    gmBossStageHooksFill(&h);
    gmStageHooksSet(h);
    const std::vector<uint8_t> models = stageModelArchive({0});
    // The tornado's slots stay empty: its set and collision shapes are kept
    // past the stage's release (the gimmicks' release rows name neither).
    for (int32_t s = kGmResSlotEneFirst; s <= kGmResSlotGmkLast; ++s) {
      if (s == kGmGmkTornadoModelSlot || s == kGmGmkTornadoModelSlot + 1 || s == kGmGmkTornadoCollisionSlot) continue;
      place(s, models);
    }
  }
};

TEST_F(StageTwelveTest, TheSkyStageRegistersTheMetalUnitAndItsRider) {
  gmResStage = 12;
  gmStageSetup(12);
  EXPECT_NE(gmModelSetKept(kGmGmkMetalModelSlot), nullptr);
  EXPECT_NE(gmModelSetKept(kGmGmkMetalFigureSlot), nullptr);
  ASSERT_TRUE(until([] { return gmModelSetBuild() == 1; }));
  gmStageRelease(12);
  EXPECT_EQ(gmModelSetKept(kGmGmkMetalModelSlot), nullptr);
  EXPECT_EQ(gmModelSetKept(kGmGmkMetalFigureSlot), nullptr);
  ASSERT_TRUE(until([] { return gmModelSetRelease() == 1; }));
}

}  // namespace
