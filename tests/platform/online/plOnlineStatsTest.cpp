// Leaderboards and achievements in the service's store: both sorts, keeping
// the best score, ties, ranges, the rows around the user and of friends,
// details, one stored notice per new achievement, and what survives a restart.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "tests/platform/online/plOnlineTestSupport.h"

namespace {

// Finds or creates the board through client i and returns its id. Like the other two helpers, it
// awaits the call first and then reads the last event that client recorded, so the result belongs
// to this call only while calls on a client are made one at a time. The display kind follows the
// sort: seconds for ascending, numeric otherwise.
uint64_t onlineBoard(OnlineWorld& w, size_t i, const char* name, int sort) {
  w.await(i, w.c(i).findOrCreateBoard(name, sort, sort == kPlSortAscending ? kPlDisplaySeconds : kPlDisplayNumeric));
  const auto f = w.rec(i).last<PL_ONLINE_BOARD_FOUND>(kPlOnlineBoardFound);
  EXPECT_TRUE(f.found);
  return f.board;
}

// Uploads with keep-best and returns the recorded result, so a test can check both the outcome and
// the ranks. With no details, the length passed is 0.
PL_ONLINE_SCORE_UPLOADED onlineUpload(OnlineWorld& w, size_t i, uint64_t board, int32_t score,
                                     std::vector<int32_t> details = {}) {
  w.await(i, w.c(i).uploadScore(board, kPlUploadKeepBest, score, details.data(), int(details.size())));
  return w.rec(i).last<PL_ONLINE_SCORE_UPLOADED>(kPlOnlineScoreUploaded);
}

// {rank, account, score} of every entry of a download.
std::vector<std::array<int32_t, 3>> onlineRows(OnlineWorld& w, size_t i, uint64_t board, int kind, int start,
                                              int end) {
  w.await(i, w.c(i).downloadEntries(board, kind, start, end));
  const auto e = w.rec(i).last<PL_ONLINE_ENTRIES>(kPlOnlineEntriesDownloaded);
  std::vector<std::array<int32_t, 3>> rows;
  // The event carries only a handle and a count; each row has to be fetched by index from the
  // client that made the download.
  for (int k = 0; k < e.count; ++k) {
    PL_ONLINE_ENTRY entry{};
    EXPECT_TRUE(w.c(i).downloadedEntry(e.entries, k, &entry, nullptr, 0));
    rows.push_back({entry.globalRank, int32_t(plOnlineAccount(entry.user)), entry.score});
  }
  return rows;
}

using Rows = std::vector<std::array<int32_t, 3>>;

TEST(OnlineBoards, KeepBestPerSortAndRankTiesByTime) {
  OnlineWorld w;
  // The returned values index clients and recorders, while 1 and 2 are the account numbers that
  // show up in the middle column of the rows.
  const size_t a = w.add(1, "A"), b = w.add(2, "B");
  const uint64_t high = onlineBoard(w, a, "3", kPlSortDescending);
  EXPECT_EQ(onlineBoard(w, b, "3", kPlSortDescending), high);  // found again
  const uint64_t low = onlineBoard(w, a, "0", kPlSortAscending);
  EXPECT_NE(low, high);
  auto u = onlineUpload(w, a, high, 100);
  EXPECT_TRUE(u.success);
  EXPECT_TRUE(u.changed);
  EXPECT_EQ(u.globalRankNew, 1);
  u = onlineUpload(w, a, high, 50);  // worse: kept
  EXPECT_TRUE(u.success);
  EXPECT_FALSE(u.changed);
  // The result reports the score that stands, 100, not the 50 just sent.
  EXPECT_EQ(u.score, 100);
  onlineUpload(w, a, low, 3000);
  u = onlineUpload(w, a, low, 2500);  // lower is better here
  EXPECT_TRUE(u.changed);
  // The 3000 uploaded before had already put A at rank 1 on this board, so that is the previous
  // rank.
  EXPECT_EQ(u.globalRankPrevious, 1);
  // A tie goes to the earlier entry; a later better score moves up.
  onlineUpload(w, b, high, 100);
  EXPECT_EQ(onlineRows(w, a, high, kPlEntriesGlobal, 1, 10), (Rows{{1, 1, 100}, {2, 2, 100}}));
  onlineUpload(w, b, high, 101);
  EXPECT_EQ(onlineRows(w, a, high, kPlEntriesGlobal, 1, 10), (Rows{{1, 2, 101}, {2, 1, 100}}));
  EXPECT_EQ(onlineRows(w, a, low, kPlEntriesGlobal, 1, 10), (Rows{{1, 1, 2500}}));
  // Forced uploads replace even a better score.
  w.await(a, w.c(a).uploadScore(low, kPlUploadForce, 4000, nullptr, 0));
  // The board is ascending, so 4000 is worse than the 2500 it replaces; keep-best would have left
  // 2500 in place.
  EXPECT_EQ(onlineRows(w, a, low, kPlEntriesGlobal, 1, 1), (Rows{{1, 1, 4000}}));
}

TEST(OnlineBoards, RangesAroundTheUserAndFriends) {
  OnlineWorld w;
  // Accounts start at 1 and indexes at 0, so U3 is client 2. U6, client 5, never uploads and
  // serves as the user without a score.
  for (uint32_t k = 1; k <= 6; ++k) w.add(k, ("U" + std::to_string(k)).c_str());
  const uint64_t board = onlineBoard(w, 0, "3", kPlSortDescending);
  // Scores run 100, 90, 80, 70, 60, so on this descending board rank equals account number.
  for (size_t k = 0; k < 5; ++k) onlineUpload(w, k, board, int32_t(100 - 10 * k));  // U1 first .. U5 fifth
  // What start and end mean depends on kind. Global takes ranks from 1, both ends included. Around
  // the user takes offsets from that user's own rank: U3 at rank 3 with -1 to 1 gets ranks 2 to 4,
  // and U1 with -2 to 1 gets only ranks 1 and 2, since nothing lies above the top. The friends
  // case passes 0, 0 and still expects all five rows.
  struct Case {
    const char* what;
    size_t who;
    int kind, start, end;
    Rows rows;
  } cases[] = {
      {"global inclusive", 0, kPlEntriesGlobal, 2, 4, {{2, 2, 90}, {3, 3, 80}, {4, 4, 70}}},
      {"global past the end", 0, kPlEntriesGlobal, 5, 9, {{5, 5, 60}}},
      {"global beyond", 0, kPlEntriesGlobal, 6, 9, {}},
      {"around", 2, kPlEntriesAroundUser, -1, 1, {{2, 2, 90}, {3, 3, 80}, {4, 4, 70}}},
      {"around the top", 0, kPlEntriesAroundUser, -2, 1, {{1, 1, 100}, {2, 2, 90}}},
      {"around without a score", 5, kPlEntriesAroundUser, -1, 1, {}},
      {"friends: everyone by default", 5, kPlEntriesFriends, 0, 0,
       {{1, 1, 100}, {2, 2, 90}, {3, 3, 80}, {4, 4, 70}, {5, 5, 60}}},
  };
  for (const Case& c : cases) {
    // Names the case in failures, including those raised inside onlineRows.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(onlineRows(w, c.who, board, c.kind, c.start, c.end), c.rows);
  }
  // With friends named, the user and those friends, at their global ranks.
  w.hub->service().store().addFriend(3, 5);
  // Client 2 is account 3, the one just given a friend. The range 1, 1 does not cut the two rows
  // down to one.
  EXPECT_EQ(onlineRows(w, 2, board, kPlEntriesFriends, 1, 1), (Rows{{3, 3, 80}, {5, 5, 60}}));
  EXPECT_STREQ(w.c(5).friendPersonaName(plOnlineUserId(4)), "U4");  // names come with entries
  // Ranges that cannot be asked for are refused at once.
  EXPECT_EQ(w.c(0).downloadEntries(board, kPlEntriesGlobal, 0, 3), 0u);
  // A return of 0 means no call was started, so there is nothing to await. Global ranges must
  // start at 1 or later and must not run backwards.
  EXPECT_EQ(w.c(0).downloadEntries(board, kPlEntriesGlobal, 4, 3), 0u);
  EXPECT_EQ(w.c(0).downloadEntries(board, 3, 1, 3), 0u);
  EXPECT_EQ(w.c(0).findOrCreateBoard("", kPlSortAscending, kPlDisplayNumeric), 0u);
  EXPECT_EQ(w.c(0).findOrCreateBoard("x", 3, kPlDisplayNumeric), 0u);
  EXPECT_EQ(w.c(0).uploadScore(board, 0, 1, nullptr, 0), 0u);
}

TEST(OnlineBoards, DetailsTravelWithTheEntry) {
  OnlineWorld w;
  w.add(1, "A");
  const uint64_t board = onlineBoard(w, 0, "0", kPlSortAscending);
  onlineUpload(w, 0, board, 1234, {2, 3});
  w.await(0, w.c(0).downloadEntries(board, kPlEntriesGlobal, 1, 9));
  const auto e = w.rec(0).last<PL_ONLINE_ENTRIES>(kPlOnlineEntriesDownloaded);
  ASSERT_EQ(e.count, 1);
  PL_ONLINE_ENTRY entry{};
  // The -1 values mark slots that were not written, which shows how far each copy went.
  int32_t details[3] = {-1, -1, -1};
  ASSERT_TRUE(w.c(0).downloadedEntry(e.entries, 0, &entry, details, 1));
  // The count is that of the stored details, 2, even though the buffer had room for 1.
  EXPECT_EQ(entry.detailCount, 2);
  EXPECT_EQ(details[0], 2);
  EXPECT_EQ(details[1], -1);  // room for one only
  ASSERT_TRUE(w.c(0).downloadedEntry(e.entries, 0, &entry, details, 3));
  EXPECT_EQ(details[1], 3);
  EXPECT_EQ(details[2], -1);
  EXPECT_FALSE(w.c(0).downloadedEntry(e.entries, 1, &entry, details, 3));
  EXPECT_FALSE(w.c(0).downloadedEntry(e.entries + 1, 0, &entry, details, 3));
}

// Two worlds use the same store path one after the other. The inner scope destroys the first
// before the second opens the file, which stands in for a restart.
TEST(OnlineAchievements, OneNoticePerNewAchievementAndKeptAcrossARestart) {
  OnlineTempDir dir;
  PL_ONLINE_SERVICE_CONFIG config;
  config.storePath = dir.file("store.db");
  {
    OnlineWorld w(config);
    ASSERT_TRUE(w.hub->service().durable());
    w.add(1, "A");
    // Starts as true so that the false checked below must have been written by the call.
    bool got = true;
    ASSERT_TRUE(w.c(0).achievement("Achievements01", &got));
    EXPECT_FALSE(got);
    EXPECT_TRUE(w.c(0).setAchievement("Achievements01"));
    EXPECT_TRUE(w.c(0).setAchievement("Achievements05"));
    EXPECT_TRUE(w.c(0).setAchievement("Achievements01"));
    // Set but not stored yet: not held.
    EXPECT_TRUE(w.c(0).achievement("Achievements01", &got));
    EXPECT_FALSE(got);
    EXPECT_TRUE(w.c(0).storeStats());
    EXPECT_EQ(w.rec(0).count(kPlOnlineAchievementStored), 0u);  // not inside the call
    w.pump();
    // Three calls set two different achievements, so the repeat of the first adds no notice.
    ASSERT_EQ(w.rec(0).count(kPlOnlineAchievementStored), 2u);
    EXPECT_TRUE(w.c(0).achievement("Achievements01", &got));
    EXPECT_TRUE(got);
    const auto s = w.rec(0).last<PL_ONLINE_ACHIEVEMENT_STORED>(kPlOnlineAchievementStored);
    EXPECT_EQ(s.gameId, kPlOnlineAppId);
    // The notice for 05 comes last although 01 was set again after it.
    EXPECT_STREQ(s.name, "Achievements05");
    EXPECT_EQ(s.curProgress, 0u);
    EXPECT_EQ(s.maxProgress, 0u);
    // One already held gives none.
    w.c(0).setAchievement("Achievements01");
    w.c(0).storeStats();
    w.pump();
    EXPECT_EQ(w.rec(0).count(kPlOnlineAchievementStored), 2u);
    EXPECT_FALSE(w.c(0).setAchievement(""));
    // One character over the longest name allowed.
    EXPECT_FALSE(w.c(0).achievement(std::string(kPlOnlineAchNameMax + 1, 'x').c_str(), &got));
    onlineBoard(w, 0, "5", kPlSortDescending);
    // Uses the id 1 directly, which relies on the board just created being the first in this new
    // store. The check by name at the end of the test fails if the score went to another board.
    onlineUpload(w, 0, 1, 77);
  }
  OnlineWorld again(config);
  again.add(1, "A");
  again.add(2, "B");
  bool got = false;
  again.c(0).achievement("Achievements05", &got);
  EXPECT_TRUE(got);
  again.c(1).achievement("Achievements05", &got);
  EXPECT_FALSE(got);
  // The store holds it: setting it again on a new client gives no notice.
  again.c(0).setAchievement("Achievements05");
  again.c(0).storeStats();
  again.pump();
  EXPECT_EQ(again.rec(0).count(kPlOnlineAchievementStored), 0u);
  // The board is looked up by name before the rows are fetched, and through B, so A's score must
  // come from the reopened store and not from anything A's client kept.
  EXPECT_EQ(onlineRows(again, 1, onlineBoard(again, 1, "5", kPlSortDescending), kPlEntriesGlobal, 1, 1),
            (Rows{{1, 1, 77}}));
}

TEST(OnlineAchievements, AStoreThatCannotBeReadIsLeftUntouched) {
  OnlineTempDir dir;
  const std::string path = dir.file("broken.db");
  const std::string junk(3000, 'j');
  // The temporary stream closes at the end of this statement, so all 3000 bytes are in the file
  // before the service opens it.
  std::ofstream(path, std::ios::binary) << junk;
  PL_ONLINE_SERVICE_CONFIG config;
  config.storePath = path;
  {
    OnlineWorld w(config);
    EXPECT_FALSE(w.hub->service().durable());
    w.add(1, "A");
    // The service goes on in memory.
    w.c(0).setAchievement("Achievements02");
    w.c(0).storeStats();
    w.pump();
    EXPECT_EQ(w.rec(0).count(kPlOnlineAchievementStored), 1u);
  }
  // Read only after the world is gone, so a write made during shutdown would be noticed too.
  std::ifstream in(path, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), junk);
}

}  // namespace
