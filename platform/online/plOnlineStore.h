// The lobby service's store in SQLite: users, friends, leaderboards with
// their scores, and achievements. Every statement is prepared once with
// bound parameters; every change is one transaction. A file that cannot be
// opened or read is reported once and left untouched, and the store goes on
// empty in memory.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

struct PL_STORE_BOARD {
  uint64_t id = 0;
  int sort = 0;
  int display = 0;
};
struct PL_STORE_UPLOAD {
  bool success = false;
  bool changed = false;
  int32_t score = 0;     // the score kept
  int32_t rankNew = 0;   // 1-based; 0 none
  int32_t rankOld = 0;
};
struct PL_STORE_ENTRY {
  uint32_t account = 0;
  int32_t rank = 0;  // 1-based global rank
  int32_t score = 0;
  std::vector<int32_t> details;
};

class PlOnlineStore {
 public:
  PlOnlineStore() = default;
  ~PlOnlineStore();
  PlOnlineStore(const PlOnlineStore&) = delete;
  PlOnlineStore& operator=(const PlOnlineStore&) = delete;

  // Opens path ("" or ":memory:": in memory). False when the file could not
  // be used: the store is then empty in memory and the reason was printed.
  bool open(const std::string& path);
  bool inMemory() const { return memory_; }

  bool putUser(uint32_t account, const std::string& name);
  std::string userName(uint32_t account);
  // Makes `friendAccount` a friend of account (one way). Without any row an
  // account counts every user as a friend.
  bool addFriend(uint32_t account, uint32_t friendAccount);

  bool findOrCreateBoard(uint32_t app, const std::string& name, int sort, int display, PL_STORE_BOARD* out);
  bool board(uint64_t id, PL_STORE_BOARD* out);
  // method 1 keeps the better score (per the board's sort), 2 replaces it.
  PL_STORE_UPLOAD upload(uint64_t board, uint32_t account, int method, int32_t score,
                         const std::vector<int32_t>& details);
  // kind 0: global ranks start..end; 1: ranks around the account's own (none
  // when it has no score); 2: the account and its friends. At most max entries.
  bool entries(uint64_t board, int kind, uint32_t account, int32_t start, int32_t end, size_t max,
               std::vector<PL_STORE_ENTRY>* out);

  std::vector<std::string> achievements(uint32_t app, uint32_t account);
  // Sets every name achieved in one transaction; `newly` gets the names that
  // were not achieved before.
  bool setAchievements(uint32_t app, uint32_t account, const std::vector<std::string>& names, uint64_t time,
                       std::vector<std::string>* newly);

 private:
  enum Stmt {
    kPutUser, kUserName, kAddFriend, kFindBoard, kAddBoard, kBoardById, kScoreGet, kScorePut, kNextUpdated,
    kRankAsc, kRankDesc, kFriendCount, kIsFriend, kAchList, kAchGet, kAchPut, kStmtCount
  };
  bool openAt(const std::string& path);
  bool ready() const { return db_ && stmts_[kStmtCount - 1]; }
  void close();
  sqlite3_stmt* stmt(Stmt s);
  bool exec(const char* sql);
  bool ranked(uint64_t board, int sort, std::vector<PL_STORE_ENTRY>* out);
  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmts_[kStmtCount] = {};
  bool memory_ = true;
};
