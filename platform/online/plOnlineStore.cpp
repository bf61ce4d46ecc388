#include "platform/online/plOnlineStore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/online/plOnlineSecret.h"
#include "platform/online/plOnlineStoreLog.h"
#include "platform/online/plOnlineTypes.h"
#include "platform/plChildGuard.h"
#include "platform/plHostFile.h"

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
    " name TEXT NOT NULL, achieved INTEGER NOT NULL, time INTEGER NOT NULL, PRIMARY KEY (app, account, name));"
    "CREATE TABLE IF NOT EXISTS signers (account INTEGER PRIMARY KEY, public BLOB NOT NULL);";
// Gives a store the service's number.
const char* const kStoreNumber = "PRAGMA application_id = 1264144211";  // kStoreAppId

// The number in a store's header that says it is the lobby service's ("KYOS").
constexpr int64_t kStoreAppId = 0x4B594F53;
// The tables of a store made before stores carried their number: these
// five, and the keys of the sign-in of its version ("keys", or "secrets"
// before it). A file without the number is taken as a store only when it
// holds these tables and no other.
const char* const kStoreOlderTables[] = {"users", "friends", "boards", "scores", "achievements"};
const char* const kStoreOlderKeyTables[] = {"keys", "secrets"};
// Tables a store may hold besides (SQLite's own for AUTOINCREMENT).
const char* const kStoreOtherTables[] = {"signers", "sqlite_sequence"};
// A log larger than this is opened without a look at its frames.
constexpr off_t kStoreLogChecked = 64 << 20;

// The log kept beside the file: a commit that leaves it at 1 000 pages (4 KB
// each) or more copies it into the file itself, and a log that starts over
// is cut back to 1 MB.
const char* const kStoreLogPragmas = "PRAGMA wal_autocheckpoint = 1000; PRAGMA journal_size_limit = 1048576";
// Checkpoints one wake of the store's thread may run back to back.
constexpr int kStoreCheckpointPasses = 4;

// Indexed by PlOnlineStore::Stmt.
const char* const kStoreSql[] = {
    "INSERT INTO users (account, name) VALUES (?1, ?2) ON CONFLICT (account) DO UPDATE SET name = ?2",
    "SELECT name FROM users WHERE account = ?1",
    "INSERT OR IGNORE INTO friends (account, friend) VALUES (?1, ?2)",
    "SELECT id, sort, display FROM boards WHERE app = ?1 AND name = ?2",
    "INSERT INTO boards (app, name, sort, display) VALUES (?1, ?2, ?3, ?4)",
    "SELECT id, sort, display FROM boards WHERE id = ?1",
    "UPDATE boards SET sort = ?2, display = ?3 WHERE id = ?1",
    "SELECT score, updated, details FROM scores WHERE board = ?1 AND account = ?2",
    "INSERT INTO scores (board, account, score, details, updated) VALUES (?1, ?2, ?3, ?4, ?5)"
    " ON CONFLICT (board, account) DO UPDATE SET score = ?3, details = ?4, updated = ?5",
    "SELECT account, score, updated FROM scores WHERE board = ?1",
    "SELECT friend FROM friends WHERE account = ?1 LIMIT 1000",
    "SELECT name FROM achievements WHERE app = ?1 AND account = ?2 AND achieved = 1 ORDER BY name",
    "SELECT achieved FROM achievements WHERE app = ?1 AND account = ?2 AND name = ?3",
    "INSERT INTO achievements (app, account, name, achieved, time) VALUES (?1, ?2, ?3, 1, ?4)"
    " ON CONFLICT (app, account, name) DO UPDATE SET achieved = 1, time = ?4",
    "SELECT public FROM signers WHERE account = ?1",
    "INSERT INTO signers (account, public) VALUES (?1, ?2) ON CONFLICT (account) DO UPDATE SET public = ?2",
    "SELECT id FROM boards",
};

