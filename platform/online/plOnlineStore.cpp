#include "platform/online/plOnlineStore.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>

#include "platform/online/plOnlineTypes.h"

namespace {

const char* const kStoreSchema =
    "CREATE TABLE IF NOT EXISTS users (account INTEGER PRIMARY KEY, name TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS friends (account INTEGER NOT NULL, friend INTEGER NOT NULL,"
    " PRIMARY KEY (account, friend));"
    "CREATE TABLE IF NOT EXISTS boards (id INTEGER PRIMARY KEY AUTOINCREMENT, app INTEGER NOT NULL,"
    " name TEXT NOT NULL, sort INTEGER NOT NULL, display INTEGER NOT NULL, UNIQUE (app, name));"
    "CREATE TABLE IF NOT EXISTS scores (board INTEGER NOT NULL, account INTEGER NOT NULL,"
    " score INTEGER NOT NULL, details BLOB, updated INTEGER NOT NULL, PRIMARY KEY (board, account));"
    "CREATE TABLE IF NOT EXISTS achievements (app INTEGER NOT NULL, account INTEGER NOT NULL,"
    " name TEXT NOT NULL, achieved INTEGER NOT NULL, time INTEGER NOT NULL, PRIMARY KEY (app, account, name));";

// Indexed by PlOnlineStore::Stmt.
const char* const kStoreSql[] = {
    "INSERT INTO users (account, name) VALUES (?1, ?2) ON CONFLICT (account) DO UPDATE SET name = ?2",
    "SELECT name FROM users WHERE account = ?1",
    "INSERT OR IGNORE INTO friends (account, friend) VALUES (?1, ?2)",
    "SELECT id, sort, display FROM boards WHERE app = ?1 AND name = ?2",
    "INSERT INTO boards (app, name, sort, display) VALUES (?1, ?2, ?3, ?4)",
    "SELECT id, sort, display FROM boards WHERE id = ?1",
    "SELECT score FROM scores WHERE board = ?1 AND account = ?2",
    "INSERT INTO scores (board, account, score, details, updated) VALUES (?1, ?2, ?3, ?4, ?5)"
    " ON CONFLICT (board, account) DO UPDATE SET score = ?3, details = ?4, updated = ?5",
    "SELECT COALESCE(MAX(updated), 0) + 1 FROM scores WHERE board = ?1",
    "SELECT account, score, details FROM scores WHERE board = ?1 ORDER BY score ASC, updated ASC, account ASC",
    "SELECT account, score, details FROM scores WHERE board = ?1 ORDER BY score DESC, updated ASC, account ASC",
    "SELECT COUNT(*) FROM friends WHERE account = ?1",
    "SELECT 1 FROM friends WHERE account = ?1 AND friend = ?2",
    "SELECT name FROM achievements WHERE app = ?1 AND account = ?2 AND achieved = 1 ORDER BY name",
    "SELECT achieved FROM achievements WHERE app = ?1 AND account = ?2 AND name = ?3",
    "INSERT INTO achievements (app, account, name, achieved, time) VALUES (?1, ?2, ?3, 1, ?4)"
    " ON CONFLICT (app, account, name) DO UPDATE SET achieved = 1, time = ?4",
};

// Resets a statement when it goes out of scope, so that it never holds a
// read lock or a half-run step.
struct StoreStep {
  sqlite3_stmt* s;
  explicit StoreStep(sqlite3_stmt* stmt) : s(stmt) {}
  ~StoreStep() {
    if (s) {
      sqlite3_reset(s);
      sqlite3_clear_bindings(s);
    }
  }
};

std::vector<uint8_t> detailBytes(const std::vector<int32_t>& details) {
  std::vector<uint8_t> b;
  for (int32_t d : details) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(uint32_t(d) >> (8 * i)));
  }
  return b;
}

// Details read back from the file: a blob of whole 32-bit values, at most
// the limit; anything else counts as none.
std::vector<int32_t> detailsFrom(const void* blob, int size) {
  std::vector<int32_t> out;
  if (!blob || size <= 0 || size % 4 != 0 || size_t(size) / 4 > kPlOnlineDetailMax) return out;
  const uint8_t* p = static_cast<const uint8_t*>(blob);
  for (int i = 0; i < size; i += 4) {
    out.push_back(int32_t(uint32_t(p[i]) | uint32_t(p[i + 1]) << 8 | uint32_t(p[i + 2]) << 16 |
                          uint32_t(p[i + 3]) << 24));
  }
  return out;
}

