// Accounts: a game that names none has its own, made at random on its first
// run and kept with its secret (moving the file moves it); the service
// program takes new accounts at a limited rate, per address and in all.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/online/plOnlineApi.h"
#include "platform/online/plOnlineClaims.h"
#include "platform/online/plOnlineSecret.h"
#include "platform/plOnline.h"
#include "tests/platform/online/plOnlineProcessSupport.h"

namespace {

std::vector<uint8_t> accountFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Signs the game in with the account file at path; the account it got (0:
// not signed in).
uint32_t accountSignIn(const std::string& path) {
  plOnlineShutdown();
  plOnlineConfig().account = 0;
  plOnlineConfig().secretPath = path;
  if (!plOnlineInit()) return 0;
  testwait::stepUntil([] { return !plOnlineLoggedOn() || plOnlineCurrentClient()->signedIn(); },
                      [] {
                        plOnlineRunCallbacks();
                        usleep(1000);
                      });
  return plOnlineLoggedOn() ? plOnlineAccount(plOnlineCurrentClient()->userId()) : 0;
}

TEST(OnlineAccount, AGameWithoutAnAccountMakesItsOwnOnceAndMovingTheFileMovesIt) {
  OnlineTempDir dir;
  OnlineServiceProcess service;
  ASSERT_TRUE(service.start({"--store=" + dir.file("accounts.db")}));
  const PL_ONLINE_CONFIG saved = plOnlineConfig();
  plOnlineConfig().serviceAddress = "127.0.0.1";
  plOnlineConfig().servicePort = service.port();
  const std::string first = dir.file("first_account.key"), second = dir.file("second_account.key");
  const uint32_t a = accountSignIn(first);
  ASSERT_NE(a, 0u);
  const std::vector<uint8_t> kept = accountFile(first);
  ASSERT_EQ(kept.size(), 41u);
  struct stat st{};
  ASSERT_EQ(stat(first.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Beside it, owner-only too, the service's identity where the account
  // signed in, under the name the game reaches it by.
  const std::string claims = dir.file("first_account.claims");
  const std::vector<PL_ONLINE_CLAIM> claimed = plOnlineClaimsLoad(claims);
  ASSERT_EQ(claimed.size(), 1u);
  EXPECT_EQ(claimed[0].account, a);
  EXPECT_TRUE(claimed[0].known);
  EXPECT_EQ(claimed[0].service, "127.0.0.1:" + std::to_string(service.port()));
  ASSERT_EQ(stat(claims.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Another player on another machine gets another account, and both are on
  // at once (by default they no longer share account 1).
  PL_ONLINE_SECRET s;
  uint32_t b = 0;
  ASSERT_EQ(plOnlineLoadAccount(second, &b, &s), kPlSecretKept);
  PL_ONLINE_CLIENT_CONFIG other;
  other.account = b;
  other.secret = s;
  PlOnlineClient ben(other, plOnlineEnetConnect("127.0.0.1", service.port(), 5000));
  EXPECT_NE(a, b);
  ASSERT_TRUE(onlineRunUntil(*plOnlineCurrentClient(), ben, [&] { return ben.signedIn(); }));
  EXPECT_TRUE(plOnlineLoggedOn());
  // The next run keeps the account and the file.
  EXPECT_EQ(accountSignIn(first), a);
  EXPECT_EQ(accountFile(first), kept);
  // The file moved to another machine (another folder): the same account there.
  plOnlineShutdown();
  const std::string moved = dir.file("moved_account.key");
  std::filesystem::rename(first, moved);
  EXPECT_EQ(accountSignIn(moved), a);
  // A file that is no account file of this version is left as it is, and
  // the run has an account for itself only.
  struct Bad {
    const char* what;
    std::vector<uint8_t> bytes;
  } bads[] = {
      {"another version", [&] {
         std::vector<uint8_t> v = kept;
         v[4] = 2;
         return v;
       }()},
      {"another magic", [&] {
         std::vector<uint8_t> v = kept;
         v[0] = 'X';
         return v;
       }()},
      {"the old secret alone", std::vector<uint8_t>(32, 7)},
  };
  for (const Bad& bad : bads) {
    SCOPED_TRACE(bad.what);
    const std::string path = dir.file("bad_account.key");
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bad.bytes.data()),
                                                std::streamsize(bad.bytes.size()));
    const uint32_t c = accountSignIn(path);
    EXPECT_NE(c, 0u);
    EXPECT_NE(c, a);
    EXPECT_EQ(accountFile(path), bad.bytes);
  }
  plOnlineShutdown();
  plOnlineConfig() = saved;
}

// Every claim the game makes is kept in the claims file, whatever the
// length of its name (a store deep in folders, a long host name), or the
// add fails with a line; a file of version 1 is read, and its claims give
// way to those that know their service's identity.
TEST(OnlineClaims, EveryClaimIsKeptOrRefusedWithALine) {
  OnlineTempDir dir;
  const std::string path = dir.file("account.claims");
  PL_ONLINE_CLAIM claim;
  claim.account = 7;
  claim.known = true;
  std::fill(std::begin(claim.identity), std::end(claim.identity), uint8_t(0xab));
  struct Case {
    const char* what;
    std::string service;
    bool kept;
  } cases[] = {
      {"a host name and port", "lobby.example:27015", true},
      {"a store past 255 bytes", "store /" + std::string(300, 'd') + "/ky_game_online.db", true},
      {"a name at the longest", std::string(kPlClaimNameMax, 'n'), true},
      {"a name past the longest", std::string(kPlClaimNameMax + 1, 'n'), false},
      {"a name with a line break", "lobby\n.example:1", false},
  };
  size_t kept = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    claim.service = c.service;
    testing::internal::CaptureStderr();
    EXPECT_EQ(plOnlineClaimsAdd(path, claim), c.kept);
    const std::string said = testing::internal::GetCapturedStderr();
    kept += c.kept;
    const std::vector<PL_ONLINE_CLAIM> claims = plOnlineClaimsLoad(path);
    ASSERT_EQ(claims.size(), kept);
    if (c.kept) EXPECT_EQ(claims.back(), claim);
    EXPECT_EQ(said.find("is not remembered") != std::string::npos, !c.kept) << said;
  }
  // A file of version 1: read, with identities not known; a claim of the
  // same account and name that knows its identity takes its place.
  const std::string older = dir.file("older.claims");
  std::ofstream(older, std::ios::binary) << "KYOC 1\n7 lobby.example:27015\n8 192.0.2.4:27015\n";
  std::vector<PL_ONLINE_CLAIM> claims = plOnlineClaimsLoad(older);
  ASSERT_EQ(claims.size(), 2u);
  EXPECT_FALSE(claims[0].known);
  EXPECT_EQ(claims[1].service, "192.0.2.4:27015");
  claim.service = "lobby.example:27015";
  ASSERT_TRUE(plOnlineClaimsAdd(older, claim));
  claims = plOnlineClaimsLoad(older);
  ASSERT_EQ(claims.size(), 2u);
  EXPECT_EQ(claims[0].account, 8u);
  EXPECT_EQ(claims[1], claim);
}

// The game that hosts the service on a store deep in folders remembers the
// claim on it (its name is the store's path, past 255 bytes).
TEST(OnlineClaims, AGameHostingOnAStoreDeepInFoldersRemembersItsClaim) {
  OnlineTempDir dir;
  std::string folder = dir.file("");
  for (int i = 0; i < 3; ++i) {
    folder += std::string(90, char('a' + i)) + "/";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  }
  const PL_ONLINE_CONFIG saved = plOnlineConfig();
  plOnlineConfig() = PL_ONLINE_CONFIG{};
  plOnlineConfig().hostPort = 0;
  plOnlineConfig().storePath = folder + "ky_game_online.db";
  plOnlineConfig().account = 12;
  plOnlineConfig().secretPath = dir.file("account_12.key");
  ASSERT_TRUE(plOnlineInit());
  ASSERT_TRUE(testwait::stepUntil([] { return plOnlineCurrentClient()->signedIn(); }, [] {
    plOnlineRunCallbacks();
    usleep(1000);
  }));
  plOnlineShutdown();
  plOnlineConfig() = saved;
  const std::vector<PL_ONLINE_CLAIM> claims = plOnlineClaimsLoad(dir.file("account_12.claims"));
  ASSERT_EQ(claims.size(), 1u);
  EXPECT_GT(claims[0].service.size(), 255u);
  EXPECT_EQ(claims[0].service, "store " + folder + "ky_game_online.db");
}

TEST(OnlineAccount, TheServiceProgramTakesNewAccountsAtALimitedRatePerAddressAndInAll) {
  struct Case {
    const char* what;
    std::vector<std::string> options;
  } cases[] = {
      {"per address", {"--new-accounts-per-address=2"}},
      {"in all", {"--new-accounts=2", "--new-accounts-per-address=0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OnlineTempDir dir;
    OnlineServiceProcess service;
    std::vector<std::string> options = c.options;
    options.push_back("--store=" + dir.file("claims.db"));
    ASSERT_TRUE(service.start(options));
    std::vector<std::unique_ptr<PlOnlineClient>> clients;
    for (uint32_t i = 0; i < 3; ++i) {
      clients.push_back(onlineEnetClient(800 + i, "New", service.port(), uint8_t(i + 1)));
      ASSERT_TRUE(onlineRunUntil(*clients[0], *clients.back(), [&] {
        return clients.back()->signedIn() || clients.back()->refusal() != 0;
      }));
    }
    EXPECT_TRUE(clients[0]->signedIn());
    EXPECT_TRUE(clients[1]->signedIn());
    EXPECT_EQ(clients[2]->refusal(), kPlRefuseBusy);
    EXPECT_NE(std::string(clients[2]->refusalText()).find("no more new accounts"), std::string::npos);
    // An account already claimed still signs in: its owner comes back.
    clients[0].reset();
    auto back = onlineEnetClient(800, "New", service.port(), 1);
    ASSERT_TRUE(onlineRunUntil(*back, *clients[1], [&] { return back->signedIn() || back->refusal() != 0; }));
    EXPECT_TRUE(back->signedIn());
  }
}

}  // namespace
