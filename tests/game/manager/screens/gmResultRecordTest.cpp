// The act-clear result's numbers and stores: the bonus table reader, time and
// ring bonuses, the counting step, the result time, and every store into the
// save records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/kyPad.h"
#include "game/manager/base/gmGameHooks.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/screens/gmResultRecord.h"
#include "game/manager/base/gmGameGlobals.h"
#include "shell/gsSysRecord.h"
#include "shell/gsUser.h"
#include "shell/gsUserSetup.h"
#include "tests/support/writers/stages/resultArchiveWriter.h"

namespace {

// Holds what the hooks answer and a log of what they were told. The log keeps call order, so one
// vector comparison checks both which reports were sent and their sequence.
struct Net {
  int goal = 0;
  int missing = 0;
  std::vector<std::string> log;
};
Net gNet;

GM_BONUS_TABLE table(std::vector<ResultBonusRow> rows = ResultArchiveDesc::resultDefaultBonus()) {
  GM_BONUS_TABLE t{};
  const std::vector<uint8_t> bytes = resultBonusEntry(rows);
  // EXPECT rather than ASSERT, because a fatal assertion cannot stand in a function that returns a
  // value. After a failure the caller goes on with whatever the reader left in the zeroed table.
  EXPECT_TRUE(gmBonusTableRead(bytes.data(), bytes.size(), &t));
  return t;
}

class ResultRecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gsUserResetAll();
    gsMainPadIndex = 0;
    gsSubPadIndex = -1;
    gmStageNo = 4;
    gmActNo = -1;
    gmOnlinePlay = 0;
    gmGameFlags = 0;
    gmMainState = GM_MAIN_STATE{};
    gNet = Net{};
    GM_GAME_HOOKS h{};
    h.specialGoalReached = [] { return gNet.goal; };
    h.netProgressMissing = [](int32_t) { return gNet.missing; };
    h.trophyEvent = [](int32_t e) { gNet.log.push_back("trophy " + std::to_string(e)); };
    h.netFlagSetBoth = [](int32_t n) { gNet.log.push_back("flag " + std::to_string(n)); };
    h.netProgressSetClear = [](int32_t s) { gNet.log.push_back("clear " + std::to_string(s)); };
    gmGameHooksSet(h);
  }
  void TearDown() override {
    gmGameHooksSet({});
    // SetUp does not touch gmMainStatus, so bits left by a test have to go here or they could
    // steer the stores of the next one.
    gmMainStatus = 0;
    gmStageNo = 4;
    gmActNo = -1;
    gmOnlinePlay = 0;
    gmGameFlags = 0;
    gsSubPadIndex = -1;
  }
  static GS_SAVE_DATA& main() { return gsSysRecord.save.player[0]; }
  static GS_SAVE_DATA& sub() { return gsSysRecord.save.player[1]; }
};

TEST(ResultBonusTable, TheRowsMustLieInsideTheEntry) {
  GM_BONUS_TABLE t{};
  const std::vector<ResultBonusRow> rows(32, ResultBonusRow{2, 3, 4});
  struct Case {
    std::vector<uint8_t> bytes;
    bool ok;
  };
  std::vector<uint8_t> whole = resultBonusEntry(rows);
  std::vector<uint8_t> oneShort(whole.begin(), whole.end() - 1);
  // 32 rows of 12 bytes take 384. An offset of size - 383 leaves one byte too few, and 0xFFFFFFF0
  // + 384 wraps to 368 in 32 bits, which a plain sum compared with the size would let through.
  const Case cases[] = {
      {whole, true},
      {oneShort, false},                                           // the last row is cut
      {resultBonusEntry(rows, 0xFFFFFFF0u), false},                // an offset that wraps
      {resultBonusEntry(rows, uint32_t(whole.size() - 383)), false},  // rows running past the end
      {std::vector<uint8_t>(43, 0), false},                        // no offset word
  };
  for (const Case& c : cases) {
    // Cleared first, so that a base of 0 shows that a refused entry writes nothing into the first
    // row.
    t.rows[0] = GM_BONUS_ROW{};
    EXPECT_EQ(gmBonusTableRead(c.bytes.data(), c.bytes.size(), &t), c.ok) << c.bytes.size();
    EXPECT_EQ(t.rows[0].base, c.ok ? 4 : 0);
  }
}

