// The co-op progress pair: follow-on stages, the queries before and after an
// exchange, the wire reader's checks.
#include <gtest/gtest.h>

#include "game/manager/base/gmGameGlobals.h"
#include "online/gmNetProgress.h"
#include "online/net/aoSyncWire.h"

namespace {

class NetProgress : public ::testing::Test {
 protected:
  void SetUp() override {
    gmNetProgressReset();
    gmNetProgressFlags = GM_NET_PROGRESS_FLAGS{};
  }
  void TearDown() override { SetUp(); }
};

TEST_F(NetProgress, ClearsOpenTheFollowingStagesInBothSlots) {
  gmNetProgressSetClear(3);
  for (int slot = 0; slot < 2; ++slot)
    for (int s : {4, 5, 6, 8, 9, 10}) EXPECT_TRUE(gmNetProgress[slot].openMask >> s & 1) << slot << " " << s;
  gmNetProgressSetClear(4);
  gmNetProgressSetClear(5);
  EXPECT_FALSE(gmNetProgress[0].openMask >> 7 & 1);
  gmNetProgressSetClear(6);
  EXPECT_TRUE(gmNetProgress[0].openMask >> 7 & 1);
  gmNetProgressSetClear(28);
  gmNetProgressSetClear(29);
  gmNetProgressSetClear(30);
  EXPECT_EQ(gmNetProgress[1].openMask >> 28, 0xFu);
  gmNetProgressSetClear(20);
  EXPECT_EQ(gmNetProgress[1].specialCleared, 0x04);
  gmNetProgressSetClear(40);  // ignored
}

TEST_F(NetProgress, OpenAndMissingBeforeAndAfterAnExchange) {
  gmNetProgress[0].openMask = 0b0111;
  gmNetProgress[1].openMask = 0b0101;
  EXPECT_EQ(gmNetProgressIsOpen(0, 1), 0);  // before: both slots
  EXPECT_EQ(gmNetProgressIsOpen(0, 2), 1);
  EXPECT_EQ(gmNetProgressMissing(1, 1), 0);  // nothing missing before
  gmNetProgressFlags.exchanged = 1;
  EXPECT_EQ(gmNetProgressIsOpen(0, 1), 1);
  EXPECT_EQ(gmNetProgressMissing(1, 1), 1);
  EXPECT_EQ(gmNetProgressMissing(0, 1), 0);
  gmNetProgressFlags.rule = 0;  // missing = not cleared
  EXPECT_EQ(gmNetProgressMissing(0, 1), 1);
  gmNetProgress[0].clearedMask = 0b10;
  EXPECT_EQ(gmNetProgressMissing(0, 1), 0);
  EXPECT_EQ(gmNetOpenBothMask(), 0b0101u);
  // With the rule byte, special stages are never missing while the stage
  // being started is an act.
  gmNetProgressFlags.rule = 1;
  const int16_t stage = gmStageNo;
  gmStageNo = 5;
  EXPECT_EQ(gmNetProgressMissing(1, 19), 0);
  gmStageNo = 7;  // a boss stage
  EXPECT_EQ(gmNetProgressMissing(1, 19), 1);
  gmStageNo = stage;
}

TEST_F(NetProgress, SpecialStagesAndEntries) {
  gmNetProgress[0].specialCleared = gmNetProgress[1].specialCleared = 0x7F;
  EXPECT_EQ(gmNetNextSpecialStage(), 18);
  gmNetProgress[1].specialCleared = 0x7D;
  EXPECT_EQ(gmNetNextSpecialStage(), 19);
  gmNetProgress[0].specialCleared = 0;
  gmNetProgress[1].entryStage[2] = 5;
  EXPECT_EQ(gmNetStageSelectable(5), 1);
  EXPECT_EQ(gmNetStageSelectable(6), 0);
  gmNetSetEntryStage(18, 9);
  EXPECT_EQ(gmNetProgress[0].entryStage[0], 9);
  gmNetSetEntryStage(19, 9);  // already an entry of slot 0
  EXPECT_EQ(gmNetProgress[0].entryStage[1], 36);
  gmNetSetEntryStage(20, 7);  // a boss stage holds no entry
  EXPECT_EQ(gmNetProgress[0].entryStage[2], 36);
}

TEST_F(NetProgress, TheWireReaderRefusesEntriesThatAreNoActs) {
  GM_NET_PROGRESS p = gmNetProgress[0];
  p.entryStage[3] = 14;
  p.specialCleared = 0x7F;
  p.flags = 0x0ABCDEFu;
  uint8_t w[24];
  gmNetProgressWrite(p, w);
  w[19] = 0xFF;
  aoSyncStore32(w + 20, 0xFFFFFFFFu);
  GM_NET_PROGRESS got{};
  ASSERT_TRUE(gmNetProgressRead(&got, w));
  EXPECT_EQ(got.entryStage[3], 14);
  EXPECT_EQ(got.specialCleared, 0x7F);
  EXPECT_EQ(got.flags, 0x0FFFFFFFu);
  for (uint8_t bad : {3, 7, 15, 16, 18, 35, 37, 255}) {
    w[12] = bad;
    EXPECT_FALSE(gmNetProgressRead(&got, w)) << int(bad);
  }
}

}  // namespace

#include "shell/gsSysRecord.h"

namespace {

TEST_F(NetProgress, SaveQueriesReadTheCoopSetWhileOnline) {
  GS_SAVE_DATA& r = gsSysRecord.save.player[0];
  const GS_SAVE_DATA kept = r;
  r = GS_SAVE_DATA{};
  // Stage 2: the offline set has one result, the co-op set two.
  r.stage[0][2].result[0] = {500, 1000u | 3u << 16, 0};
  r.stage[1][2].result[0] = {700, 2000u | 3u << 16, 0};
  r.stage[1][2].result[1] = {900, 1500u | 1u << 16, 0};  // a score, no time
  r.special[1][1] = {0, 40000u | 2u << 16, 0};            // a time above the limit
  EXPECT_EQ(gmNetSaveBestScore(2), 500u);
  EXPECT_EQ(gmNetSaveBestTime(2), 1000u);
  gmNetProgressFlags.online = 1;
  EXPECT_EQ(gmNetSaveBestScore(2), 900u);
  EXPECT_EQ(gmNetSaveBestTime(2), 2000u);
  EXPECT_EQ(gmNetSaveHasTime(2), 1);
  EXPECT_EQ(gmNetSaveStageCleared(2), 1);
  EXPECT_EQ(gmNetSaveStageCleared(3), 0);
  EXPECT_EQ(gmNetSaveBestTime(3), 36000u);  // none
  EXPECT_EQ(gmNetSaveBestScore(3), 0u);
  EXPECT_EQ(gmNetSaveBestTime(19), 36000u);
  EXPECT_EQ(gmNetSaveBestTime(26), 36000u);  // no record
  r = kept;
}

}  // namespace
