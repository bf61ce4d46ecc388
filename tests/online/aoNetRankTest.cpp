// The leaderboard client on the in-memory service: uploads kept best and a
// page read back into rows with names, flags and regions; the queue's
// bound; the row reading of untrusted entries; losing the sign-in.
#include "framework/kyTask.h"
#include "online/ranking/aoNetRank.h"
#include "tests/online/aoOnlineTestSupport.h"
#include "ui/dmNotice.h"

namespace {

class Rank : public OnlinePeers {
 protected:
  // The tasks run before the service is pumped, so what a pump delivers is first seen by the tasks
  // in the next round; a request and its answer need several rounds.
  void run(int n) {
    for (int i = 0; i < n; ++i) {
      kyTaskManagerRun(kyDefaultTaskManager);
      world.pump();
    }
  }
};

TEST_F(Rank, UploadsThenReadsAPageWithNamesFlagsAndRegions) {
  gsRegion = 1;
  ctx[0].altRegion = 1;
  aoNetRankCreate();
  run(1);
  aoNetRank* r = aoNetRankGet();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->mode, aoNetRank::kIdle);
  const int32_t first[2] = {500, 1};
  const int32_t worse[2] = {400, 0};
  aoNetRankAddScore(first, 4, 1);
  aoNetRankAddScore(worse, 4, 1);
  // Two scores are queued already, so these 20 bring the attempts to 22 and overrun the queue.
  for (int i = 0; i < 20; ++i) aoNetRankAddScore(worse, 8, 0);
  EXPECT_EQ(r->queueCount, kAoRankQueueMax);  // the 17th and later ignored
  // Cutting the count back leaves just the 500 and the 400, both added with the same 4 and 1, so
  // the upload has to choose between them.
  r->queueCount = 2;
  aoNetRankUpload();
  EXPECT_EQ(r->mode, aoNetRank::kSending);
  run(20);
  EXPECT_EQ(r->mode, aoNetRank::kIdle);
  EXPECT_EQ(r->queueCount, 0);
  aoNetRankRequest(1, 0, 4);
  EXPECT_EQ(r->mode, aoNetRank::kFetching);
  run(10);
  ASSERT_EQ(r->mode, aoNetRank::kIdle);
  EXPECT_EQ(r->fetchDone, 1);
  ASSERT_EQ(r->entryCount, 1);
  EXPECT_STREQ(r->rows[0].name, "Alice");
  EXPECT_EQ(r->rows[0].score, 500);  // the better value is kept
  EXPECT_EQ(r->rows[0].flag, 2);     // record index non-zero: detail 2
  EXPECT_EQ(r->rows[0].region, 3);   // region 1 with the alternate flag
  EXPECT_EQ(r->rows[0].rank, 0);
  EXPECT_EQ(r->error, 0);
  // Deleted before TearDown, which destroys the task pool and expects no heap block in use.
  delete r;
  gsRegion = 0;
}

TEST_F(Rank, RowsReadFromUntrustedEntries) {
  struct Case {
    int32_t rank, detailCount, d0, d1;
    uint8_t flag, region;
    int32_t rowRank;
  };
  // Ranks go from one-based to zero-based, 5 to 4, and INT32_MIN gives -1 instead of wrapping.
  // With a detail count of 1 the region falls back to 3; with 0 or -5 the flag is 0 as well. A
  // count of 99 still reads just the two details.
  const Case cases[] = {
      {5, 2, 2, 1, 2, 1, 4},   {1, 2, 0, 2, 0, 2, 0},           {1, 2, 3, 7, 2, 3, 0},
      {1, 2, 2, -1, 2, 3, 0},  {1, 1, 2, 1, 2, 3, 0},           {1, 0, 2, 1, 0, 3, 0},
      {1, -5, 2, 1, 0, 3, 0},  {INT32_MIN, 99, 2, 0, 2, 0, -1}, {INT32_MAX, 2, 0, 0, 0, 0, INT32_MAX - 1},
  };
  for (const Case& c : cases) {
    PL_ONLINE_ENTRY e{plOnlineUserId(4), c.rank, 77, c.detailCount};
    const int32_t details[2] = {c.d0, c.d1};
    AO_RANK_ROW row{};
    // The name is cut to 16 characters and still ends in a terminator.
    aoNetRankRowRead(e, details, "A name of more than sixteen bytes", &row);
    EXPECT_EQ(row.flag, c.flag) << c.rank << " " << c.detailCount;
    EXPECT_EQ(row.region, c.region) << c.d1;
    EXPECT_EQ(row.rank, c.rowRank);
    EXPECT_EQ(row.rankCopy, c.rowRank);
    EXPECT_STREQ(row.name, "A name of more t");
  }
  for (int region : {0, 1, 2, 3, -1}) {
    EXPECT_EQ(aoNetRankRegionCode(region, 0), region == 0 ? 0 : region == 1 ? 1 : region == 2 ? 2 : 3);
  }
  EXPECT_EQ(aoNetRankRegionCode(1, 1), 3);
}

TEST_F(Rank, SignInLostSetsError2AndEndsWithoutAMainPad) {
  aoNetRankCreate();
  run(1);
  aoNetRank* r = aoNetRankGet();
  plOnlineSetLoggedOn(false);
  gsMainPadIndex = -1;
  run(1);
  // Read r here, before the next rounds: the client deletes itself during them and the pointer
  // then dangles.
  EXPECT_EQ(r->error, 2);
  EXPECT_EQ(ctx[0].rankNotSignedIn, 1);
  run(2);
  EXPECT_EQ(aoNetRankGet(), nullptr);  // ended and deleted itself
  EXPECT_EQ(dmNoticeCurrent, nullptr);
  ctx[0].rankNotSignedIn = 0;
}

}  // namespace