TEST(ResultBonusTable, TimeAndRingBonuses) {
  const GM_BONUS_TABLE t = table();
  std::vector<ResultBonusRow> big = ResultArchiveDesc::resultDefaultBonus();
  // Row 4 gives 100 * 30000 = 3000000, above the cap of 1000000. Row 5 gives 100 - 6000 for one
  // minute, below 0. Row 25 serves stage 18 in the ring bonus: 50 * 1000 + 5 = 50005.
  big[4] = {100, 30000, 0};
  big[5] = {1, 100, 0};
  big[25] = {1000, 0, 5};
  const GM_BONUS_TABLE b = table(big);
  struct Case {
    int32_t time;
    const GM_BONUS_TABLE* table;
    int32_t stage;
    int32_t want;
  };
  const Case times[] = {
      {-1, &t, 4, 0},        {0, nullptr, 4, 0},   {0, &t, 25, 0},       {0, &t, 4, 30000},
      {3600, &t, 4, 24000},  // one minute: 6000 hundredths
      {59, &t, 4, 29901},    // 59 frames: 99 hundredths
      {0, &b, 4, 1000000},   // capped
      {3600, &b, 5, 0},      // below 0
      {0, &t, 24, 30000},
  };
  for (const Case& c : times) EXPECT_EQ(gmResultTimeBonus(c.time, c.table, c.stage), c.want) << c.time << " " << c.stage;
  const Case rings[] = {
      {50, &t, 4, 5000}, {1000, &t, 4, 99900}, {50, nullptr, 4, 0}, {50, &t, 18, 500}, {50, &b, 18, 50005}, {5000, &b, 18, 999005}, {999, &b, 18, 999005},
  };
  // The time field carries a ring count in this table. Rings are capped at 999 before the
  // multiplication, so 1000 rings at 100 give 99900, and 5000 rings give the same 999005 as 999.
  for (const Case& c : rings) EXPECT_EQ(gmResultRingBonus(c.time, c.table, c.stage), c.want) << c.time << " " << c.stage;
  EXPECT_EQ(gmResultRingBonus(2000, &b, 19), 9990);  // row 26: 999 rings x 10
}

TEST(ResultBonusTable, TheCountingStep) {
  const uint32_t cases[][3] = {{50000, 20000, 300}, {10000, 0, 100}, {0, 0, 100}, {18179, 0, 100},
                               {0, 36000, 200}, {36180, 0, 300}, {1000000, 999, 5600}};
  // The rows fit the larger value divided by 180, rounded up to a full hundred and at least 100:
  // 50000 / 180 = 277 becomes 300, 18179 / 180 = 100 stays 100, and 36180 / 180 = 201 becomes 300.
  // Adding both values would give 400 in the first row.
  for (const auto& c : cases) EXPECT_EQ(gmResultCountStep(c[0], c[1]), c[2]) << c[0] << " " << c[1];
}

TEST_F(ResultRecordTest, TheResultTime) {
  struct Case {
    int stage;
    int32_t actTime, timer, want;
  };
  const Case cases[] = {{4, 35999, 0, 35999}, {4, 36000, 0, -1}, {18, 100, 500, 500}, {18, 100, 40000, 35999},
                        {18, 36000, 5, -1}};
  // Stage 4 returns the act time, stage 18 the timer held to 35999. An act time of 36000 gives -1
  // in both, even where the timer is 5.
  for (const Case& c : cases) {
    gmStageNo = int16_t(c.stage);
    gmActResultTime = c.actTime;
    gmMainState.actTimer = c.timer;
    EXPECT_EQ(gmResultTime(), c.want) << c.stage << " " << c.actTime;
  }
}

TEST_F(ResultRecordTest, AScoreGoesIntoTheHalfAndSetOfTheRun) {
  gmResultStoreScore(1000, 20, 3);
  GS_SAVE_STAGE& e = main().stage[0][4];
  // The three parts are stored as one sum, 1000 + 20 + 3. e refers to the live record, so later
  // stores show through it.
  EXPECT_EQ(e.result[0].score, 1023u);
  EXPECT_TRUE(e.result[0].time & kGsScoreValid);
  EXPECT_EQ(e.flags & (kGsEntryBestScore | kGsEntryMark), 0u);
  EXPECT_EQ(gmGameFlags & kGmGfFirstClear, kGmGfFirstClear);
  EXPECT_EQ(gNet.log, (std::vector<std::string>{"clear 4", "trophy 0"}));

  gmGameFlags = 0;
  gmMainStatus = (1u << 19) | 0x2000000;  // the other half, and the entry mark
  gmResultStoreScore(2000, 0, 0);
  EXPECT_EQ(e.result[1].score, 2000u);
  EXPECT_EQ(e.flags & (kGsEntryBestScore | kGsEntryMark), kGsEntryBestScore | kGsEntryMark);
  EXPECT_EQ(gmGameFlags & kGmGfFirstClear, 0u);  // set 0 holds a result now

  // An equal score leaves the half as it was.
  e.result[1].flags |= kGsResultNewScore;
  gmResultStoreScore(2000, 0, 0);
  EXPECT_EQ(e.result[1].flags & kGsResultNewScore, kGsResultNewScore);

  // Online play writes set 1, for the sub player too.
  gmOnlinePlay = 1;
  gsSubPadIndex = 1;
  gmMainStatus = 0;
  gmResultStoreScore(7, 0, 0);
  EXPECT_EQ(main().stage[1][4].result[0].score, 7u);
  EXPECT_EQ(sub().stage[1][4].result[0].score, 7u);
  EXPECT_EQ(main().stage[0][4].result[0].score, 1023u);
}