// The sign-in keys of older versions, in a store that holds their tables
// (indexed by PlOnlineStore::Older): read, and dropped when their account
// moves to a key of this version.
const char* const kStoreOlderSql[][2] = {
    {"SELECT stored FROM keys WHERE account = ?1", "DELETE FROM keys WHERE account = ?1"},
    {"SELECT salt, hash FROM secrets WHERE account = ?1", "DELETE FROM secrets WHERE account = ?1"},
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

// A score as a key that sorts the board's best first.
uint32_t storeKey(int sort, int32_t score) {
  const uint32_t k = uint32_t(score) ^ 0x80000000u;
  return sort == kPlSortAscending ? k : ~k;
}

// A value read back from the file, when it fits what the index keeps.
bool storeFits(sqlite3_int64 account, sqlite3_int64 score, sqlite3_int64 updated) {
  return account > 0 && account <= int64_t(UINT32_MAX) && score >= INT32_MIN && score <= INT32_MAX &&
         updated >= 0 && updated < int64_t(UINT32_MAX);
}

// The store's files: the file, its write-ahead log and the log's index.
const char* const kStoreFileEndings[] = {"", "-wal", "-shm"};

// The folder a file is in.
std::string storeFolder(const std::string& path) {
  const std::string folder = std::filesystem::path(path).parent_path().string();
  return folder.empty() ? "." : folder;
}

// Why SQLite failed on the store at path, as a line says it: a full disk or
// the limit on a file's size in words the player can act on (SQLite's own
// are "disk I/O error"), else SQLite's words.
std::string storeFault(sqlite3* db, const std::string& path) {
  if (!db) return "out of memory";
  const int code = sqlite3_errcode(db);
  const int err = sqlite3_system_errno(db);
  if (err == ENOSPC || err == EDQUOT || err == EFBIG) return plOnlineWriteError(err);
  if (code == SQLITE_FULL || code == SQLITE_IOERR) {
    // What the system said of the write is often gone by now: the folder's
    // free space and the limit on a file's size tell.
    struct statvfs fs{};
    if (statvfs(storeFolder(path).c_str(), &fs) == 0 && uint64_t(fs.f_bavail) * fs.f_frsize < (4u << 20)) {
      return plOnlineWriteError(ENOSPC);
    }
    rlimit limit{};
    if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) return plOnlineWriteError(EFBIG);
  }
  std::string why = sqlite3_errmsg(db);
  if (err != 0 && (code == SQLITE_IOERR || code == SQLITE_CANTOPEN || code == SQLITE_READONLY)) {
    why += std::string(": ") + std::strerror(err);
  }
  return why;
}

