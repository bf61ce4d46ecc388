/*
 * Runs the per-stage setup and release functions and checks what they leave behind: model set
 * rows, kept sets, the effect zone and the hook calls. Setup fills rows and kept sets; the
 * matching release empties the kept sets and queues release rows, which are polled over frames
 * until done. The last two tests check values looked up by stage number and need no device
 * fixture.
 */
#include "game/objects/gmEff.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmStageSetup.h"
#include "tests/game/objects/gmStageTestFixture.h"

namespace gmtest {
namespace {

class StageSetupTest : public StageDeviceTest {
 protected:
  void SetUp() override {
    StageDeviceTest::SetUp();
    GM_STAGE_HOOKS h = stageTestHooks();
    h.gmkLandBuild = [] { plCallLog("land build"); };
    h.gmkLandRelease = [] { plCallLog("land release"); };
    h.boss = [](GM_BOSS_FN fn) { plCallLog("boss " + std::to_string(int(fn))); };
    // All three arguments are logged, so "gmk1 7 0 1" reads as stage 7, number 0, release.
    h.routine[kGmPartGimmicks1] = [](int32_t s, int32_t n, int32_t r) {
      plCallLog("gmk1 " + std::to_string(s) + " " + std::to_string(n) + " " + std::to_string(r));
    };
    h.routine[kGmPartGimmicks2] = [](int32_t s, int32_t n, int32_t r) {
      plCallLog("gmk2 " + std::to_string(s) + " " + std::to_string(n) + " " + std::to_string(r));
    };
    gmStageHooksSet(h);
  }
  // Every gimmick and enemy slot holds a one-model archive.
  void fillSlots() {
    const std::vector<uint8_t> models = stageModelArchive({0});
    for (int32_t s = kGmResSlotEneFirst; s <= kGmResSlotGmkLast; ++s) place(s, models);
  }
};

TEST_F(StageSetupTest, StageZeroRows) {
  fillSlots();
  gmResStage = 0;
  plCallLogBegin();
  gmStageSetup(0);
  const auto log = plCallLogEnd();
  ASSERT_GE(gmModelSetRows(), 3);
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(gmModelSetRow(i)->lightMask, 12);
    EXPECT_EQ(gmModelSetRow(i)->drawFlags, 0x18u);
  }
  EXPECT_EQ(gmModelSetRow(3)->lightMask, 3);  // the sconce
  EXPECT_EQ(gmModelSetRow(4)->lightMask, 3);  // default light mask below 28
  EXPECT_EQ(log, (std::vector<std::string>{"land build", "gmk1 0 -1 0", "gmk2 0 0 0"}));
  EXPECT_EQ(gmEffZone, 0);
  // The water ripple's set is the players' surface ring's model too.
  ASSERT_NE(gmModelSetKept(2174), nullptr);
  EXPECT_EQ(gmEffWaterLineModel, gmModelSetKept(2174));
  // The release queues one release row per registered set and runs the
  // counterparts.
  const int32_t kept = gmModelSetKeptCount();
  EXPECT_EQ(kept, 11);
  // Clears the rows that setup left, so the count after the release covers release rows alone. The
  // kept sets survive this reset, as the release still queues a row for all 11.
  gmModelSetReset();
  plCallLogBegin();
  gmStageRelease(0);
  // The pointer refers to a kept set, so it has to be cleared when that set goes.
  EXPECT_EQ(gmEffWaterLineModel, nullptr);
  EXPECT_EQ(plCallLogEnd(), (std::vector<std::string>{"land release", "gmk1 0 -1 1", "gmk2 0 0 1"}));
  EXPECT_EQ(gmModelSetRows(), kept);
  EXPECT_EQ(gmModelSetKeptCount(), 0);
  for (int32_t i = 0; i < kept; ++i) EXPECT_EQ(gmModelSetRow(i)->state, kGmSetRelease);
  ASSERT_TRUE(until([] { return gmModelSetRelease() == 1; }));
}

TEST_F(StageSetupTest, SharedAndEmptyRows) {
  EXPECT_EQ(gmStageSetupTable[8], gmStageSetupTable[9]);
  EXPECT_EQ(gmStageSetupTable[8], gmStageSetupTable[10]);
  EXPECT_EQ(gmStageReleaseTable[9], gmStageReleaseTable[10]);
  EXPECT_EQ(gmStageSetupTable[18], gmStageSetupTable[24]);
  EXPECT_EQ(gmStageSetupTable[32], gmStageSetupTable[33]);
  EXPECT_NE(gmStageSetupTable[7], gmStageSetupTable[8]);
  EXPECT_EQ(gmStageSetupTable[25], &gmStageNop);
  EXPECT_EQ(gmStageReleaseTable[25], &gmStageNop);
  gmResStage = 25;
  // 7 is a marker: the zone of stage 25 is 0, so a setup that wrote the zone would change it.
  gmEffZone = 7;
  plCallLogBegin();
  gmStageSetup(25);
  EXPECT_TRUE(plCallLogEnd().empty());
  EXPECT_EQ(gmModelSetRows(), 0);
  EXPECT_EQ(gmEffZone, 7);  // not even the effect banks
}

TEST_F(StageSetupTest, BossRowsAndCounterparts) {
  gmResStage = 7;
  plCallLogBegin();
  gmStageSetup(7);
  gmStageRelease(7);
  // Load index 4 reaches the hook as 4 and release index 0 as 5, so both kinds share one number
  // range.
  gmBossRowLoad(4);
  gmBossRowRelease(0);
  EXPECT_EQ(plCallLogEnd(), (std::vector<std::string>{"boss 14", "gmk1 7 0 0", "boss 15", "gmk1 7 0 1", "boss 4",
                                                      "boss 5"}));
  gmModelSetReset();
}

TEST(StageLoopBounds, ModeFlagOnStages16And17) {
  GM_STAGE_HOOKS h{};
  h.bossLoopMode = [] { return 1; };
  gmStageHooksSet(h);
  const struct {
    int32_t stage;
    int32_t low, high;
  } cases[] = {{16, 11000, 12536}, {17, 11000, 12536}, {15, 2500, 3972}};
  // The hook returns 1 for all three cases, yet stage 15 keeps the 2500 to 3972 bounds: the flag
  // has no effect there.
  for (const auto& c : cases) {
    gmBossLoopInit(c.stage);
    EXPECT_EQ(gmBossLoopLow, c.low);
    EXPECT_EQ(gmBossLoopHigh, c.high);
  }
  // With no bossLoopMode hook, stage 16 falls back to the same bounds as stage 15.
  gmStageHooksSet({});
  gmBossLoopInit(16);
  EXPECT_EQ(gmBossLoopLow, 2500);
  EXPECT_EQ(gmBossLoopHigh, 3972);
}

TEST(StageTables, KindsAndZones) {
  EXPECT_EQ(gmStageKind(3), 1);
  EXPECT_EQ(gmStageKind(17), 1);
  EXPECT_EQ(gmStageKind(16), 0);
  EXPECT_EQ(gmStageKind(20), 2);
  // Stage 40 lies past the 36 zones listed below and still gets a defined answer, kind 0.
  EXPECT_EQ(gmStageKind(40), 0);
  // Up to stage 17 the zone is the stage divided by 4, rounded down (17 gives 4). After that the
  // rule fails: stage 25 gives 0 and stage 28 gives 6.
  const int32_t zones[kGmStageCount] = {0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4,
                                        5, 5, 5, 5, 5, 5, 5, 0, 3, 4, 6, 7, 8, 9, 9, 9, 8, 6};
  for (int32_t s = 0; s < kGmStageCount; ++s) EXPECT_EQ(gmStageZone(s), zones[s]) << s;
}

}  // namespace
}  // namespace gmtest
