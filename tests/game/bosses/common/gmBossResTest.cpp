// Boss resources: the stage rows' binds and registration, their release, and
// the attach functions.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/kyArchive.h"
#include "game/bosses/common/gmBossRes.h"
#include "game/bosses/wiring/gmBossStageHooks.h"
#include "game/objects/gmModel.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmStageLoad.h"
#include "tests/game/objects/gmStageTestFixture.h"
#include "tests/support/writers/stages/bossArchiveWriter.h"

namespace gmtest {
namespace {

// A boss archive: entry 0 two models, entry 1 their (empty) textures, then
// entries 2 to 10 each a motion file.
std::vector<uint8_t> bossResArchive() {
  std::vector<std::vector<uint8_t>> entries;
  for (int i = 2; i <= 10; ++i) entries.push_back(bossMotionFile(float(i)));
  return bossArchive(stageModelArchive({0, 0}), entries);
}

class BossResTest : public StageDeviceTest {
 protected:
  void SetUp() override {
    StageDeviceTest::SetUp();
    bytes = std::make_unique<RegionBytes>(bossResArchive());
    archive = bytes->as<KY_ARCHIVE>();
    gmStageArchives().boss = {bytes->data(), bytes->size()};
  }
  void TearDown() override {
    built();
    gmBossReleaseResources();
    drain();
    gmStageArchives().boss = {};
    StageDeviceTest::TearDown();
  }
  // The registry's build rows are built (a set is released only once built,
  // as a stage is left only after its load).
  void built() { ASSERT_TRUE(until([] { return gmModelSetBuild() == 1; })); }
  // Releases whatever the registry holds.
  void drain() { ASSERT_TRUE(until([] { return gmModelSetRelease() == 1; })); }
  void* entry(int32_t i) const { return kyArchiveEntry(archive, uint32_t(i), nullptr); }

