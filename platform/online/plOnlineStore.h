// The lobby service's store in SQLite: users with their public keys,
// friends, leaderboards with their scores, and achievements. Every statement
// is prepared once with bound parameters. Changes are grouped: the first
// change opens a transaction and flush() commits it (the service flushes
// once per step), so a burst of uploads costs one commit, and with the
// write-ahead log in its "normal" sync mode a commit does not wait on the
// disk: the log is copied into the file (and synced) by a thread of the
// store's own, on a connection of its own, once a second. The log stays
// bounded: should that thread fall behind a stream of commits, the commit
// that leaves the log at its bound copies it itself; and a log left by a
// crash is folded into the file at open. A file that cannot be opened or
// written, is no database, fails its check, is empty, is another program's
// database (the store carries the service's number in its header) or has
// a damaged log (plOnlineStoreLog.h) is left untouched, and the store goes
// on empty in memory; problem() says which and why, in words the player
// can act on (a folder that cannot be written, a full disk). A new store is
// made owner-only, whole under a name of its own, then linked into place.
// A store of an older version keeps the keys its version's sign-in made,
// until their accounts move to keys of this version.
//
// Ranks come from an index kept in memory per board (every board's is built
// at open, so that no request waits for one):
// the board's rows sorted by its order, then by the time of the upload, then
// by account. An upload moves one row; a page is a slice.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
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
  // be used: the store is then empty in memory and problem() says why.
  bool open(const std::string& path);
  bool inMemory() const { return memory_; }
  // Why the last open failed ("" when it did not).
  const std::string& problem() const { return problem_; }

  // Commits the changes made since the last flush. False when they could
  // not be written: they are lost, and error() says why.
  bool flush();
  // Why the last flush failed.
  const std::string& error() const { return error_; }

  bool putUser(uint32_t account, const std::string& name);
  // The public key of an account (plOnlineSignIn.h; false: it has none).
  bool signer(uint32_t account, std::vector<uint8_t>* key);
  // Gives the account its key; the keys older versions kept of it go.
  bool putSigner(uint32_t account, const std::vector<uint8_t>& key);
  // The key an older version kept of an account that has none of this
  // version's yet: kOlderHashed, the hash of its key per service name;
  // kOlderSalted, its salted key and the salt; kOlderCount: none.
  enum Older { kOlderHashed, kOlderSalted, kOlderCount };
  Older olderKey(uint32_t account, std::vector<uint8_t>* kept, std::vector<uint8_t>* salt);
  // The accounts that have a key, of this version or an older one.
  size_t accountCount();
  std::string userName(uint32_t account);
  // Makes `friendAccount` a friend of account (one way). Without any row an
  // account counts every user as a friend.
  bool addFriend(uint32_t account, uint32_t friendAccount);

  bool findOrCreateBoard(uint32_t app, const std::string& name, int sort, int display, PL_STORE_BOARD* out);
  bool board(uint64_t id, PL_STORE_BOARD* out);
  // Gives a board the order and display it must have (a store written before
  // the service knew its boards may hold another).
  bool setBoardOrder(uint64_t id, int sort, int display);
  // method 1 keeps the better score (per the board's sort), 2 replaces it.
  PL_STORE_UPLOAD upload(uint64_t board, uint32_t account, int method, int32_t score,
                         const std::vector<int32_t>& details);
  // kind 0: global ranks start..end; 1: ranks around the account's own (none
  // when it has no score); 2: the account and its friends. At most max entries.
  bool entries(uint64_t board, int kind, uint32_t account, int32_t start, int32_t end, size_t max,
               std::vector<PL_STORE_ENTRY>* out);

  std::vector<std::string> achievements(uint32_t app, uint32_t account);
  // Whether the account holds a score on any board.
  bool hasScore(uint32_t account);
  // Sets every name achieved in one transaction; `newly` gets the names that
  // were not achieved before.
  bool setAchievements(uint32_t app, uint32_t account, const std::vector<std::string>& names, uint64_t time,
                       std::vector<std::string>* newly);

 private:
  enum Stmt {
    kPutUser, kUserName, kAddFriend, kFindBoard, kAddBoard, kBoardById, kBoardOrder, kScoreGet, kScorePut,
    kBoardRows, kFriendList, kAchList, kAchGet, kAchPut, kSignerGet, kSignerPut, kBoardIds, kStmtCount
  };
  // One row of a board's index: the score as an unsigned key in the board's
  // order, the upload's sequence number and the account.
  struct Row {
    uint32_t key;
    uint32_t updated;
    uint32_t account;
    bool operator<(const Row& o) const {
      if (key != o.key) return key < o.key;
      if (updated != o.updated) return updated < o.updated;
      return account < o.account;
    }
  };
  struct Index {
    int sort = 0;
    uint32_t nextUpdated = 1;
    std::vector<Row> rows;
  };
  bool openAt(const std::string& path);
  // Prepares the statements of the older versions' keys the file holds.
  bool prepareOlder();
  bool hasTable(const char* name);
  // Why the file at path could not be opened (it cannot be written, or what SQLite said).
  std::string whyNotOpened(const std::string& path);
  bool check();
  // Whether the file is this service's store (its number, or every table of
  // a store made before stores carried it, and no other; *numbered: it has
  // the number); problem_ says what it is when it is not.
  bool identify(bool* numbered);
  // Builds the index of every board in the file.
  bool loadIndexes();
  void startCheckpoints(const std::string& path);
  void stopCheckpoints();
  bool ready() const { return db_ && stmts_[kStmtCount - 1]; }
  void close();
  sqlite3_stmt* stmt(Stmt s);
  bool exec(const char* sql);
  bool begin();
  Index* index(uint64_t board);
  // The account's row of the board (false: none) with its score and details.
  bool row(uint64_t board, const Index& ix, uint32_t account, Row* out, int32_t* score,
           std::vector<int32_t>* details);
  bool entryAt(uint64_t board, const Index& ix, size_t at, PL_STORE_ENTRY* out);
  sqlite3* db_ = nullptr;
  std::string path_;     // the file's path ("" in memory)
  std::string guarded_;  // the file's path, closed in forked children
  sqlite3_stmt* stmts_[kStmtCount] = {};
  sqlite3_stmt* older_[kOlderCount][2] = {};  // read, drop
  sqlite3_stmt* count_ = nullptr;
  bool memory_ = true;
  bool open_ = false;  // a transaction is open
  std::string problem_;
  std::string error_;
  std::map<uint64_t, Index> indexes_;
  std::thread checkpointer_;
  std::mutex checkpointMutex_;
  std::condition_variable checkpointWake_;
  bool checkpointStop_ = false;
};
