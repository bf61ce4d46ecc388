// The store's files: its owner's alone, whichever program makes them; a
// file that is not the service's store, or whose log is damaged, is refused
// with its name and what is wrong, and left as it is; a store says at start
// how many accounts it holds.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/online/plOnlineClaims.h"
#include "platform/online/plOnlineStore.h"
#include "platform/plOnline.h"
#include "tests/platform/online/plOnlineProcessSupport.h"
#include "tests/support/writers/system/onlineStoreWriter.h"

namespace {

// The permission bits of a file (-1: there is none).
int storeFileMode(const std::string& path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

// The store, its log and the log's index are readable and writable by
// their owner only, whatever the umask: as the service program makes them,
// as the game makes its own, and when an older store was world-readable.
TEST(OnlineStoreFile, TheStoreItsLogAndItsIndexAreTheOwnersAlone) {
  const mode_t umaskBefore = umask(022);
  OnlineTempDir dir;
  const auto modes = [](const std::string& store) {
    return std::vector<int>{storeFileMode(store), storeFileMode(store + "-wal"), storeFileMode(store + "-shm")};
  };
  const std::vector<int> ownerOnly = {0600, 0600, 0600};
  {
    SCOPED_TRACE("the service program's store");
    const std::string store = dir.file("service.db");
    OnlineServiceProcess service;
    ASSERT_TRUE(service.start({"--store=" + store}));
    auto client = onlineEnetClient(5, "Five", service.port());
    ASSERT_TRUE(testwait::stepUntil([&] { return client->signedIn(); }, [&] { client->runCallbacks(); usleep(1000); }));
    EXPECT_EQ(modes(store), ownerOnly);
  }
  {
    SCOPED_TRACE("the game's own store");
    const std::string store = dir.file("ky_game_online.db");
    const PL_ONLINE_CONFIG saved = plOnlineConfig();
    plOnlineConfig() = PL_ONLINE_CONFIG{};
    plOnlineConfig().storePath = store;
    ASSERT_TRUE(plOnlineInit());
    plOnlineRunCallbacks();
    EXPECT_TRUE(plOnlineLoggedOn());
    EXPECT_EQ(modes(store), ownerOnly);
    plOnlineShutdown();
    plOnlineConfig() = saved;
  }
  {
    SCOPED_TRACE("a store and its identity made world-readable");
    const std::string store = dir.file("service.db");
    for (const char* ending : {"", "-wal", "-shm", ".identity"}) {
      if (storeFileMode(store + ending) >= 0) ASSERT_EQ(chmod((store + ending).c_str(), 0644), 0);
    }
    const std::string said = dir.file("said.log");
    OnlineServiceProcess service;
    ASSERT_TRUE(service.start({"--store=" + store}, said));
    auto client = onlineEnetClient(5, "Five", service.port());
    ASSERT_TRUE(testwait::stepUntil([&] { return client->signedIn(); }, [&] { client->runCallbacks(); usleep(1000); }));
    EXPECT_EQ(modes(store), ownerOnly);
    EXPECT_EQ(storeFileMode(store + ".identity"), 0600);
    // Said once each: the store's files in one line, the identity in another.
    EXPECT_EQ(onlineLinesWith(said, "online store " + store + ": was readable by others: " + store + " (mode 644)"), 1u);
    EXPECT_EQ(onlineLinesWith(said, "online service identity " + store + ".identity: was readable by others (mode 644)"),
              1u);
  }
  umask(umaskBefore);
}

std::vector<uint8_t> storeFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::string storeFileText(const std::string& path) {
  const std::vector<uint8_t> b = storeFileBytes(path);
  return std::string(b.begin(), b.end());
}

void storeFilePut(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A database another program made, with its SQL.
void storeFileForeign(const std::string& path, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
}

constexpr int kStoreFileAccounts = 600;

// A store of the service whose last commits are still in its log, as a
// crash leaves it: the service makes it, then 12 commits of 50 accounts
// each go to the log alone, and the file and its log are copied to `copy`
// before they are folded together.
void storeFileWithLog(const std::string& path, const std::string& copy) {
  { PlOnlineStore made; ASSERT_TRUE(made.open(path)); }
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "PRAGMA wal_autocheckpoint = 0", nullptr, nullptr, nullptr), SQLITE_OK);
  for (int account = 1; account <= kStoreFileAccounts; account += 50) {
    const std::string sql = "WITH RECURSIVE n(a) AS (SELECT " + std::to_string(account) + " UNION ALL SELECT a + 1 "
                            "FROM n WHERE a < " + std::to_string(account + 49) + ") "
                            "INSERT INTO signers (account, public) SELECT a, randomblob(32) FROM n";
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  }
  for (const char* ending : {"", "-wal"}) storeFilePut(copy + ending, storeFileBytes(path + ending));
  sqlite3_close(db);
}

// Files that are there and are not a store the service can take whole:
// the service program does not start, names the file and what is wrong,
// and leaves the file and its log as they were.
TEST(OnlineStoreFile, AFileThatIsNotTheServicesStoreIsRefusedWithItsNameAndWhatIsWrong) {
  OnlineTempDir dir;
  struct Case {
    const char* what;
    const char* file;
    std::function<void(const std::string&)> make;
    const char* said;
  } cases[] = {
      {"an empty file", "empty.db", [](const std::string& p) { storeFilePut(p, {}); },
       "an empty file (0 bytes), not a store of the lobby service"},
      {"another program's database", "notes.db",
       [](const std::string& p) { storeFileForeign(p, "CREATE TABLE notes (x); INSERT INTO notes VALUES (1)"); },
       "a database without the lobby service's number, not its store (its tables: notes)"},
      {"an empty database", "blank.db", [](const std::string& p) { storeFileForeign(p, "PRAGMA user_version = 1"); },
       "an empty database without the lobby service's number, not its store"},
      {"another program's database that holds a table of keys", "keys.db",
       [](const std::string& p) {
         storeFileForeign(p, "CREATE TABLE keys (account INTEGER PRIMARY KEY, stored BLOB NOT NULL)");
       },
       "a database without the lobby service's number, not its store (its tables: keys)"},
      {"another program's numbered database", "numbered.db",
       [](const std::string& p) { storeFileForeign(p, "PRAGMA application_id = 7; CREATE TABLE users (x)"); },
       "another program's database (its application number is 0x00000007)"},
      {"a store whose log has a damaged frame", "damaged.db",
       [&](const std::string& p) {
         storeFileWithLog(dir.file("made.db"), p);
         std::vector<uint8_t> log = storeFileBytes(p + "-wal");
         const size_t frames = (log.size() - 32) / (24 + 4096);
         ASSERT_GE(frames, 6u);
         log[32 + (frames / 3) * (24 + 4096) + 24 + 100] ^= 0x55;
         storeFilePut(p + "-wal", log);
       },
       "-wal is damaged: frame "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir.file(c.file);
    c.make(path);
    const std::vector<uint8_t> file = storeFileBytes(path), log = storeFileBytes(path + "-wal");
    const std::string said = dir.file("said.log");
    OnlineServiceProcess service;
    EXPECT_FALSE(service.start({"--store=" + path}, said));
    EXPECT_EQ(service.exitCode(), 1);
    EXPECT_EQ(onlineLinesWith(said, "ky_lobby_service: the store " + path + " cannot be used ("), 1u);
    EXPECT_EQ(onlineLinesWith(said, c.said), 1u);
    EXPECT_EQ(storeFileBytes(path), file);
    EXPECT_EQ(storeFileBytes(path + "-wal"), log);
  }
}

// Where the store cannot be made or written, the service program does not
// start and says what is wrong, in words the player can act on: a limit on
// the size of a file (as a full disk), a folder it may not write (a whole
// store in it is left as it is).
TEST(OnlineStoreFile, AStoreThatCannotBeWrittenIsSaidWithWhatIsWrong) {
  OnlineTempDir dir;
  ASSERT_EQ(chmod(dir.file("").c_str(), 0755), 0);
  {
    SCOPED_TRACE("a new store under a limit on the size of a file");
    const std::string said = dir.file("limit.log");
    OnlineServiceProcess service;
    service.fileSizeLimit = 2048;
    EXPECT_FALSE(service.start({"--store=" + dir.file("limited.db")}, said));
    EXPECT_EQ(service.exitCode(), 1);
    EXPECT_EQ(onlineLinesWith(said, "the limit on the size of a file (ulimit -f) was reached"), 1u);
    struct stat st{};
    EXPECT_NE(stat(dir.file("limited.db").c_str(), &st), 0);
  }
  {
    SCOPED_TRACE("a whole store in a folder that may not be written");
    const std::string folder = dir.file("kept");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    const std::string store = folder + "/lobby.db";
    {
      OnlineServiceProcess made;
      ASSERT_TRUE(made.start({"--store=" + store}));
      ASSERT_TRUE(made.command("quit\n"));
      ASSERT_EQ(made.exitCode(), 0);
    }
    const std::vector<uint8_t> before = storeFileBytes(store);
    // Another user owns the store; the folder stays this one's.
    OnlineServiceProcess service;
    if (geteuid() == 0) {
      service.runAs = 65534;
      for (const char* ending : {"", ".identity"}) ASSERT_EQ(chown((store + ending).c_str(), 65534, 65534), 0);
    } else {
      ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    }
    const std::string said = dir.file("folder.log");
    EXPECT_FALSE(service.start({"--store=" + store}, said));
    EXPECT_EQ(service.exitCode(), 1);
    EXPECT_EQ(onlineLinesWith(said, "ky_lobby_service: the store " + store + " cannot be used (its folder " + folder +
                                        " cannot be written (Permission denied); the store keeps its log"),
              1u)
        << storeFileText(said);
    chmod(folder.c_str(), 0755);
    EXPECT_EQ(storeFileBytes(store), before);
  }
}

// Copies of the service program started at once on one store in a fresh
// folder: each makes or opens the same store, with one identity.
TEST(OnlineStoreFile, CopiesStartedAtOnceOnAFreshFolderShareOneStoreAndOneIdentity) {
  OnlineTempDir dir;
  const std::string store = dir.file("lobby.db");
  constexpr int kCopies = 3;
  const char* const kCopyLogs[kCopies] = {"0.log", "1.log", "2.log"};
  OnlineServiceProcess copies[kCopies];
  for (int i = 0; i < kCopies; ++i) ASSERT_TRUE(copies[i].launch({"--store=" + store}, dir.file(kCopyLogs[i])));
  for (int i = 0; i < kCopies; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(copies[i].awaitPort()) << storeFileText(dir.file(kCopyLogs[i]));
  }
  // A player signs in on one and is the same account, by the same identity, on the others.
  std::vector<PL_ONLINE_CLAIM> claims;
  const std::string claimsPath = dir.file("account.claims");
  for (int i = 0; i < kCopies; ++i) {
    SCOPED_TRACE(i);
    PL_ONLINE_CLIENT_CONFIG c;
    c.account = 5;
    c.name = "Five";
    c.service = "copy" + std::to_string(i);
    c.claimsPath = claimsPath;
    PlOnlineClient client(c, plOnlineEnetConnect("127.0.0.1", copies[i].port(), 5000));
    EXPECT_TRUE(testwait::stepUntil([&] { return client.signedIn() || !client.loggedOn(); },
                                    [&] { client.runCallbacks(); usleep(1000); }));
    EXPECT_TRUE(client.signedIn()) << client.refusalText();
  }
  claims = plOnlineClaimsLoad(claimsPath);
  ASSERT_EQ(claims.size(), size_t(kCopies));
  for (const PL_ONLINE_CLAIM& c : claims) EXPECT_TRUE(c.known && std::equal(c.identity, c.identity + 32, claims[0].identity));
}

// A store says at start how many accounts it holds: one left by a crash
// with its commits in its log, whole; and one made before stores carried
// the service's number (its accounts of the earlier sign-ins count: they
// move to keys of this version when their owners sign in).
TEST(OnlineStoreFile, TheServiceSaysHowManyAccountsItsStoreHolds) {
  OnlineTempDir dir;
  const std::string crashed = dir.file("crashed.db"), older = dir.file("older.db");
  storeFileWithLog(dir.file("made.db"), crashed);
  OlderStoreFixture f;
  f.keys = {{5, std::vector<uint8_t>(32, 1), std::vector<uint8_t>(16, 2)},
            {6, std::vector<uint8_t>(32, 3), std::vector<uint8_t>(16, 4)}};
  ASSERT_TRUE(writeOlderOnlineStore(older, f));
  struct Case {
    std::string path;
    int accounts;
  } cases[] = {{crashed, kStoreFileAccounts}, {older, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const std::string said = dir.file("said.log");
    OnlineServiceProcess service;
    ASSERT_TRUE(service.start({"--store=" + c.path}, said));
    EXPECT_TRUE(testwait::sleepUntil([&] {
      return onlineLinesWith(said, "online store " + c.path + ": " + std::to_string(c.accounts) + " accounts.") == 1;
    }));
  }
}

}  // namespace