bool storeBetter(int sort, int32_t a, int32_t b) {
  return sort == kPlSortAscending ? a < b : a > b;
}

}  // namespace

PlOnlineStore::~PlOnlineStore() {
  close();
}

void PlOnlineStore::close() {
  for (sqlite3_stmt*& s : stmts_) {
    if (s) sqlite3_finalize(s);
    s = nullptr;
  }
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
}

bool PlOnlineStore::exec(const char* sql) {
  return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

sqlite3_stmt* PlOnlineStore::stmt(Stmt s) {
  return stmts_[s];
}

bool PlOnlineStore::openAt(const std::string& path) {
  close();
  const bool memory = path.empty() || path == ":memory:";
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  if (sqlite3_open_v2(memory ? ":memory:" : path.c_str(), &db_, flags, nullptr) != SQLITE_OK) return false;
  sqlite3_busy_timeout(db_, 2000);
  // Reading the schema first finds a file that is no database before
  // anything is written to it.
  if (!exec("SELECT COUNT(*) FROM sqlite_master")) return false;
  if (!memory && !exec("PRAGMA journal_mode = WAL")) return false;
  if (!exec(kStoreSchema)) return false;
  static_assert(sizeof(kStoreSql) / sizeof(kStoreSql[0]) == kStmtCount);
  for (int i = 0; i < kStmtCount; ++i) {
    if (sqlite3_prepare_v2(db_, kStoreSql[i], -1, &stmts_[i], nullptr) != SQLITE_OK) return false;
  }
  memory_ = memory;
  return true;
}

bool PlOnlineStore::open(const std::string& path) {
  if (openAt(path)) return true;
  std::fprintf(stderr, "online store %s: %s; the service goes on with an empty store in memory.\n",
               path.c_str(), db_ ? sqlite3_errmsg(db_) : "cannot be opened");
  openAt("");
  return false;
}

bool PlOnlineStore::putUser(uint32_t account, const std::string& name) {
  if (!ready()) return false;
  StoreStep q(stmt(kPutUser));
  sqlite3_bind_int64(q.s, 1, account);
  sqlite3_bind_text(q.s, 2, name.data(), int(name.size()), SQLITE_TRANSIENT);
  return sqlite3_step(q.s) == SQLITE_DONE;
}

std::string PlOnlineStore::userName(uint32_t account) {
  if (!ready()) return {};
  StoreStep q(stmt(kUserName));
  sqlite3_bind_int64(q.s, 1, account);
  if (sqlite3_step(q.s) != SQLITE_ROW) return {};
  const unsigned char* t = sqlite3_column_text(q.s, 0);
  std::string name = t ? reinterpret_cast<const char*>(t) : "";
  if (name.size() > kPlOnlineNameMax) name.resize(kPlOnlineNameMax);
  return name;
}

bool PlOnlineStore::addFriend(uint32_t account, uint32_t friendAccount) {
  if (!ready()) return false;
  StoreStep q(stmt(kAddFriend));
  sqlite3_bind_int64(q.s, 1, account);
  sqlite3_bind_int64(q.s, 2, friendAccount);
  return sqlite3_step(q.s) == SQLITE_DONE;
}

bool PlOnlineStore::findOrCreateBoard(uint32_t app, const std::string& name, int sort, int display,
                                      PL_STORE_BOARD* out) {
  if (!ready()) return false;
  for (int attempt = 0; attempt < 2; ++attempt) {
    {
      StoreStep q(stmt(kFindBoard));
      sqlite3_bind_int64(q.s, 1, app);
      sqlite3_bind_text(q.s, 2, name.data(), int(name.size()), SQLITE_TRANSIENT);
      if (sqlite3_step(q.s) == SQLITE_ROW) {
        out->id = uint64_t(sqlite3_column_int64(q.s, 0));
        out->sort = sqlite3_column_int(q.s, 1);
        out->display = sqlite3_column_int(q.s, 2);
        // A board read back from the file keeps to the values a board can have.
        if (out->sort != kPlSortAscending && out->sort != kPlSortDescending) out->sort = kPlSortDescending;
        return out->id != 0;
      }
    }
    if (attempt) break;
    StoreStep q(stmt(kAddBoard));
    sqlite3_bind_int64(q.s, 1, app);
    sqlite3_bind_text(q.s, 2, name.data(), int(name.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(q.s, 3, sort);
    sqlite3_bind_int(q.s, 4, display);
    if (sqlite3_step(q.s) != SQLITE_DONE) return false;
  }
  return false;
}

bool PlOnlineStore::board(uint64_t id, PL_STORE_BOARD* out) {
  if (!ready()) return false;
  StoreStep q(stmt(kBoardById));
  sqlite3_bind_int64(q.s, 1, sqlite3_int64(id));
  if (sqlite3_step(q.s) != SQLITE_ROW) return false;
  out->id = id;
  out->sort = sqlite3_column_int(q.s, 1);
  out->display = sqlite3_column_int(q.s, 2);
  if (out->sort != kPlSortAscending && out->sort != kPlSortDescending) out->sort = kPlSortDescending;
  return true;
}

bool PlOnlineStore::ranked(uint64_t board, int sort, std::vector<PL_STORE_ENTRY>* out) {
  StoreStep q(stmt(sort == kPlSortAscending ? kRankAsc : kRankDesc));
  if (!q.s) return false;
  sqlite3_bind_int64(q.s, 1, sqlite3_int64(board));
  out->clear();
  int rc;
  while ((rc = sqlite3_step(q.s)) == SQLITE_ROW) {
    PL_STORE_ENTRY e;
    const sqlite3_int64 account = sqlite3_column_int64(q.s, 0);
    const sqlite3_int64 score = sqlite3_column_int64(q.s, 1);
    if (account <= 0 || account > int64_t(UINT32_MAX) || score < INT32_MIN || score > INT32_MAX) continue;
    e.account = uint32_t(account);
    e.score = int32_t(score);
    e.rank = int32_t(out->size() + 1);
    e.details = detailsFrom(sqlite3_column_blob(q.s, 2), sqlite3_column_bytes(q.s, 2));
    out->push_back(std::move(e));
    if (out->size() >= size_t(kPlOnlineRankMax)) break;
  }
  return rc == SQLITE_DONE || rc == SQLITE_ROW;
}

PL_STORE_UPLOAD PlOnlineStore::upload(uint64_t boardId, uint32_t account, int method, int32_t score,
                                      const std::vector<int32_t>& details) {
  PL_STORE_UPLOAD r;
  PL_STORE_BOARD b;
  if (!board(boardId, &b)) return r;
  std::vector<PL_STORE_ENTRY> before;
  if (!ranked(boardId, b.sort, &before)) return r;
  for (const PL_STORE_ENTRY& e : before) {
    if (e.account == account) r.rankOld = e.rank;
  }
  const PL_STORE_ENTRY* old = r.rankOld ? &before[size_t(r.rankOld - 1)] : nullptr;
  r.score = score;
  if (method == kPlUploadKeepBest && old && !storeBetter(b.sort, score, old->score)) {
    r.success = true;
    r.score = old->score;
    r.rankNew = r.rankOld;
    return r;
  }
  if (!exec("BEGIN IMMEDIATE")) return r;
  bool ok = true;
  sqlite3_int64 updated = 1;
  {
    StoreStep q(stmt(kNextUpdated));
    sqlite3_bind_int64(q.s, 1, sqlite3_int64(boardId));
    ok = sqlite3_step(q.s) == SQLITE_ROW;
    if (ok) updated = sqlite3_column_int64(q.s, 0);
  }
  if (ok) {
    StoreStep q(stmt(kScorePut));
    const std::vector<uint8_t> blob = detailBytes(details);
    sqlite3_bind_int64(q.s, 1, sqlite3_int64(boardId));
    sqlite3_bind_int64(q.s, 2, account);
    sqlite3_bind_int64(q.s, 3, score);
    sqlite3_bind_blob(q.s, 4, blob.data(), int(blob.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(q.s, 5, updated);
    ok = sqlite3_step(q.s) == SQLITE_DONE;
  }
  if (!ok || !exec("COMMIT")) {
    exec("ROLLBACK");
    return r;
  }
  r.success = true;
  r.changed = true;
  std::vector<PL_STORE_ENTRY> after;
  if (ranked(boardId, b.sort, &after)) {
    for (const PL_STORE_ENTRY& e : after) {
      if (e.account == account) r.rankNew = e.rank;
    }
  }
  return r;
}

bool PlOnlineStore::entries(uint64_t boardId, int kind, uint32_t account, int32_t start, int32_t end, size_t max,
                            std::vector<PL_STORE_ENTRY>* out) {
  out->clear();
  PL_STORE_BOARD b;
  if (!board(boardId, &b)) return false;
  std::vector<PL_STORE_ENTRY> all;
  if (!ranked(boardId, b.sort, &all)) return false;
  const int64_t total = int64_t(all.size());
  int64_t first = 0, last = -1;  // 1-based ranks
  if (kind == kPlEntriesGlobal) {
    first = start;
    last = end;
  } else if (kind == kPlEntriesAroundUser) {
    int64_t own = 0;
    for (const PL_STORE_ENTRY& e : all) {
      if (e.account == account) own = e.rank;
    }
    if (own == 0) return true;
    first = own + start;
    last = own + end;
  } else {
    bool anyFriends = false;
    {
      StoreStep q(stmt(kFriendCount));
      sqlite3_bind_int64(q.s, 1, account);
      anyFriends = sqlite3_step(q.s) == SQLITE_ROW && sqlite3_column_int64(q.s, 0) > 0;
    }
    for (const PL_STORE_ENTRY& e : all) {
      if (out->size() >= max) break;
      bool take = e.account == account || !anyFriends;
      if (!take) {
        StoreStep q(stmt(kIsFriend));
        sqlite3_bind_int64(q.s, 1, account);
        sqlite3_bind_int64(q.s, 2, e.account);
        take = sqlite3_step(q.s) == SQLITE_ROW;
      }
      if (take) out->push_back(e);
    }
    return true;
  }
  first = std::max<int64_t>(first, 1);
  last = std::min<int64_t>(last, total);
  for (int64_t r = first; r <= last && out->size() < max; ++r) out->push_back(all[size_t(r - 1)]);
  return true;
}

std::vector<std::string> PlOnlineStore::achievements(uint32_t app, uint32_t account) {
  std::vector<std::string> names;
  if (!ready()) return names;
  StoreStep q(stmt(kAchList));
  sqlite3_bind_int64(q.s, 1, app);
  sqlite3_bind_int64(q.s, 2, account);
  while (sqlite3_step(q.s) == SQLITE_ROW && names.size() < kPlOnlineAchMax) {
    const unsigned char* t = sqlite3_column_text(q.s, 0);
    std::string name = t ? reinterpret_cast<const char*>(t) : "";
    if (!name.empty() && name.size() <= kPlOnlineAchNameMax) names.push_back(std::move(name));
  }
  return names;
}

bool PlOnlineStore::setAchievements(uint32_t app, uint32_t account, const std::vector<std::string>& names,
                                    uint64_t time, std::vector<std::string>* newly) {
  newly->clear();
  if (!ready() || !exec("BEGIN IMMEDIATE")) return false;
  bool ok = true;
  for (const std::string& name : names) {
    bool held = false;
    {
      StoreStep q(stmt(kAchGet));
      sqlite3_bind_int64(q.s, 1, app);
      sqlite3_bind_int64(q.s, 2, account);
      sqlite3_bind_text(q.s, 3, name.data(), int(name.size()), SQLITE_TRANSIENT);
      held = sqlite3_step(q.s) == SQLITE_ROW && sqlite3_column_int(q.s, 0) == 1;
    }
    if (held) continue;
    StoreStep q(stmt(kAchPut));
    sqlite3_bind_int64(q.s, 1, app);
    sqlite3_bind_int64(q.s, 2, account);
    sqlite3_bind_text(q.s, 3, name.data(), int(name.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(q.s, 4, sqlite3_int64(time));
    if (sqlite3_step(q.s) != SQLITE_DONE) {
      ok = false;
      break;
    }
    if (std::find(newly->begin(), newly->end(), name) == newly->end()) newly->push_back(name);
  }
  if (!ok || !exec("COMMIT")) {
    exec("ROLLBACK");
    newly->clear();
    return false;
  }
  return true;
}