// Makes a new store at path, readable and writable by its owner only: its
// tables are made under a name of its own, which is then linked into place,
// so that a store file, once there, is whole, and of copies starting at once
// on a fresh folder the first makes the store and the others open it. (SQLite
// gives the log and its index the file's mode.) False with *why when it
// could not be made.
bool storeCreate(const std::string& path, std::string* why) {
  std::string tmp = path + ".new-XXXXXX";
  const int fd = mkostemp(tmp.data(), O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    *why = err == ENOENT ? "cannot be made: its folder " + storeFolder(path) + " does not exist"
                         : "cannot be made in " + storeFolder(path) + " (" + plOnlineWriteError(err) + ")";
    return false;
  }
  bool ok = fchmod(fd, 0600) == 0;
  ok = ::close(fd) == 0 && ok;
  sqlite3* db = nullptr;
  ok = ok && sqlite3_open_v2(tmp.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK &&
       sqlite3_exec(db, kStoreSchema, nullptr, nullptr, nullptr) == SQLITE_OK &&
       sqlite3_exec(db, kStoreNumber, nullptr, nullptr, nullptr) == SQLITE_OK;
  if (!ok) *why = "cannot be made (" + storeFault(db, path) + ")";
  sqlite3_close(db);
  if (ok && link(tmp.c_str(), path.c_str()) != 0 && errno != EEXIST) {
    *why = "cannot be made (" + plOnlineWriteError(errno) + ")";
    ok = false;
  }
  for (const char* ending : {"", "-journal"}) unlink((tmp + ending).c_str());
  return ok;
}

// False, with *why, when the store's log is damaged (plOnlineStoreLog.h).
bool storeLogWhole(const std::string& path, std::string* why) {
  const std::string log = path + "-wal";
  PlOpenFail fail = PlOpenFail::kNone;
  std::string refused;
  const int fd = plOpenFile(log, O_RDONLY, &fail, &refused);
  if (fail == PlOpenFail::kNotAFile) {
    *why = "its log " + log + " is " + refused;
    return false;
  }
  if (fd < 0) return true;
  struct stat st{};
  std::vector<uint8_t> bytes;
  bool read = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kStoreLogChecked;
  if (read) {
    bytes.resize(size_t(st.st_size));
    read = ::read(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
  }
  ::close(fd);
  std::string damage;
  if (!read || plOnlineStoreLogWhole(bytes.data(), bytes.size(), &damage)) return true;
  *why = "its log " + log + " is damaged: " + damage + " (move the log away to open the store as it was before)";
  return false;
}

// Takes from an existing store's files what anyone but their owner may do,
// and says so once.
void storeOwnerOnly(const std::string& path) {
  std::string loose;
  for (const char* ending : kStoreFileEndings) {
    struct stat st{};
    const std::string file = path + ending;
    if (stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 077) &&
        chmod(file.c_str(), st.st_mode & 0700) == 0) {
      char mode[8];
      std::snprintf(mode, sizeof mode, "%03o", unsigned(st.st_mode & 0777));
      loose += std::string(loose.empty() ? "" : ", ") + file + " (mode " + mode + ")";
    }
  }
  if (!loose.empty()) {
    std::fprintf(stderr, "online store %s: was readable by others: %s; made readable by its owner only.\n",
                 path.c_str(), loose.c_str());
  }
}

}  // namespace

PlOnlineStore::~PlOnlineStore() {
  close();
}

void PlOnlineStore::startCheckpoints(const std::string& path) {
  checkpointStop_ = false;
  checkpointer_ = std::thread([this, path] {
    sqlite3* db = nullptr;
    // A connection opens the log only once it has read the database; until
    // then a checkpoint on it copies nothing.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK &&
        sqlite3_exec(db, "SELECT COUNT(*) FROM sqlite_master", nullptr, nullptr, nullptr) == SQLITE_OK) {
      sqlite3_busy_timeout(db, 1000);
      std::unique_lock<std::mutex> lock(checkpointMutex_);
      while (!checkpointStop_) {
        checkpointWake_.wait_for(lock, std::chrono::seconds(1));
        lock.unlock();
        // Passive: never waits for the service's connection. Commits made
        // while it copied are copied at once after, so that the log is
        // whole in the file more often; the next change then starts the log
        // over (cut back to its limit).
        for (int pass = 0; pass < kStoreCheckpointPasses; ++pass) {
          int logged = 0, copied = 0;
          if (sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logged, &copied) != SQLITE_OK ||
              copied >= logged) {
            break;
          }
        }
        lock.lock();
      }
    }
    sqlite3_close(db);
  });
}

void PlOnlineStore::stopCheckpoints() {
  if (!checkpointer_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(checkpointMutex_);
    checkpointStop_ = true;
  }
  checkpointWake_.notify_all();
  checkpointer_.join();
}

