// The ranking bookkeeping on the in-memory service: board ids and the record
// kind of a selection; sending only new, unsent records in the fixed order,
// marking them sent in the save record with the achievement event of mode 1;
// nothing sent for the sub player or with the save disabled; the pages of
// the top list, around the player and the friends; a failed fetch or a
// close request ending the object.
#include <functional>
#include <string>
#include <vector>

#include "game/manager/base/gmTrophyInputs.h"
#include "online/achievements/aoTrophy.h"
#include "online/ranking/aoNetRank.h"
#include "online/ranking/dmRankSys.h"
#include "shell/gsSysRecord.h"
#include "shell/gsUser.h"
#include "tests/online/aoOnlineTestSupport.h"
#include "tests/support/harness/wallWait.h"
#include "ui/aoSaveData.h"
#include "ui/dmNotice.h"

namespace {

constexpr uint32_t kTimeSent = 0x2;
constexpr uint32_t kScoreSent = 0x1;

GS_SAVE_RESULT& stageResult(int r, int mode, int stage, int index) {
  return gsSysRecord.save.player[r].stage[mode][stage].result[index];
}

void storeTime(GS_SAVE_RESULT& res, uint32_t t) {
  res.time = (res.time & ~kGsTimeMask) | t | kGsTimeValid;
  res.flags &= ~kTimeSent;
}

void storeScore(GS_SAVE_RESULT& res, uint32_t s) {
  res.score = s;
  res.time |= kGsScoreValid;
  res.flags &= ~kScoreSent;
}

class RankSys : public OnlinePeers {
 protected:
  void SetUp() override {
    OnlinePeers::SetUp();
    gsMainPadIndex = 0;
    gsSubPadIndex = 1;
    gsUserReset(&gsSysRecord.save.player[0]);
    gsUserReset(&gsSysRecord.save.player[1]);
    gsSysRecord.save.mainSaveEnable = 1;
    aoTrophyCreate();
    aoTrophyGet()->Stop();  // queued achievements stay in the queue to be read
    gmRankModeWord = 2;  // event 5 then queues its achievement
    dmNoticeForget();
  }
  void TearDown() override {
    use(0);
    delete dmRankSysGet();
    dmRankSelectDelete();
    aoTrophyDelete();
    aoSaveDataPoll();
    dmNoticeForget();
    gsSysRecordReset(&gsSysRecord);
    gmRankModeWord = 0;
    gsSubPadIndex = -1;
    ctx[0].rankNotSignedIn = 0;
    OnlinePeers::TearDown();
  }
  void run(int n) {
    for (int i = 0; i < n; ++i) {
      kyTaskManagerRun(kyDefaultTaskManager);
      world.pump();
    }
  }
  // Runs frames until the condition holds, bounded by wall time.
  bool runUntil(const std::function<bool()>& done) {
    return testwait::stepUntil(done, [this] { run(1); });
  }
  // Runs until the object is idle or gone. The save step's program finds
  // the record as saved (the save program itself is tested with the storage).
  bool settle() {
    return runUntil([this] {
      if (dmRankSysGet() && dmRankSysGet()->state == dmRankSys::kSaving) {
        sawSave = true;
        gsSysRecord.save.mainCopy = gsSysRecord.save.player[0];
      }
      return !dmRankSysGet() || dmRankSysGet()->state == dmRankSys::kIdle;
    });
  }
  bool sawSave = false;
  void create(int pad = 0) {
    dmRankSysCreate(pad);
    ASSERT_TRUE(settle());
    ASSERT_NE(dmRankSysGet(), nullptr);
  }
  bool achievementQueued() {
    for (int32_t i : aoTrophyGet()->queue) {
      if (i == 5) return true;
    }
    return false;
  }
  // Client i puts a value on a board directly (another user of the boards).
  void seed(size_t i, int32_t board, int32_t method, int32_t value) {
    const std::string name = std::to_string(board);
    world.await(i, world.c(i).findOrCreateBoard(name.c_str(), method ? kPlSortDescending : kPlSortAscending,
                                                method ? kPlDisplayNumeric : kPlDisplaySeconds));
    const uint64_t handle = world.rec(i).last<PL_ONLINE_BOARD_FOUND>(kPlOnlineBoardFound).board;
    const int32_t details[2] = {0, 0};
    world.await(i, world.c(i).uploadScore(handle, kPlUploadKeepBest, value, details, 2));
  }
};

TEST(RankIds, BoardIdsSlotsAndKinds) {
  struct Case {
    int32_t stage, mode, scoreFlag, kind, id;
  };
  const Case ids[] = {
      {0, 0, 0, 0, 0}, {17, 1, 1, 2, 215}, {18, 0, 0, 0, 216}, {24, 1, 1, 0, 243}, {2, 1, 0, 0, 30}, {18, 0, 1, 2, 217},
  };
  for (const Case& c : ids) {
    EXPECT_EQ(dmRankSysBoardId(c.stage, c.mode, c.scoreFlag, c.kind), c.id) << c.stage << " " << c.kind;
  }
  EXPECT_EQ(dmRankSysStageSlot(17), 17);
  EXPECT_EQ(dmRankSysStageSlot(18), 0);
  EXPECT_EQ(dmRankSysStageSlot(24), 6);
  const int32_t kinds[][3] = {{0, 0, 1}, {1, 0, 2}, {2, 0, 0}, {3, 0, 0}, {99, 0, 0}, {0, 18, 1}, {2, 24, 1}};
  for (const auto& k : kinds) EXPECT_EQ(dmRankSelectKind(uint32_t(k[0]), uint32_t(k[1])), k[2]) << k[0];
}

TEST_F(RankSys, SendsNewValuesMarksThemSentAndReadsThemBack) {
  storeTime(stageResult(0, 1, 2, 0), 600);
  storeTime(stageResult(0, 1, 2, 1), 500);
  storeScore(stageResult(0, 1, 2, 0), 1000);
  gsSysRecord.save.player[0].stage[1][2].flags |= kGsEntryBestTime;  // the second record holds the best time
  EXPECT_EQ(dmRankSysHasNewRecords(2, 0, 1), 1);
  EXPECT_EQ(dmRankSysRecordPick(2, 0, 1, 0), 1);
  EXPECT_EQ(dmRankSysRecordValue(2, 0, 0, 1, 1), 500);
  create();
  dmRankSysQuery(2, 1, 0, 0, 0);
  dmRankSys* o = dmRankSysGet();
  EXPECT_EQ(o->state, dmRankSys::kSending);
  run(1);
  // Queued: kinds 1, 2, 0 (times), then 4 and 3 (the best score is record 0's).
  ASSERT_NE(aoNetRankGet(), nullptr);
  dmRankSysQuery(3, 0, 0, 0, 0);  // busy: ignored
  EXPECT_EQ(o->query.stage, 2);
  ASSERT_TRUE(settle()) << "state " << o->state;
  EXPECT_TRUE(stageResult(0, 1, 2, 0).flags & kTimeSent);
  EXPECT_TRUE(stageResult(0, 1, 2, 1).flags & kTimeSent);
  EXPECT_TRUE(stageResult(0, 1, 2, 0).flags & kScoreSent);
  EXPECT_EQ(gsSysRecord.save.player[0].stage[1][2].flags & 0x18u, 0x18u);
  EXPECT_EQ(dmRankSysHasNewRecords(2, 0, 1), 0);
  EXPECT_TRUE(achievementQueued());
  EXPECT_TRUE(sawSave);

  // Best time board: the second record's 500, flagged as the second record.
  dmRankSysRequestPage(0);
  EXPECT_EQ(o->state, dmRankSys::kFetching);
  ASSERT_TRUE(settle());
  ASSERT_EQ(dmRankSysRowCount(), 1);
  EXPECT_STREQ(dmRankSysRowName(0), "Alice");
  EXPECT_EQ(dmRankSysRowScore(0), 500);
  EXPECT_EQ(dmRankSysRowFlagA(0), 1u);
  EXPECT_EQ(dmRankSysRowRank(0), 0);
  EXPECT_EQ(dmRankSysRowPosition(0), 0);
  EXPECT_EQ(dmRankSysRowName(1), nullptr);
  EXPECT_EQ(dmRankSysRowIcon(1), 3u);
  EXPECT_EQ(dmRankSysRowUser(0), plOnlineUserId(11));

  // A page past the end keeps the rows; the held page is not fetched again.
  dmRankSysRequestPage(20);
  ASSERT_TRUE(settle());
  EXPECT_EQ(dmRankSysRowCount(), 1);
  EXPECT_EQ(dmRankSysRowScore(0), 500);
  dmRankSysRequestPage(0);
  EXPECT_EQ(o->state, dmRankSys::kIdle);

  // First record's board: nothing left to send, straight to idle; the row's
  // second-record flag follows the board's kind.
  EXPECT_EQ(dmRankSysBegin(1, 2, 1, 0, 1, 0), uint32_t(dmRankSys::kIdle));
  dmRankSysRequestPage(0);
  ASSERT_TRUE(settle());
  ASSERT_EQ(dmRankSysRowCount(), 1);
  EXPECT_EQ(dmRankSysRowScore(0), 600);
  EXPECT_EQ(dmRankSysRowFlagA(0), 0u);
}

TEST_F(RankSys, SpecialStagesAndWhoSends) {
  struct Case {
    const char* what;
    int pad, mode;
    uint32_t enable;
    bool sends, event;
  };
  const Case cases[] = {
      {"main, mode 1", 0, 1, 1, true, true},
      {"main, mode 0", 0, 0, 1, true, false},
      {"save disabled", 0, 1, 0, false, false},
      {"sub player", 1, 1, 1, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int r = 0; r < 2; ++r) {
      GS_SAVE_RESULT& e = gsSysRecord.save.player[r].special[c.mode][2];
      e = GS_SAVE_RESULT{};
      storeTime(e, 900);
      storeScore(e, 70);
    }
    gsSysRecord.save.mainSaveEnable = c.enable;
    aoTrophyGet()->Stop();
    sawSave = false;
    create(c.pad);
    EXPECT_EQ(dmRankSysGet()->sub, c.pad == 1 ? 1u : 0u);
    dmRankSysQuery(20, c.mode, 0, 1, 0);
    ASSERT_TRUE(settle());
    const GS_SAVE_RESULT& mine = gsSysRecord.save.player[c.pad].special[c.mode][2];
    EXPECT_EQ(mine.flags, c.sends ? 0xC3u : 0u);
    EXPECT_EQ(achievementQueued(), c.event);
    EXPECT_EQ(sawSave, c.sends);
    if (c.sends) {
      dmRankSysRequestPage(0);
      ASSERT_TRUE(settle());
      EXPECT_EQ(dmRankSysRowScore(0), 900);
    }
    // All sent: the next query sends nothing and raises nothing.
    aoTrophyGet()->Stop();
    dmRankSysQuery(20, c.mode, 1, 1, 0);
    EXPECT_EQ(dmRankSysGet()->state, dmRankSys::kIdle);
    ASSERT_TRUE(settle());
    EXPECT_FALSE(achievementQueued());
    delete dmRankSysGet();
  }
}

TEST_F(RankSys, FriendsPageByCursorAndAroundWithoutEntries) {
  const int32_t board = dmRankSysBoardId(5, 0, 1, 0);
  std::vector<size_t> users;
  for (uint32_t i = 0; i < 105; ++i) {
    const std::string name = "User" + std::to_string(i);
    users.push_back(world.add(100 + i, name.c_str()));
    seed(users.back(), board, 1, int32_t(1000 + i));
  }
  create();
  dmRankSysQuery(5, 0, 1, 0, 1);
  dmRankSysRequestPage(0);
  EXPECT_EQ(dmRankSysGet()->state, dmRankSys::kFetching);
  ASSERT_TRUE(settle());
  EXPECT_EQ(dmRankSysGet()->friendsCount, 101u);  // at most 101 rows held
  EXPECT_EQ(dmRankSysRowCount(), 10);
  EXPECT_EQ(dmRankSysRowScore(0), 1104);  // descending board
  dmRankSysRequestPage(100);
  EXPECT_EQ(dmRankSysGet()->state, dmRankSys::kIdle);  // no fetch
  EXPECT_EQ(dmRankSysRowCount(), 1);
  EXPECT_EQ(dmRankSysRowScore(0), 1004);
  EXPECT_EQ(dmRankSysRowPosition(0), 100);
  EXPECT_EQ(dmRankSysRowName(1), nullptr);
  dmRankSysRequestPage(101);  // past the rows held: ignored
  EXPECT_EQ(dmRankSysGet()->friendsCursor, 100u);

  // Around the player on a board without the player: the query held, no rows.
  dmRankSysQuery(5, 0, 1, 0, 0);
  dmRankSysRequestAround();
  ASSERT_TRUE(settle());
  EXPECT_EQ(dmRankSysGet()->topAround, 1u);
  EXPECT_EQ(dmRankSysGet()->topValid, 1u);
  EXPECT_EQ(dmRankSysRowCount(), 0);
  dmRankSysRequestAround();
  EXPECT_EQ(dmRankSysGet()->state, dmRankSys::kIdle);
}

TEST_F(RankSys, AFailedFetchOrACloseRequestEndsTheObject) {
  create();
  EXPECT_EQ(dmRankSysIsUsable(), 1);
  dmRankSysQuery(0, 0, 0, 0, 0);
  dmRankSysRequestPage(0);
  plOnlineSetLoggedOn(false);
  gsMainPadIndex = -1;  // the client's error path then ends without a notice
  ASSERT_TRUE(runUntil([] { return dmRankSysGet() == nullptr; }));
  EXPECT_EQ(aoNetRankGet(), nullptr);
  plOnlineSetLoggedOn(true);
  gsMainPadIndex = 0;

  create();
  dmRankSysRequestClose();
  ASSERT_TRUE(runUntil([] { return dmRankSysGet() == nullptr; }));
  EXPECT_EQ(aoNetRankGet(), nullptr);
  EXPECT_EQ(dmNoticeCurrent, nullptr);  // an ordinary exit shows no failure notice
}

TEST_F(RankSys, SelectionIsMadeZeroedOnce) {
  dmRankSelect* s = dmRankSelectGet();
  EXPECT_EQ(s->mode + s->stage + s->scoreFlag + s->kindSelector, 0u);
  s->stage = 7;
  EXPECT_EQ(dmRankSelectGet()->stage, 7u);
  dmRankSelectDelete();
  EXPECT_EQ(dmRankSelectGet()->stage, 0u);
}

}  // namespace
