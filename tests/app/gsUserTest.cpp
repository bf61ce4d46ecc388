// Save records: reset values, flags and counter, best scores and times,
// stage tables, marks and act bits, open and cleared stages, progress, the
// special stages' entry acts, the options, and the stage start.
#include <gtest/gtest.h>

#include <cstring>

#include "framework/gsSnd.h"
#include "framework/kyPad.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/manager/flow/gmHooksFill.h"
#include "online/aoSysHooks.h"
#include "online/gmNetLockstep.h"
#include "online/gmNetProgress.h"
#include "shell/gsStageStart.h"
#include "shell/gsSysHooks.h"
#include "shell/gsSysRecord.h"
#include "shell/gsUser.h"
#include "shell/gsUserSetup.h"

namespace {

constexpr int kMain = 0;  // the main player's pad
constexpr int kSub = 1;   // the sub player's pad

// Each test starts from a zeroed save that has been reset, with the main player on pad 0, the sub
// player on pad 1 and the hook table installed. The functions under test work on globals, so a
// test that sets another global must see it put back in TearDown or do so itself.
class SaveRecords : public ::testing::Test {
 protected:
  void SetUp() override {
    // A reset keeps some of the bits it finds, so the save is zeroed first. Otherwise bits left by
    // an earlier test would survive and break the comparisons of whole words.
    std::memset(&gsSysRecord.save, 0, sizeof gsSysRecord.save);
    gsMainPadIndex = kMain;
    gsSubPadIndex = kSub;
    gsUserResetAll();
    gsStageMarks[0] = gsStageMarks[1] = 0;
    // Both fill functions write into the same zeroed table, which is installed once both have run.
    GS_SYS_HOOKS hooks{};
    gmSysHooksFill(&hooks);
    aoSysHooksFill(&hooks);
    gsSysSetHooks(hooks);
  }
  void TearDown() override {
    // An empty table takes the place of the test's hooks, so that they do not stay installed for
    // later tests.
    gsSysSetHooks(GS_SYS_HOOKS{});
    gsMainPadIndex = gsSubPadIndex = -1;
    gsStageMarks[0] = gsStageMarks[1] = 0;
    // The options test leaves the mute on and the last test leaves shared progress on and the net
    // progress filled, so all three are cleared here.
    gsSndMute = 0;
    gsSharedProgress = 0;
    gmNetProgressReset();
  }
  GS_SAVE_DATA& main() { return gsSysRecord.save.player[0]; }
  GS_SAVE_DATA& sub() { return gsSysRecord.save.player[1]; }
};

// Replaces only the story bits, so unlock bits and the other levels stay as they were. The level
// is not masked: it must fit in kGsStoryMask or it spills into the neighbouring fields.
void setStoryLevel(GS_SAVE_DATA& r, uint32_t level) {
  r.progress = (r.progress & ~kGsStoryMask) | level;
}

TEST_F(SaveRecords, ResetSetsItsValuesAndKeepsTheKeptBits) {
  GS_SAVE_DATA r;
  // With every bit set beforehand, a bit the reset keeps reads 1 and one it clears reads 0. The
  // settings show both: the upper 24 bits stay, and the low byte becomes 0xAA, two nibbles of 10.
  std::memset(&r, 0xFF, sizeof r);
  gsUserReset(&r);
  EXPECT_EQ(r.state, 0xFFFC0002u);  // bits 18-31 kept, bit 1 set, counter 0
  EXPECT_EQ(r.spare, 0xFFFF8000u);
  EXPECT_EQ(r.eventFlags, 0u);
  EXPECT_EQ(r.progress, 0u);
  EXPECT_EQ(r.settings, 0xFFFFFFAAu);  // both levels 10
  for (const auto& set : r.stage) {
    for (const GS_SAVE_STAGE& e : set) {
      // Bits 1 to 5 are cleared; bit 0 and bits 6 to 31 still read 1.
      EXPECT_EQ(e.flags, 0xFFFFFFC1u);
      for (const GS_SAVE_RESULT& res : e.result) {
        EXPECT_EQ(res.score, kGsScoreMax);
        EXPECT_EQ(res.time, 0xFFFC0000u | kGsTimeMax);  // no valid score or time
        EXPECT_EQ(res.flags, 0xFFFFFFFCu);
      }
    }
  }
  for (const auto& set : r.special) {
    // The low nine bits are cleared, which takes in the act number stored from bit 2 up.
    for (const GS_SAVE_RESULT& res : set) EXPECT_EQ(res.flags, 0xFFFFFE00u);
  }
}

TEST_F(SaveRecords, AResetRecordOpensOnlyStageZeroAndHasFullVolumes) {
  // The range runs past both ends of the stage numbers, so out-of-range stages must read as closed
  // and not cleared. These two calls take the stage first and the pad second, while
  // gsUserIsStageCleared and gsUserIsStageMarked take the pad first; all are plain integers, so a
  // swap would compile.
  for (int stage = -1; stage <= 40; ++stage) {
    EXPECT_EQ(gsUserIsStageOpen(stage, kMain), stage == 0) << stage;
    EXPECT_EQ(gsUserIsStageClearedAny(stage, kMain), 0) << stage;
  }
  gsUserLoadOptions();
  EXPECT_FLOAT_EQ(gsSndMusicVolume, 1.0f);
  EXPECT_FLOAT_EQ(gsSndEffectsVolume, 1.0f);
}

TEST_F(SaveRecords, EventFlagsAndCounter) {
  GS_SAVE_DATA& r = main();
  gsUserSetFlag(&r, 27);
  EXPECT_EQ(r.eventFlags, 1u << 27);
  for (int n : {0, 28, -1, 40}) {  // any other number sets flag 0
    r.eventFlags = 0;
    gsUserSetFlag(&r, n);
    EXPECT_EQ(r.eventFlags, 1u) << n;
  }
  // With all bits set, a 0 for flags 28 and -1 can only come from the range check. Setting and
  // testing differ here: an out-of-range number sets flag 0 but tests as clear.
  r.eventFlags = 0xFFFFFFFF;
  EXPECT_EQ(gsUserTestFlag(&r, 0), 1);
  EXPECT_EQ(gsUserTestFlag(&r, 27), 1);
  EXPECT_EQ(gsUserTestFlag(&r, 28), 0);
  EXPECT_EQ(gsUserTestFlag(&r, -1), 0);

  // The counter stops at 50, so 51 is stored as 50, and the main player's counter is not touched.
  gsUserSetCounter(kSub, 51);
  EXPECT_EQ(gsUserCounter(kSub), 50);
  EXPECT_EQ(gsUserCounter(kMain), 0);
  gsUserSetCounter(kMain, 7);
  // The counter sits in the state word from bit 11 up; comparing the whole word also shows that
  // writing it leaves the reset bit alone.
  EXPECT_EQ(main().state, (7u << 11) | kGsStateResetBit);
  gsUserSetCounter(3, 9);  // no player on pad 3
  EXPECT_EQ(gsUserCounter(3), 0);
  EXPECT_EQ(gsUserCounter(kMain), 7);
}

TEST_F(SaveRecords, TimesKeepTheBestAndTheEntryNamesItsResult) {
  GS_SAVE_STAGE& e = main().stage[0][4];
  // Both low flag bits start set, so that the clearing of one of them can be seen.
  e.result[0].flags = e.result[1].flags = 0x3;
  EXPECT_TRUE(gsUserIsNewBestTime0(&e, 99999));  // nothing stored yet
  gsUserRecordTime(40000, 0, &e);
  EXPECT_EQ(e.result[0].time, kGsTimeValid | kGsTimeMax);  // capped
  EXPECT_EQ(e.result[0].flags, 0x1u);                      // new best time clears bit 1
  EXPECT_EQ(e.flags & kGsEntryBestTime, 0u);
  // The stored time is now the cap of 36000. Only a strictly lower time is a new best, so an equal
  // one is refused and 35999 is accepted.
  EXPECT_FALSE(gsUserIsNewBestTime(36000, 0, &e));
  EXPECT_TRUE(gsUserIsNewBestTime(35999, 0, &e));

  gsUserRecordTime(1000, 0, &e);
  EXPECT_EQ(e.result[0].time & kGsTimeMask, 1000u);
  gsUserRecordTime(2000, 0, &e);  // worse: nothing changes
  EXPECT_EQ(e.result[0].time & kGsTimeMask, 1000u);

  // Two copies start from the same state, 1000 in result 0 and nothing valid in result 1, so each
  // branch can be tried without disturbing the other or the save.
  GS_SAVE_STAGE better = e, worse = e;
  gsUserRecordTime(900, 1, &better);
  EXPECT_EQ(better.flags & kGsEntryBestTime, kGsEntryBestTime);
  // The flag is set by hand first, so that the recording has something to clear: 1100 in result 1
  // loses to 1000 in result 0. A set flag names result 1 as the best, a clear one result 0.
  worse.flags |= kGsEntryBestTime;
  gsUserRecordTime(1100, 1, &worse);  // result 0 holds the best time
  EXPECT_EQ(worse.result[1].time & kGsTimeMask, 1100u);
  EXPECT_EQ(worse.flags & kGsEntryBestTime, 0u);
  EXPECT_EQ(e.result[1].time, kGsTimeMax);  // the other result untouched
}

TEST_F(SaveRecords, ScoresKeepTheHighestAndTheEntryNamesItsResult) {
  GS_SAVE_STAGE& e = main().stage[1][2];
  e.result[0].flags = 0x3;
  gsUserRecordScore(2000000000, 0, &e);
  EXPECT_EQ(e.result[0].score, kGsScoreMax);
  // The score's valid bit is kept in the time word, not beside the score. Code that overwrites the
  // whole time word would therefore lose it.
  EXPECT_EQ(e.result[0].time & kGsScoreValid, kGsScoreValid);
  // A new best score clears bit 0 and leaves bit 1, the reverse of a new best time.
  EXPECT_EQ(e.result[0].flags, 0x2u);
  gsUserRecordScore(5, 0, &e);  // lower: kept
  EXPECT_EQ(e.result[0].score, kGsScoreMax);

  // This is a copy, so the save stays as it was. A reset entry already holds kGsScoreMax but
  // without the valid bit, so the 100 recorded next must still replace it.
  GS_SAVE_STAGE f = main().stage[0][0];
  gsUserRecordScore(100, 0, &f);
  gsUserRecordScore(300, 1, &f);
  EXPECT_EQ(f.flags & kGsEntryBestScore, kGsEntryBestScore);
  // 400 in result 0 beats 300 in result 1, so the flag swings back to result 0 while result 1
  // keeps its own score.
  gsUserRecordScore(400, 0, &f);
  EXPECT_EQ(f.flags & kGsEntryBestScore, 0u);
  EXPECT_EQ(f.result[1].score, 300u);
}

TEST_F(SaveRecords, SpecialEntriesTimeAndAct) {
  GS_SAVE_RESULT* set = gsUserSpecialSet(1, 1);
  ASSERT_EQ(set, sub().special[1]);
  EXPECT_EQ(gsUserSpecialSet(0, 0), main().special[0]);
  EXPECT_EQ(gsUserSpecialSet(2, 0), nullptr);
  // Bits 0, 1 and 8 are set: recording a time may clear only bit 1, which leaves 0x101.
  set[3].flags = 0x103;
  gsUserSetSpecialTime(50000, &set[3]);
  EXPECT_EQ(set[3].time, kGsTimeValid | kGsTimeMax);
  EXPECT_EQ(set[3].flags, 0x101u);
  gsUserSetSpecialAct(12, &set[3]);
  EXPECT_EQ(set[3].flags, 0x101u | (12u << 2));
  // Acts above 13 are stored as 13, in place of the 12 before: 0x101 with 13 << 2 gives 0x135.
  gsUserSetSpecialAct(99, &set[3]);
  EXPECT_EQ(set[3].flags, 0x101u | (13u << 2));
}

TEST_F(SaveRecords, StageTables) {
  struct Case {
    // The values for "none" differ by column: slot 23, special index 8, act value 0 or 14, act
    // index 13. Where a stage is an act, its index is its value less one, as for stage 12 with
    // value 10 and index 9.
    int stage, slot, special, actValue, actIndex;
  } cases[] = {
      {0, 0, 8, 1, 0},    {2, 2, 8, 3, 2},    {3, 3, 8, 0, 13},   {7, 7, 8, 0, 13},  {12, 12, 8, 10, 9},
      {14, 14, 8, 12, 11}, {16, 16, 8, 14, 12}, {17, 17, 8, 14, 13}, {18, 23, 0, 14, 13}, {24, 23, 6, 14, 13},
      {25, 23, 8, 14, 13}, {28, 18, 8, 14, 13}, {30, 20, 8, 14, 13}, {31, 21, 8, 14, 13}, {32, 23, 8, 14, 13},
      {-1, 23, 8, 14, 13},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(gsUserRecordSlot(c.stage), c.slot) << c.stage;
    EXPECT_EQ(gsUserSpecialIndex(c.stage), c.special) << c.stage;
    EXPECT_EQ(gsUserActValue(c.stage), c.actValue) << c.stage;
    EXPECT_EQ(gsUserActIndex(c.stage), c.actIndex) << c.stage;
  }
  // The fast lookup must agree with the plain one outside the stage range too, hence the run from
  // -3 to 39.
  for (int stage = -3; stage < 40; ++stage) EXPECT_EQ(gsUserRecordSlotFast(stage), gsUserRecordSlot(stage)) << stage;
  // The way back from act value to stage: value 10 gives stage 12, since stages 3, 7 and 11 have
  // no act of their own. Values 0 and 13 are no act and give 36.
  const int returns[14] = {36, 0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 36};
  for (int act = 0; act < 14; ++act) EXPECT_EQ(gsUserActStage(act), returns[act]) << act;
  for (int i = -1; i < 9; ++i) EXPECT_EQ(gsUserSpecialSlot(i), i >= 1 && i <= 6 ? i : 0) << i;
}

TEST_F(SaveRecords, MarksGoIntoBothSetsAndStagesWithoutASlotHaveNone) {
  gsUserMarkStage(kSub, 15);
  EXPECT_EQ(sub().stage[0][15].flags & kGsEntryMark, kGsEntryMark);
  EXPECT_EQ(sub().stage[1][15].flags & kGsEntryMark, kGsEntryMark);
  EXPECT_EQ(gsUserIsStageMarked(kMain, 15), 0);
  // Only the first set's mark is removed, so the next test has to find the one left in the second
  // set.
  sub().stage[0][15].flags &= ~kGsEntryMark;
  EXPECT_EQ(gsUserIsStageMarked(kSub, 15), 1);  // either set
  gsUserMarkStage(kMain, 29);
  EXPECT_EQ(main().stage[1][19].flags & kGsEntryMark, kGsEntryMark);

  // Slot 23 lies past the 22 entries: marking such a stage writes nothing,
  // and testing it does not read the neighbouring online entries.
  gsUserMarkStage(kMain, 1);
  // Slot 23 of the first set would land on entry 1 of the second, as 23 - 22 = 1. Stage 1 was
  // marked just before, so a read past the end would find a mark, and the byte comparison shows
  // any stray write.
  GS_SAVE_DATA before = main();
  for (int stage : {18, 25, 27, 36, -1}) {
    gsUserMarkStage(kMain, stage);
    EXPECT_EQ(std::memcmp(&before, &main(), sizeof before), 0) << stage;
    EXPECT_EQ(gsUserIsStageMarked(kMain, stage), 0) << stage;
  }
  gsUserMarkStage(4, 1);  // no player on pad 4
  EXPECT_EQ(gsUserIsStageMarked(4, 1), 0);
}

TEST_F(SaveRecords, ActBitsOnlyForActs) {
  for (int stage : {0, 2, 4, 14, 16}) gsUserSetActBit(kMain, stage);
  // An act's bit is 9 plus its act index: stage 4 has index 3 and so bit 12, stage 16 has index 12
  // and so bit 21.
  EXPECT_EQ(main().progress, (1u << 9) | (1u << 11) | (1u << 12) | (1u << 20) | (1u << 21));
  EXPECT_EQ(gsUserIsActBit(kMain, 14), 1);
  EXPECT_EQ(gsUserIsActBit(kSub, 14), 0);
  EXPECT_EQ(gsUserAllActBits(kMain), 0);

  // Act index 13 ("none") would be bit 22, the earlier campaign's level:
  // setting it must not open a campaign stage, testing it must not read it.
  main().progress = 1u << 22;  // campaign level 1
  for (int stage : {3, 7, 15, 17, 20, 30}) {
    gsUserSetActBit(kMain, stage);
    EXPECT_EQ(main().progress, 1u << 22) << stage;
    EXPECT_EQ(gsUserIsActBit(kMain, stage), 0) << stage;
  }
  main().progress = kGsActBitsMask;
  EXPECT_EQ(gsUserAllActBits(kMain), 1);
  // One missing act, here stage 16's bit, is enough for the answer to be no.
  main().progress = kGsActBitsMask & ~(1u << 21);
  EXPECT_EQ(gsUserAllActBits(kMain), 0);
}

TEST_F(SaveRecords, StagesOpenByTheirLevels) {
  GS_SAVE_DATA& r = main();
  setStoryLevel(r, 4);
  for (int stage = 0; stage <= 17; ++stage) {
    // Level 4 opens the stages up to 10, but stage 7 also needs the first unlock bit, and stage 11
    // the second.
    EXPECT_EQ(gsUserIsStageOpen(stage, kMain), stage <= 10 && stage != 7) << stage;
  }
  r.progress |= kGsUnlockBit0;
  EXPECT_EQ(gsUserIsStageOpen(7, kMain), 1);
  EXPECT_EQ(gsUserIsStageOpen(11, kMain), 0);
  r.progress |= kGsUnlockBit1;
  EXPECT_EQ(gsUserIsStageOpen(11, kMain), 1);
  setStoryLevel(r, 3);
  EXPECT_EQ(gsUserIsStageOpen(7, kMain), 0);  // the unlock bit alone is not enough
  setStoryLevel(r, 8);
  EXPECT_EQ(gsUserIsStageOpen(17, kMain), 1);

  // The whole word is replaced, so the story level is 0 here. Special level 3 opens three stages
  // from 18 on, and campaign level 2 opens two from 28 on.
  r.progress = (3u << kGsSpecialLevelShift) | (2u << kGsCampaignShift);
  for (int stage = 18; stage <= 31; ++stage) {
    bool open = (stage >= 18 && stage <= 20) || stage == 28 || stage == 29;
    EXPECT_EQ(gsUserIsStageOpen(stage, kMain), open) << stage;
  }
  EXPECT_EQ(gsUserIsStageOpen(0, 2), 0);  // no player on pad 2
}

TEST_F(SaveRecords, ClearedMeansAValidScoreOrTimeInTheChosenSet) {
  GS_SAVE_DATA& r = main();
  // A single valid bit in either result is enough, but it counts only for the set it is in: stage
  // 5 is cleared in set 1 and not in set 0.
  r.stage[1][5].result[1].time |= kGsScoreValid;
  r.stage[0][18].result[0].time |= kGsTimeValid;  // stage 28
  r.special[0][2].time |= kGsTimeValid;            // stage 20
  r.special[0][3].flags |= kGsSpecialCleared;      // the cleared bit is not a result
  EXPECT_EQ(gsUserIsStageCleared(kMain, 5, 0), 0);
  EXPECT_EQ(gsUserIsStageCleared(kMain, 5, 1), 1);
  EXPECT_EQ(gsUserIsStageClearedAny(5, kMain), 1);
  EXPECT_EQ(gsUserIsStageCleared(kMain, 28, 0), 1);
  EXPECT_EQ(gsUserIsStageCleared(kMain, 20, 0), 1);
  EXPECT_EQ(gsUserIsStageCleared(kMain, 20, 1), 0);
  EXPECT_EQ(gsUserIsStageClearedAny(21, kMain), 0);
  // Stage 25 has neither a record slot nor a special index, so there is no entry to read and the
  // answer is 0.
  EXPECT_EQ(gsUserIsStageClearedAny(25, kMain), 0);
  EXPECT_EQ(gsUserIsStageClearedAny(5, kSub), 0);

  EXPECT_EQ(gsUserIsSpecialCleared(kMain, 21), 1);
  EXPECT_EQ(gsUserIsSpecialCleared(kMain, 20), 0);
  EXPECT_EQ(gsUserAllSpecialsCleared(kMain), 0);
  // The bits alternate between the two sets, even indices in set 0 and odd ones in set 1, so each
  // special stage needs its bit in only one of them.
  for (int i = 0; i < 7; ++i) r.special[i % 2][i].flags |= kGsSpecialCleared;
  EXPECT_EQ(gsUserAllSpecialsCleared(kMain), 1);
}

TEST_F(SaveRecords, ProgressRisesFromFlagsAndClearsAndNeverFalls) {
  struct Case {
    uint32_t flags;
    int clearedStage;  // -1 none
    uint32_t story, unlock;
  } cases[] = {
      {0, -1, 0, 0},
      {0, 0, 1, 0},
      {0, 1, 2, 0},
      {1u << 2, -1, 3, 0},
      {1u << 3, -1, 4, 0},
      {(1u << 3) | (7u << 4), -1, 4, 1},             // flags 4, 5, 6: unlock bit 4
      {(1u << 3) | (3u << 9), 8, 4, 2},               // stage 8 and flags 9, 10: unlock bit 5
      {(1u << 3) | (3u << 9), -1, 4, 0},              // flags 9, 10 without stage 8
      {(1u << 7) | (1u << 11), -1, 5, 3},             // from level 5 both unlock bits
      {7u << 12, -1, 6, 3},
      {(1u << 12) | (1u << 13), -1, 0, 0},            // 14 missing
      {1u << 15, -1, 7, 3},
      {(1u << 16) | (1u << 15), -1, 8, 3},
  };
  for (const Case& c : cases) {
    // Progress never falls, so without a reset a case expecting level 0 would still show the level
    // of the case before it.
    gsUserResetPlayer(0);
    main().eventFlags = c.flags;
    if (c.clearedStage >= 0) main().stage[1][c.clearedStage].result[0].time |= kGsTimeValid;
    gsUserUpdateProgress();
    EXPECT_EQ(main().progress & kGsStoryMask, c.story) << std::hex << c.flags;
    // The two unlock bits are read together as a number from 0 to 3: 1 is bit 4 alone, 2 is bit 5
    // alone.
    EXPECT_EQ((main().progress >> 4) & 3, c.unlock) << std::hex << c.flags;
  }

  gsUserResetPlayer(0);
  setStoryLevel(main(), 6);
  main().progress |= 5u << kGsSpecialLevelShift;
  main().special[1][2].flags |= kGsSpecialCleared;  // stage 20: level 3
  gsUserUpdateProgress();
  EXPECT_EQ(main().progress & kGsStoryMask, 6u);
  EXPECT_EQ(main().progress & kGsSpecialLevelMask, 5u << kGsSpecialLevelShift);
  EXPECT_EQ(main().progress & (kGsUnlockBit0 | kGsUnlockBit1), 0u);  // d is 0: nothing to unlock
  // A cleared special stage gives its index plus one as the level: index 6 gives 7, which beats
  // the stored 5, while index 2 gave only 3 and changed nothing.
  main().special[0][6].flags |= kGsSpecialCleared;  // stage 24: level 7
  gsUserUpdateProgress();
  EXPECT_EQ(main().progress & kGsSpecialLevelMask, 7u << kGsSpecialLevelShift);

  // The sub player only with a pad index 0 to 3.
  sub().eventFlags = 1u << 16;
  gsSubPadIndex = 4;
  gsUserUpdateProgress();
  EXPECT_EQ(sub().progress, 0u);
  // The sub player's record is player[1] whatever his pad, so pad 3 still updates sub(). Event
  // flag 16 alone lifts it to level 8.
  gsSubPadIndex = 3;
  gsUserUpdateProgress();
  EXPECT_EQ(sub().progress & kGsStoryMask, 8u);
}

TEST_F(SaveRecords, SpecialEntryActIsRecordedOnceAndGivesTheReturnStage) {
  GS_SAVE_DATA& r = main();
  // Act 13 marks an entry as still free. An entry that holds a real act keeps it, as the later
  // call with stage 6 shows.
  for (auto& set : r.special) {
    for (GS_SAVE_RESULT& s : set) gsUserSetSpecialAct(13, &s);
  }
  gsUserSpecialEntryAct(kMain, 19, 5);  // act value 5
  EXPECT_EQ(r.special[0][1].flags, 5u << 2);
  EXPECT_EQ(r.special[1][1].flags, 5u << 2);
  EXPECT_EQ(gsUserSpecialReturnStage(kMain, 19), 36);  // not cleared yet
  // The bit is set in the second set only; a clear in either set is enough to give the return
  // stage.
  r.special[1][1].flags |= kGsSpecialCleared;
  EXPECT_EQ(gsUserSpecialReturnStage(kMain, 19), 5);

  gsUserSpecialEntryAct(kMain, 19, 6);  // already holds an act
  EXPECT_EQ(r.special[0][1].flags & kGsSpecialActMask, 5u << 2);
  // An act can be the entry of one special stage only. Act 5 is already held for stage 19, so
  // stage 20's entry stays at 13.
  gsUserSpecialEntryAct(kMain, 20, 5);  // stage 5 is already a return stage
  EXPECT_EQ(r.special[0][2].flags & kGsSpecialActMask, 13u << 2);
  gsUserSpecialEntryAct(kMain, 20, 16);  // act value 14: not an act
  gsUserSpecialEntryAct(kMain, 17, 6);   // not a special stage
  EXPECT_EQ(r.special[0][2].flags & kGsSpecialActMask, 13u << 2);
  gsUserSpecialEntryAct(kMain, 20, 12);  // act value 10
  EXPECT_EQ(r.special[1][2].flags & kGsSpecialActMask, 10u << 2);

  // The offline entry wins when both are cleared; one of 13 or more is none.
  r.special[0][2].flags |= kGsSpecialCleared;
  r.special[1][2].flags = kGsSpecialCleared | (1u << 2);
  // The offline entry holds act 10, which is stage 12; the online one holds act 1, which would
  // have given stage 0.
  EXPECT_EQ(gsUserSpecialReturnStage(kMain, 20), 12);
  r.special[0][2].flags = kGsSpecialCleared | (13u << 2);
  // The offline act 13 is passed over and the online act 1 is used. The 0 is therefore a real
  // answer, stage 0, while 36 means there is no stage to return to.
  EXPECT_EQ(gsUserSpecialReturnStage(kMain, 20), 0);
  EXPECT_EQ(gsUserSpecialReturnStage(kMain, 25), 36);
  EXPECT_EQ(gsUserSpecialReturnStage(5, 19), 36);
}

TEST_F(SaveRecords, OptionsLoadMarksAndVolumesAndStoreMarks) {
  GS_SAVE_DATA& r = main();
  r.settings = 0x37;  // music 7, effects 3
  r.stage[1][11].flags |= kGsEntryMark;
  r.stage[0][17].flags |= kGsEntryMark;
  gsUserLoadOptions();
  // Bits 0, 1, 2, 4 and 5 stand for stages 3, 7, 11, 16 and 17. One mark was put in each set, and
  // both must be found.
  EXPECT_EQ(gsStageMarks[0], (1u << 2) | (1u << 5));
  EXPECT_FLOAT_EQ(gsSndMusicVolume, 0.7f);
  EXPECT_FLOAT_EQ(gsSndEffectsVolume, 0.3f);
  r.settings = 0xFF;  // nibbles beyond 10 read as 10
  gsUserLoadOptions();
  EXPECT_FLOAT_EQ(gsSndMusicVolume, 1.0f);
  EXPECT_FLOAT_EQ(gsSndEffectsVolume, 1.0f);
  gsSndMute = 1;
  gsUserLoadOptions();
  EXPECT_EQ(gsSndMusicVolume, 0.0f);
  EXPECT_EQ(gsSndEffectsVolume, 0.0f);

  gsStageMarks[0] = 0x3 | 0x10;  // stages 3, 7, 16
  gsStageMarks[1] = 0x20;        // the sub player's marks are not stored
  gsUserStoreOptions();
  // Stages 11 and 17 have no bit in the value stored here but keep their earlier marks: storing
  // adds marks and does not remove them.
  for (int stage : {3, 7, 11, 16, 17}) EXPECT_EQ(gsUserIsStageMarked(kMain, stage), 1) << stage;
  EXPECT_EQ(gsUserIsStageMarked(kMain, 15), 0);
  EXPECT_EQ(gsUserIsStageMarked(kSub, 17), 0);
}

// --- the stage start ----------------------------------------------------------

TEST_F(SaveRecords, StageStartSetsTheGlobalsFlagsAndSettings) {
  // An act outside 0 to 35 is stored as -1. In the flags, 0x20 follows status[0] and 0x800 the
  // co-op setting. 0x8000, 0x4000 and 0x2000 come from the other status bytes or from the stage
  // itself: stage 1 gives the first, stage 2 the first two, stages 3 and 17 all three, and stage
  // 18 none.
  struct Case {
    int32_t stage, act;
    uint8_t coop;
    uint8_t status[4];
    int16_t actStored;
    uint32_t flags;
    int32_t campaign0, campaign1;
  } cases[] = {
      {0, 36, 0, {0, 0, 0, 0}, -1, 0x1, 0, 1},
      {0, 35, 0, {1, 0, 0, 0}, 35, 0x21, 0, 1},
      {0, -5, 1, {0, 1, 1, 1}, -1, 0xE801, 0, 1},
      {1, 1, 0, {0, 0, 0, 0}, 1, 0x8001, 0, 1},
      {2, 2, 0, {0, 0, 0, 1}, 2, 0xE001, 0, 1},
      {3, 0, 0, {0, 0, 0, 0}, 0, 0xE001, 0, 1},
      {17, 0, 0, {0, 0, 0, 0}, 0, 0xE001, 0, 1},
      {18, 40, 0, {0, 0, 0, 0}, -1, 0x1, 0, 1},
      {28, 36, 0, {0, 0, 0, 0}, -1, 0x1, 2, -1},
      {31, 36, 1, {0, 0, 0, 0}, -1, 0x801, 2, -1},
      {32, 36, 0, {0, 0, 0, 0}, -1, 0x1, 0, 1},
      {0x10002, 0, 0, {0, 0, 0, 0}, 0, 0xC001, 0, 1},  // only the low 16 bits count
  };
  main().settings = 0x4A;  // music 10, effects 4
  for (const Case& c : cases) {
    GS_STAGE_START s{};
    s.stageNo = c.stage;
    s.actNo = c.act;
    s.playMode = 3;
    s.playValue = 999;
    s.onlinePlay = 1;
    s.onlineCoop = c.coop;
    s.value1 = 2;
    s.value2 = -1;
    std::memcpy(s.status, c.status, 4);
    // The upper bits are set beforehand, so a start that only added its flags to the old ones
    // would fail the comparison.
    gmGameFlags = 0xFFFF0000;  // written whole
    gsApplyStageStart(s);
    EXPECT_EQ(gmStageNo, static_cast<int16_t>(c.stage)) << c.stage;
    EXPECT_EQ(gmActNo, c.actStored) << c.stage;
    EXPECT_EQ(gmGameFlags, c.flags) << c.stage;
    EXPECT_EQ(gmCampaignValue[0], c.campaign0) << c.stage;
    EXPECT_EQ(gmCampaignValue[1], c.campaign1) << c.stage;
  }
  EXPECT_EQ(gmPlayMode, 3);
  EXPECT_EQ(gmPlayValue, 999);
  EXPECT_EQ(gmStartValue[0], 2);
  EXPECT_EQ(gmStartValue[1], -1);
  EXPECT_TRUE(gmIsOnlinePlay());
  EXPECT_FLOAT_EQ(gsSndMusicSetting, 1.0f);
  EXPECT_FLOAT_EQ(gsSndEffectsSetting, 0.4f);
  // TearDown does not reset these globals, so the test puts them back itself.
  gsSndMusicSetting = gsSndEffectsSetting = 1.0f;
  gmStageNo = 0;
  gmGameFlags = 0;
}

TEST_F(SaveRecords, StageStartStatusFromBothProgressRecords) {
  uint8_t status[4];
  // The array is not initialised, so the call has to write all four bytes, zeros included.
  gsFillStageStartStatus(status);
  EXPECT_EQ(std::memcmp(status, "\0\0\0\0", 4), 0);

  gmNetProgress[0].openMask = 0b1111;
  gmNetProgress[1].openMask = 0b0101;
  gmNetProgress[0].specialCleared = 0x7F;
  gmNetProgress[1].specialCleared = 0x7E;
  // Without shared progress both players must have a thing for it to count: 1111 and 0101 leave
  // 0101, whose bit 2 gives status[2]. 0x7F and 0x7E leave 0x7E, one special stage short, so
  // status[0] stays 0.
  gsFillStageStartStatus(status);
  EXPECT_EQ(std::memcmp(status, "\0\0\1\0", 4), 0);
  gmNetProgress[1].specialCleared = 0xFF;
  gsSharedProgress = 1;  // either player's progress counts
  gsFillStageStartStatus(status);
  EXPECT_EQ(std::memcmp(status, "\1\1\1\1", 4), 0);
}

}  // namespace