TEST_F(ResultRecordTest, ATimeIsStoredOnlyWhenSmaller) {
  gmResultStoreTime(3000);
  GS_SAVE_RESULT& r = main().stage[0][4].result[0];
  // The time word also holds valid bits, so it has to be masked before comparing.
  EXPECT_EQ(r.time & kGsTimeMask, 3000u);
  EXPECT_FALSE(gmResultIsNewTime(3000));
  EXPECT_TRUE(gmResultIsNewTime(2999));
  gmResultStoreTime(3000);
  gmResultStoreTime(4000);
  EXPECT_EQ(r.time & kGsTimeMask, 3000u);
  gmResultStoreTime(2000);
  EXPECT_EQ(r.time & kGsTimeMask, 2000u);
  EXPECT_EQ(main().stage[0][4].flags & kGsEntryBestTime, 0u);
}

TEST_F(ResultRecordTest, AWonSpecialStageMarksItsGoalAndEntryAct) {
  gmStageNo = 19;
  gmActNo = 5;
  gNet.goal = 1;
  gmResultStoreScore(100, 50, 0);
  const GS_SAVE_RESULT& s = main().special[0][1];
  EXPECT_EQ(s.score, 150u);
  EXPECT_EQ(s.flags & kGsSpecialCleared, kGsSpecialCleared);
  EXPECT_EQ((s.flags & kGsSpecialActMask) >> kGsSpecialActShift, uint32_t(gsUserActValue(5)));
  EXPECT_TRUE(gsUserTestFlag(&main(), 18));
  EXPECT_EQ(gNet.log, (std::vector<std::string>{"clear 19", "flag 18", "trophy 1"}));
  // Once marked in either set, the goal is not marked again.
  main().special[0][1].flags &= ~kGsSpecialActMask;
  gmResultStoreScore(0, 0, 0);
  EXPECT_EQ(main().special[0][1].flags & kGsSpecialActMask, 0u);

  // Won: a time is new while none or a larger one is held.
  EXPECT_TRUE(gmResultIsNewTime(40000));
  gmResultStoreTime(40000);  // stored as 36000
  EXPECT_EQ(main().special[0][1].time & kGsTimeMask, 36000u);
  EXPECT_FALSE(gmResultIsNewTime(36000));
  EXPECT_TRUE(gmResultIsNewTime(35999));

  // Lost: no goal, no clear, no time stored, no new time.
  gNet.goal = 0;
  // The bit left by the won run is taken away, so that a time stored for the lost run would show.
  main().special[0][1].time &= ~kGsTimeValid;
  gNet = Net{};
  gmResultStoreTime(100);
  EXPECT_FALSE(main().special[0][1].time & kGsTimeValid);
  EXPECT_FALSE(gmResultIsNewTime(1));
  // The trophy event is still sent for a lost run.
  EXPECT_EQ(gNet.log, (std::vector<std::string>{"trophy 1"}));
}

TEST_F(ResultRecordTest, StageTwelveSetsItsFlagByTheOnlineFlag) {
  gmStageNo = 12;
  gmResultStoreScore(1, 0, 0);
  EXPECT_TRUE(gsUserTestFlag(&main(), 19));
  EXPECT_FALSE(gsUserTestFlag(&main(), 20));
  gmOnlinePlay = 1;
  gsSubPadIndex = 1;
  gmResultStoreScore(1, 0, 0);
  EXPECT_TRUE(gsUserTestFlag(&main(), 20));
  EXPECT_TRUE(gsUserTestFlag(&sub(), 20));
  // Online co-op sets none of them.
  gsUserResetAll();
  // gmOnlinePlay is still 1 here, so the 0x800 bit makes the difference.
  gmGameFlags = 0x800;
  gmResultStoreScore(1, 0, 0);
  EXPECT_FALSE(gsUserTestFlag(&main(), 20));
}

TEST_F(ResultRecordTest, AStageMissingForPlayerZeroLeavesTheRecords) {
  gNet.missing = 1;
  gmMainStatus = 0x40000000;
  const GS_SAVE_DATA before = main();
  gmResultStoreScore(100, 0, 0);
  gmResultStoreTime(100);
  EXPECT_EQ(std::memcmp(&before, &main(), sizeof before), 0);
  // One report per store call: the trophy event goes out even though the records stay as they
  // were.
  EXPECT_EQ(std::count(gNet.log.begin(), gNet.log.end(), "trophy 0"), 2);
}

TEST_F(ResultRecordTest, AStageWithoutASlotWritesNothing) {
  gmStageNo = 33;
  const GS_SAVE_DATA before = main();
  gmResultStoreScore(100, 0, 0);
  gmResultStoreTime(100);
  EXPECT_EQ(std::memcmp(&before.stage, &main().stage, sizeof before.stage), 0);
  EXPECT_FALSE(gmResultIsNewTime(1));
}

}  // namespace