void PlOnlineStore::close() {
  if (open_) flush();
  stopCheckpoints();
  indexes_.clear();
  for (sqlite3_stmt*& s : stmts_) {
    if (s) sqlite3_finalize(s);
    s = nullptr;
  }
  for (auto& pair : older_) {
    for (sqlite3_stmt*& s : pair) {
      if (s) sqlite3_finalize(s);
      s = nullptr;
    }
  }
  if (count_) sqlite3_finalize(count_);
  count_ = nullptr;
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
  if (!guarded_.empty()) plChildGuardForget(guarded_);
  guarded_.clear();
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
  if (!memory) {
    // A file that is there must be a store, whole: it is looked at before
    // SQLite takes it (SQLite would make an empty file a new store, and
    // drop a damaged log's frames from the first bad one on).
    struct stat st{};
    if (stat(path.c_str(), &st) != 0) {
      if (errno != ENOENT || !storeCreate(path, &problem_)) return false;
    } else if (S_ISREG(st.st_mode) && st.st_size == 0) {
      problem_ = "an empty file (0 bytes), not a store of the lobby service";
      return false;
    }
    if (!storeLogWhole(path, &problem_)) return false;
  }
  const int flags = SQLITE_OPEN_READWRITE | (memory ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX;
  path_ = memory ? "" : path;
  if (!memory) {
    // A forked child keeps neither the file nor its log open.
    std::error_code ec;
    guarded_ = std::filesystem::weakly_canonical(path, ec).string();
    if (ec) guarded_ = path;
    plChildGuardCloseOnFork(guarded_);
  }
  if (sqlite3_open_v2(memory ? ":memory:" : path.c_str(), &db_, flags, nullptr) != SQLITE_OK) return false;
  sqlite3_busy_timeout(db_, 2000);
  // Reading the schema first finds a file that is no database before
  // anything is written to it.
  if (!exec("SELECT COUNT(*) FROM sqlite_master")) return false;
  // SQLite opens a file it may not write for reading only.
  if (!memory && sqlite3_db_readonly(db_, "main") == 1) return false;
  bool numbered = false;
  if (!memory && (!check() || !identify(&numbered))) return false;
  if (!memory) storeOwnerOnly(path);
  // The log is copied into the file by the store's own thread; should it
  // fall behind, a commit that leaves the log past its bound copies it
  // itself.
  if (!memory && (!exec("PRAGMA journal_mode = WAL") || !exec("PRAGMA synchronous = NORMAL") ||
                  !exec(kStoreLogPragmas))) {
    return false;
  }
  // A run after a crash starts from the log folded back in whole (unless
  // another process holds the file: then the log is copied as it goes).
  if (!memory) sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
  if (!exec(kStoreSchema) || (!memory && !numbered && !exec(kStoreNumber))) return false;
  static_assert(sizeof(kStoreSql) / sizeof(kStoreSql[0]) == kStmtCount);
  for (int i = 0; i < kStmtCount; ++i) {
    if (sqlite3_prepare_v2(db_, kStoreSql[i], -1, &stmts_[i], nullptr) != SQLITE_OK) return false;
  }
  if (!prepareOlder()) return false;
  memory_ = memory;
  if (!loadIndexes()) return false;
  if (!memory) startCheckpoints(path);
  return true;
}

bool PlOnlineStore::prepareOlder() {
  static_assert(sizeof(kStoreOlderSql) / sizeof(kStoreOlderSql[0]) == kOlderCount);
  std::string count = "SELECT COUNT(*) FROM (SELECT account FROM signers";
  for (int i = 0; i < kOlderCount; ++i) {
    if (!hasTable(kStoreOlderKeyTables[i])) continue;
    for (int k = 0; k < 2; ++k) {
      if (sqlite3_prepare_v2(db_, kStoreOlderSql[i][k], -1, &older_[i][k], nullptr) != SQLITE_OK) return false;
    }
    count += std::string(" UNION SELECT account FROM ") + kStoreOlderKeyTables[i];
  }
  count += ")";
  return sqlite3_prepare_v2(db_, count.c_str(), -1, &count_, nullptr) == SQLITE_OK;
}

bool PlOnlineStore::hasTable(const char* name) {
  sqlite3_stmt* q = nullptr;
  bool found = false;
  if (sqlite3_prepare_v2(db_, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1", -1, &q, nullptr) ==
      SQLITE_OK) {
    sqlite3_bind_text(q, 1, name, -1, SQLITE_STATIC);
    found = sqlite3_step(q) == SQLITE_ROW;
  }
  sqlite3_finalize(q);
  return found;
}

bool PlOnlineStore::loadIndexes() {
  indexes_.clear();
  std::vector<uint64_t> ids;
  {
    StoreStep q(stmt(kBoardIds));
    while (sqlite3_step(q.s) == SQLITE_ROW) ids.push_back(uint64_t(sqlite3_column_int64(q.s, 0)));
  }
  for (uint64_t id : ids) {
    if (!index(id)) return false;
  }
  return true;
}

bool PlOnlineStore::check() {
  sqlite3_stmt* q = nullptr;
  if (sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &q, nullptr) != SQLITE_OK) return false;
  bool ok = sqlite3_step(q) == SQLITE_ROW;
  const unsigned char* t = ok ? sqlite3_column_text(q, 0) : nullptr;
  ok = t && std::strcmp(reinterpret_cast<const char*>(t), "ok") == 0;
  if (!ok && t) problem_ = std::string("damaged (") + reinterpret_cast<const char*>(t) + ")";
  sqlite3_finalize(q);
  return ok;
}

bool PlOnlineStore::identify(bool* numbered) {
  sqlite3_stmt* q = nullptr;
  int64_t id = -1;
  if (sqlite3_prepare_v2(db_, "PRAGMA application_id", -1, &q, nullptr) == SQLITE_OK && sqlite3_step(q) == SQLITE_ROW) {
    id = sqlite3_column_int64(q, 0);
  }
  sqlite3_finalize(q);
  *numbered = id == kStoreAppId;
  if (*numbered) return true;
  if (id != 0) {
    char line[96];
    std::snprintf(line, sizeof line, "another program's database (its application number is 0x%08llx)",
                  static_cast<unsigned long long>(uint32_t(id)));
    problem_ = line;
    return false;
  }
  // A file without the number is a store made before stores carried it
  // only when it holds every table such a store had, and no other.
  std::vector<std::string> tables, others;
  if (sqlite3_prepare_v2(db_, "SELECT name FROM sqlite_master WHERE type = 'table'", -1, &q, nullptr) == SQLITE_OK) {
    while (sqlite3_step(q) == SQLITE_ROW) {
      const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(q, 0));
      tables.emplace_back(t ? t : "");
    }
  }
  sqlite3_finalize(q);
  const auto among = [](const std::string& name, const auto& list) {
    return std::any_of(std::begin(list), std::end(list), [&](const char* t) { return name == t; });
  };
  const auto holds = [&](const char* name) { return std::find(tables.begin(), tables.end(), name) != tables.end(); };
  std::string list;
  for (const std::string& t : tables) {
    if (list.size() < 200) list += (list.empty() ? "" : ", ") + t;
    if (!among(t, kStoreOlderTables) && !among(t, kStoreOlderKeyTables) && !among(t, kStoreOtherTables)) {
      others.push_back(t);
    }
  }
  const bool older = others.empty() && std::all_of(std::begin(kStoreOlderTables), std::end(kStoreOlderTables), holds) &&
                     std::any_of(std::begin(kStoreOlderKeyTables), std::end(kStoreOlderKeyTables), holds);
  if (older) return true;
  problem_ = tables.empty() ? "an empty database without the lobby service's number, not its store"
                            : "a database without the lobby service's number, not its store (its tables: " + list + ")";
  return false;
}

