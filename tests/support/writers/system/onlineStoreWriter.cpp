/*
 * Creates an SQLite store table by table and fills it from a fixture. One flag, ok, runs through
 * all the steps: after the first failure the later statements are skipped, and the function still
 * reaches the close and returns false. There is no surrounding transaction, so a failed call can
 * leave a partly filled file behind.
 */
#include "tests/support/writers/system/onlineStoreWriter.h"

#include <sqlite3.h>

namespace {

bool olderExec(sqlite3* db, const char* sql) {
  return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Runs one statement with bound values: integers, then blobs or texts.
struct OlderValue {
  // Chooses bytes over the other two fields; when false, a non-empty text is bound, and otherwise
  // number.
  bool blob;
  int64_t number;
  std::vector<uint8_t> bytes;
  std::string text;
};

bool olderRun(sqlite3* db, const char* sql, const std::vector<OlderValue>& values) {
  sqlite3_stmt* q = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &q, nullptr) != SQLITE_OK) return false;
  // SQLite numbers its parameters from 1, so values must be listed in the order ?1, ?2, ?3.
  int at = 1;
  for (const OlderValue& v : values) {
    if (v.blob) {
      sqlite3_bind_blob(q, at++, v.bytes.data(), int(v.bytes.size()), SQLITE_TRANSIENT);
    } else if (!v.text.empty()) {
      sqlite3_bind_text(q, at++, v.text.data(), int(v.text.size()), SQLITE_TRANSIENT);
    } else {
      sqlite3_bind_int64(q, at++, v.number);
    }
  }
  // Only statements that return no rows count as successful here, as a row would give SQLITE_ROW.
  // A broken constraint also ends up as false.
  const bool ok = sqlite3_step(q) == SQLITE_DONE;
  // Needed on failure too, since sqlite3_close refuses to close a connection that still has an
  // open statement.
  sqlite3_finalize(q);
  return ok;
}

OlderValue olderNumber(int64_t v) { return {false, v, {}, {}}; }
OlderValue olderBlob(const std::vector<uint8_t>& b) { return {true, 0, b, {}}; }
OlderValue olderText(const std::string& t) { return {false, 0, {}, t}; }

}  // namespace

bool writeOlderOnlineStore(const std::string& path, const OlderStoreFixture& f) {
  sqlite3* db = nullptr;
  bool ok = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK;
  // The tables are created without IF NOT EXISTS, so a store already at the path makes this fail.
  // The board inserted last is the first row of its table and gets id 1, which the score inserts
  // below rely on.
  ok = ok && olderExec(db,
                       "CREATE TABLE users (account INTEGER PRIMARY KEY, name TEXT NOT NULL);"
                       "CREATE TABLE friends (account INTEGER NOT NULL, friend INTEGER NOT NULL,"
                       " PRIMARY KEY (account, friend));"
                       "CREATE TABLE boards (id INTEGER PRIMARY KEY AUTOINCREMENT, app INTEGER NOT NULL,"
                       " name TEXT NOT NULL, sort INTEGER NOT NULL, display INTEGER NOT NULL, UNIQUE (app, name));"
                       "CREATE TABLE scores (board INTEGER NOT NULL, account INTEGER NOT NULL,"
                       " score INTEGER NOT NULL, details BLOB, updated INTEGER NOT NULL, PRIMARY KEY (board, account));"
                       "CREATE TABLE achievements (app INTEGER NOT NULL, account INTEGER NOT NULL,"
                       " name TEXT NOT NULL, achieved INTEGER NOT NULL, time INTEGER NOT NULL,"
                       " PRIMARY KEY (app, account, name));"
                       "INSERT INTO boards (app, name, sort, display) VALUES (480730, '3', 2, 1);");
  bool salted = false, hashed = false;
  for (const OlderStoreKey& k : f.keys) (k.salt.empty() ? hashed : salted) = true;
  // A fixture without any keys still gets the table "keys"; one that mixes salted and unsalted
  // keys gets both tables.
  if (hashed || !salted) ok = ok && olderExec(db, "CREATE TABLE keys (account INTEGER PRIMARY KEY, stored BLOB NOT NULL);");
  if (salted) {
    ok = ok && olderExec(db, "CREATE TABLE secrets (account INTEGER PRIMARY KEY, salt BLOB NOT NULL, hash BLOB NOT NULL);");
  }
  if (f.numbered) ok = ok && olderExec(db, "PRAGMA application_id = 1264144211");
  for (const OlderStoreKey& k : f.keys) {
    ok = ok && (k.salt.empty()
                    ? olderRun(db, "INSERT INTO keys (account, stored) VALUES (?1, ?2)",
                               {olderNumber(k.account), olderBlob(k.kept)})
                    : olderRun(db, "INSERT INTO secrets (account, salt, hash) VALUES (?1, ?2, ?3)",
                               {olderNumber(k.account), olderBlob(k.salt), olderBlob(k.kept)}));
  }
  uint32_t updated = 1;
  for (const OlderStoreScore& s : f.scores) {
    // Each score brings its own user row, so a second score for the same account fails on the
    // primary key.
    ok = ok && olderRun(db, "INSERT INTO users (account, name) VALUES (?1, ?2)",
                        {olderNumber(s.account), olderText(s.name)});
    // The updated column counts 1, 2, 3 in fixture order, which gives the rows distinct,
    // repeatable values.
    ok = ok && olderRun(db, "INSERT INTO scores (board, account, score, details, updated) VALUES (1, ?1, ?2, NULL, ?3)",
                        {olderNumber(s.account), olderNumber(s.score), olderNumber(updated++)});
  }
  // Also reached when opening failed: SQLite usually hands out a handle even then, and closing a
  // null one does nothing.
  sqlite3_close(db);
  return ok;
}