  std::unique_ptr<RegionBytes> bytes;
  KY_ARCHIVE* archive = nullptr;
};

TEST_F(BossResTest, EachStageRowBindsItsSlotsAndRegistersItsModels) {
  for (const GM_BOSS_STAGE_RES& row : gmBossStageRes) {
    SCOPED_TRACE(row.stage);
    ASSERT_EQ(gmBossStageResOf(row.stage), &row);
    gmBossLoadStageResources(row.stage);
    ASSERT_EQ(gmModelSetRows(), 1);
    const GM_MODEL_SET* set = gmModelSetRow(0);
    EXPECT_EQ(set->lightMask, row.buildMode);
    EXPECT_EQ(set->modelFlags, uint32_t(row.a));
    EXPECT_EQ(set->drawFlags, uint32_t(row.b));
    EXPECT_EQ(set->count, 2);
    int32_t count = 0;
    EXPECT_EQ(gmBossModelSet(&count), set->models);
    EXPECT_EQ(count, 2);
    for (const auto& [rows, n] : {std::pair{row.motions, row.motionCount}, std::pair{row.textures, row.textureCount}}) {
      for (int32_t i = 0; i < n; ++i) {
        const GM_RES_SLOT* slot = gmResSlot(rows[i].slot);
        EXPECT_EQ(slot->data, entry(rows[i].entry)) << rows[i].slot;
        EXPECT_EQ(slot->refs, kGmResInArchive | 1) << rows[i].slot;
      }
    }
    GM_MODEL* models = set->models;
    built();
    gmBossReleaseResources();
    // One release row for the whole set; every slot dropped.
    ASSERT_EQ(gmModelSetRows(), 1);
    EXPECT_EQ(gmModelSetRow(0)->state, kGmSetRelease);
    EXPECT_EQ(gmModelSetRow(0)->models, models);
    EXPECT_EQ(gmModelSetRow(0)->count, 2);
    for (int32_t i = 0; i < row.motionCount; ++i) EXPECT_EQ(gmResSlot(row.motions[i].slot)->data, nullptr);
    for (int32_t i = 0; i < row.textureCount; ++i) EXPECT_EQ(gmResSlot(row.textures[i].slot)->data, nullptr);
    EXPECT_EQ(gmBossModelSet(), nullptr);
    drain();
  }
  // Stage 15's texture row binds entry 0 into slot 0, as written.
  EXPECT_EQ(gmBossStageResOf(15)->textures[0].slot, 0);
  EXPECT_EQ(gmBossStageResOf(15)->textures[0].entry, 0);
  EXPECT_EQ(gmBossStageResOf(4), nullptr);
}

TEST_F(BossResTest, SecondLoadAndReleaseWithoutLoadDoNothing) {
  gmBossReleaseResources();
  EXPECT_EQ(gmModelSetRows(), 0);
  gmBossLoadStageResources(11);
  gmBossLoadStageResources(3);
  EXPECT_EQ(gmModelSetRows(), 1);
  EXPECT_EQ(gmResSlot(1907)->data, nullptr);  // stage 3's rows were not bound
  EXPECT_EQ(gmModelSetRow(0)->lightMask, 3);
  built();
  gmBossReleaseResources();
  gmBossReleaseResources();
  EXPECT_EQ(gmModelSetRows(), 1);
}

TEST_F(BossResTest, ASlotUsedElsewhereKeepsOneReference) {
  GM_RES_SLOT* slot = gmResSlot(1913);
  ASSERT_TRUE(gmKybPrepare(archive, bytes->size()));
  ASSERT_NE(gmResArchiveEntry(slot, archive, 2), nullptr);  // another user
  gmBossLoadStageResources(11);
  EXPECT_EQ(slot->refs, kGmResInArchive | 2);
  built();
  gmBossReleaseResources();
  EXPECT_EQ(slot->refs, kGmResInArchive | 1);
  EXPECT_EQ(slot->data, entry(2));
  gmResRelease(slot);
}

TEST_F(BossResTest, WithoutABossArchiveNothingIsHeld) {
  gmStageArchives().boss = {};
  gmBossLoadStageResources(11);
  EXPECT_EQ(gmModelSetRows(), 0);
  EXPECT_EQ(gmResSlot(1913)->data, nullptr);
  GM_MODEL model{};
  GM_OBJ_WORK obj{};
  obj.model = &model;
  EXPECT_EQ(gmBossAttachMotion(0, &obj), 0);
  EXPECT_EQ(gmBossAttachMatMotion(0, &obj), 0);
  EXPECT_EQ(gmBossAttachSecondMotion(&model), 0);
}

TEST_F(BossResTest, AttachBindsListedRowsToTheModel) {
  GM_MODEL model{};
  GM_OBJ_WORK obj{};
  obj.model = &model;
  gmBossLoadStageResources(11);
  EXPECT_EQ(gmBossAttachMotion(5, &obj), 0);  // five motion rows
  EXPECT_EQ(gmBossAttachMotion(-1, &obj), 0);
  EXPECT_EQ(gmBossAttachMatMotion(4, &obj), 0);  // four texture rows
  EXPECT_EQ(model.flags, 0u);
  // The model still builds: the binds are queued with their slots.
  EXPECT_EQ(gmBossAttachMotion(4, &obj), 1);
  EXPECT_EQ(model.motionQueue[0].slot, gmResSlot(1921));
  EXPECT_EQ(model.motionQueue[0].secondPose, 1);
  EXPECT_EQ(gmBossAttachSecondMotion(&model), 1);
  EXPECT_EQ(model.motionQueue[0].slot, gmResSlot(1914));
  EXPECT_EQ(model.motionQueue[0].secondPose, 0);
  EXPECT_EQ(gmBossAttachMatMotion(3, &obj), 1);
  EXPECT_EQ(model.texAnimQueue[0].slot, gmResSlot(1920));
  built();
  gmBossReleaseResources();
  drain();
  EXPECT_EQ(gmBossAttachMotion(0, &obj), 0);
  // The second motion needs two rows.
  const GM_BOSS_RES_ROW one[] = {{1913, 2}};
  gmBossLoadResources(one, 1, nullptr, 0, 0, 0, 12);
  EXPECT_EQ(gmBossAttachSecondMotion(&model), 0);
  EXPECT_EQ(gmBossAttachMotion(0, &obj), 1);
  EXPECT_EQ(gmBossAttachMatMotion(0, &obj), 0);  // no texture list
}

TEST_F(BossResTest, TheStageHookLoadsAndReleasesByTheLoadedStage) {
  GM_STAGE_HOOKS hooks{};
  gmBossStageHooksFill(&hooks);
  ASSERT_NE(hooks.boss, nullptr);
  gmResStage = 17;
  hooks.boss(kGmBossLoadResources);
  EXPECT_EQ(gmResSlot(1937)->data, entry(2));
  hooks.boss(kGmBossFinalRelease);  // a row with nothing loaded, not a resource call: nothing
  EXPECT_EQ(gmModelSetRows(), 1);
  built();
  hooks.boss(kGmBossReleaseResources);
  EXPECT_EQ(gmResSlot(1937)->data, nullptr);
}

}  // namespace
}  // namespace gmtest