bool PlOnlineStore::open(const std::string& path) {
  problem_.clear();
  if (openAt(path)) return true;
  if (problem_.empty()) problem_ = whyNotOpened(path);
  openAt("");
  return false;
}

std::string PlOnlineStore::whyNotOpened(const std::string& path) {
  // A store that is whole but may not be written says so, and which file.
  const std::string folder = storeFolder(path);
  if (access(path.c_str(), W_OK) != 0 && errno != ENOENT) {
    return std::string("cannot be written (") + std::strerror(errno) + "); the lobby service needs to write its store";
  }
  if (access(folder.c_str(), W_OK) != 0) {
    return "its folder " + folder + " cannot be written (" + std::strerror(errno) +
           "); the store keeps its log and the log's index beside it";
  }
  return db_ ? storeFault(db_, path) : "cannot be opened";
}

bool PlOnlineStore::begin() {
  if (open_) return true;
  open_ = exec("BEGIN IMMEDIATE");
  return open_;
}

bool PlOnlineStore::flush() {
  if (!open_) return true;
  open_ = false;
  if (exec("COMMIT")) return true;
  error_ = storeFault(db_, path_);
  exec("ROLLBACK");
  loadIndexes();  // again from what the file holds
  return false;
}

bool PlOnlineStore::putUser(uint32_t account, const std::string& name) {
  if (!ready() || !begin()) return false;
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
  if (!ready() || !begin()) return false;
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
    if (attempt || !begin()) break;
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

bool PlOnlineStore::setBoardOrder(uint64_t id, int sort, int display) {
  if (!ready() || !begin()) return false;
  StoreStep q(stmt(kBoardOrder));
  sqlite3_bind_int64(q.s, 1, sqlite3_int64(id));
  sqlite3_bind_int(q.s, 2, sort);
  sqlite3_bind_int(q.s, 3, display);
  const bool ok = sqlite3_step(q.s) == SQLITE_DONE;
  indexes_.erase(id);
  return ok && index(id);
}

PlOnlineStore::Index* PlOnlineStore::index(uint64_t boardId) {
  auto it = indexes_.find(boardId);
  if (it != indexes_.end()) return &it->second;
  PL_STORE_BOARD b;
  if (!board(boardId, &b)) return nullptr;
  Index ix;
  ix.sort = b.sort;
  StoreStep q(stmt(kBoardRows));
  sqlite3_bind_int64(q.s, 1, sqlite3_int64(boardId));
  int rc;
  while ((rc = sqlite3_step(q.s)) == SQLITE_ROW) {
    const sqlite3_int64 account = sqlite3_column_int64(q.s, 0);
    const sqlite3_int64 score = sqlite3_column_int64(q.s, 1);
    const sqlite3_int64 updated = sqlite3_column_int64(q.s, 2);
    if (!storeFits(account, score, updated)) continue;
    ix.rows.push_back(Row{storeKey(b.sort, int32_t(score)), uint32_t(updated), uint32_t(account)});
    ix.nextUpdated = std::max(ix.nextUpdated, uint32_t(updated) + 1);
  }
  if (rc != SQLITE_DONE) return nullptr;
  std::sort(ix.rows.begin(), ix.rows.end());
  return &(indexes_[boardId] = std::move(ix));
}

bool PlOnlineStore::row(uint64_t boardId, const Index& ix, uint32_t account, Row* out, int32_t* score,
                        std::vector<int32_t>* details) {
  StoreStep q(stmt(kScoreGet));
  sqlite3_bind_int64(q.s, 1, sqlite3_int64(boardId));
  sqlite3_bind_int64(q.s, 2, account);
  if (sqlite3_step(q.s) != SQLITE_ROW) return false;
  const sqlite3_int64 v = sqlite3_column_int64(q.s, 0);
  const sqlite3_int64 updated = sqlite3_column_int64(q.s, 1);
  if (!storeFits(account, v, updated)) return false;
  *out = Row{storeKey(ix.sort, int32_t(v)), uint32_t(updated), account};
  if (score) *score = int32_t(v);
  if (details) *details = detailsFrom(sqlite3_column_blob(q.s, 2), sqlite3_column_bytes(q.s, 2));
  return true;
}

bool PlOnlineStore::hasScore(uint32_t account) {
  if (!ready()) return false;
  // One look per board (a few dozen) along the key of the scores.
  for (const auto& [board, ix] : indexes_) {
    StoreStep q(stmt(kScoreGet));
    sqlite3_bind_int64(q.s, 1, sqlite3_int64(board));
    sqlite3_bind_int64(q.s, 2, account);
    if (sqlite3_step(q.s) == SQLITE_ROW) return true;
  }
  return false;
}

bool PlOnlineStore::entryAt(uint64_t boardId, const Index& ix, size_t at, PL_STORE_ENTRY* out) {
  Row r{};
  out->account = ix.rows[at].account;
  out->rank = int32_t(at + 1);
  return row(boardId, ix, out->account, &r, &out->score, &out->details);
}

PL_STORE_UPLOAD PlOnlineStore::upload(uint64_t boardId, uint32_t account, int method, int32_t score,
                                      const std::vector<int32_t>& details) {
  PL_STORE_UPLOAD r;
  if (!ready()) return r;
  Index* ix = index(boardId);
  if (!ix) return r;
  Row old{};
  int32_t oldScore = 0;
  const bool had = row(boardId, *ix, account, &old, &oldScore, nullptr);
  auto oldAt = had ? std::lower_bound(ix->rows.begin(), ix->rows.end(), old) : ix->rows.end();
  const bool indexed = oldAt != ix->rows.end() && oldAt->account == account;
  if (indexed) r.rankOld = int32_t(std::min<ptrdiff_t>(oldAt - ix->rows.begin() + 1, kPlOnlineRankMax));
  r.score = score;
  if (method == kPlUploadKeepBest && had && !storeBetter(ix->sort, score, oldScore)) {
    r.success = true;
    r.score = oldScore;
    r.rankNew = r.rankOld;
    return r;
  }
  if (ix->nextUpdated == UINT32_MAX || !begin()) return r;
  const Row now{storeKey(ix->sort, score), ix->nextUpdated, account};
  {
    StoreStep q(stmt(kScorePut));
    const std::vector<uint8_t> blob = detailBytes(details);
    sqlite3_bind_int64(q.s, 1, sqlite3_int64(boardId));
    sqlite3_bind_int64(q.s, 2, account);
    sqlite3_bind_int64(q.s, 3, score);
    sqlite3_bind_blob(q.s, 4, blob.data(), int(blob.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(q.s, 5, now.updated);
    if (sqlite3_step(q.s) != SQLITE_DONE) return r;
  }
  ++ix->nextUpdated;
  if (indexed) ix->rows.erase(oldAt);
  const auto at = ix->rows.insert(std::lower_bound(ix->rows.begin(), ix->rows.end(), now), now);
  r.success = true;
  r.changed = true;
  r.rankNew = int32_t(std::min<ptrdiff_t>(at - ix->rows.begin() + 1, kPlOnlineRankMax));
  return r;
}

bool PlOnlineStore::entries(uint64_t boardId, int kind, uint32_t account, int32_t start, int32_t end, size_t max,
                            std::vector<PL_STORE_ENTRY>* out) {
  out->clear();
  if (!ready()) return false;
  Index* ix = index(boardId);
  if (!ix) return false;
  const int64_t total = int64_t(std::min<size_t>(ix->rows.size(), size_t(kPlOnlineRankMax)));
  int64_t first = 0, last = -1;  // 1-based ranks
  if (kind == kPlEntriesGlobal) {
    first = start;
    last = end;
  } else if (kind == kPlEntriesAroundUser) {
    Row own{};
    if (!row(boardId, *ix, account, &own, nullptr, nullptr)) return true;
    const auto at = std::lower_bound(ix->rows.begin(), ix->rows.end(), own);
    if (at == ix->rows.end() || at->account != account) return true;
    const int64_t rank = at - ix->rows.begin() + 1;
    first = rank + start;
    last = rank + end;
  } else {
    // The account and its friends; without any friend row, everyone.
    std::vector<uint32_t> who{account};
    {
      StoreStep q(stmt(kFriendList));
      sqlite3_bind_int64(q.s, 1, account);
      while (sqlite3_step(q.s) == SQLITE_ROW) {
        const sqlite3_int64 f = sqlite3_column_int64(q.s, 0);
        if (f > 0 && f <= int64_t(UINT32_MAX)) who.push_back(uint32_t(f));
      }
    }
    if (who.size() == 1) {
      first = 1;
      last = total;
    } else {
      std::vector<size_t> ats;
      for (uint32_t a : who) {
        Row r{};
        if (!row(boardId, *ix, a, &r, nullptr, nullptr)) continue;
        const auto at = std::lower_bound(ix->rows.begin(), ix->rows.end(), r);
        if (at != ix->rows.end() && at->account == a) ats.push_back(size_t(at - ix->rows.begin()));
      }
      std::sort(ats.begin(), ats.end());
      ats.erase(std::unique(ats.begin(), ats.end()), ats.end());
      for (size_t at : ats) {
        if (out->size() >= max || int64_t(at) >= total) break;
        PL_STORE_ENTRY e;
        if (entryAt(boardId, *ix, at, &e)) out->push_back(std::move(e));
      }
      return true;
    }
  }
  first = std::max<int64_t>(first, 1);
  last = std::min<int64_t>(last, total);
  for (int64_t r = first; r <= last && out->size() < max; ++r) {
    PL_STORE_ENTRY e;
    if (entryAt(boardId, *ix, size_t(r - 1), &e)) out->push_back(std::move(e));
  }
  return true;
}

bool PlOnlineStore::signer(uint32_t account, std::vector<uint8_t>* key) {
  if (!ready()) return false;
  StoreStep q(stmt(kSignerGet));
  sqlite3_bind_int64(q.s, 1, account);
  if (sqlite3_step(q.s) != SQLITE_ROW) return false;
  const auto* k = static_cast<const uint8_t*>(sqlite3_column_blob(q.s, 0));
  const int n = sqlite3_column_bytes(q.s, 0);
  key->assign(k, k + (k ? n : 0));
  return true;
}

bool PlOnlineStore::putSigner(uint32_t account, const std::vector<uint8_t>& key) {
  if (!ready() || !begin()) return false;
  {
    StoreStep q(stmt(kSignerPut));
    sqlite3_bind_int64(q.s, 1, account);
    sqlite3_bind_blob(q.s, 2, key.data(), int(key.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(q.s) != SQLITE_DONE) return false;
  }
  // Moved: the keys of older versions go.
  for (auto& pair : older_) {
    if (!pair[1]) continue;
    StoreStep q(pair[1]);
    sqlite3_bind_int64(q.s, 1, account);
    if (sqlite3_step(q.s) != SQLITE_DONE) return false;
  }
  return true;
}

PlOnlineStore::Older PlOnlineStore::olderKey(uint32_t account, std::vector<uint8_t>* kept, std::vector<uint8_t>* salt) {
  if (!ready()) return kOlderCount;
  // The oldest first: an account of that version was claimed again by the
  // first who named it in the next, who may not be its owner.
  for (Older o : {kOlderSalted, kOlderHashed}) {
    if (!older_[o][0]) continue;
    StoreStep q(older_[o][0]);
    sqlite3_bind_int64(q.s, 1, account);
    if (sqlite3_step(q.s) != SQLITE_ROW) continue;
    const int keyColumn = o == kOlderSalted ? 1 : 0;
    const auto* k = static_cast<const uint8_t*>(sqlite3_column_blob(q.s, keyColumn));
    kept->assign(k, k + (k ? sqlite3_column_bytes(q.s, keyColumn) : 0));
    if (o == kOlderSalted) {
      const auto* s = static_cast<const uint8_t*>(sqlite3_column_blob(q.s, 0));
      salt->assign(s, s + (s ? sqlite3_column_bytes(q.s, 0) : 0));
    }
    return o;
  }
  return kOlderCount;
}

size_t PlOnlineStore::accountCount() {
  if (!ready() || !count_) return 0;
  StoreStep q(count_);
  return sqlite3_step(q.s) == SQLITE_ROW ? size_t(std::max<sqlite3_int64>(0, sqlite3_column_int64(q.s, 0))) : 0;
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
  if (!ready() || !begin()) return false;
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
  return ok;
}
