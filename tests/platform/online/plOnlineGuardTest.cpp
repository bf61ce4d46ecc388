// The lobby service against careless and hostile clients: accounts need
// their secret, a refusal says why, one client cannot flood or fill the
// service, long answers come whole, every call ends, only the game's boards
// and achievements are kept, names are cleaned, invitations are rationed,
// and a store that cannot be used stops the service program.
#include <gtest/gtest.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>

#include <cstddef>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "platform/online/plOnlineApi.h"
#include "platform/online/plOnlineSecret.h"
#include "platform/plOnline.h"
#include "tests/platform/online/plOnlineFakeService.h"
#include "tests/platform/online/plOnlineProcessSupport.h"
#include "tests/support/harness/wallWait.h"

namespace {

PL_ONLINE_CLIENT_CONFIG guardConfig(uint32_t account, const char* name, uint8_t secretByte) {
  PL_ONLINE_CLIENT_CONFIG c;
  c.account = account;
  c.name = name;
  for (uint8_t& b : c.secret.bytes) b = secretByte;
  return c;
}

// Drains a raw link; the kinds of the messages that came.
std::vector<uint8_t> guardDrain(PlOnlineLink& link, std::vector<std::vector<uint8_t>>* messages = nullptr) {
  std::vector<uint8_t> kinds;
  int channel = 0;
  std::vector<uint8_t> bytes;
  while (link.poll(&channel, &bytes)) {
    if (!bytes.empty()) kinds.push_back(bytes[0]);
    if (messages) messages->push_back(bytes);
  }
  return kinds;
}

TEST(OnlineGuard, AnAccountSignsInOnlyWithItsSecretAndTheRefusalSaysWhy) {
  OnlineTempDir dir;
  PL_ONLINE_SERVICE_CONFIG config;
  config.storePath = dir.file("store.db");
  {
    OnlineWorld w(config);
    auto owner = std::make_unique<PlOnlineClient>(guardConfig(5, "Owner", 1), w.hub->connect());
    owner->runCallbacks();
    ASSERT_TRUE(owner->loggedOn());
    // Another secret for the same account: refused, whether the owner is on or not.
    for (int round = 0; round < 2; ++round) {
      PlOnlineClient thief(guardConfig(5, "Thief", 2), w.hub->connect());
      thief.runCallbacks();
      EXPECT_FALSE(thief.loggedOn());
      EXPECT_EQ(thief.refusal(), kPlRefuseSecret);
      EXPECT_NE(std::string(thief.refusalText()).find("belongs to someone else"), std::string::npos);
      if (!owner) continue;
      owner->runCallbacks();
      EXPECT_TRUE(owner->loggedOn());
      owner.reset();
    }
    // The owner signing in twice: the newer connection holds the account.
    PlOnlineClient first(guardConfig(5, "Owner", 1), w.hub->connect());
    PlOnlineClient second(guardConfig(5, "Owner", 1), w.hub->connect());
    first.runCallbacks();
    second.runCallbacks();
    EXPECT_EQ(first.refusal(), kPlRefuseTaken);
    EXPECT_TRUE(second.loggedOn());
  }
  // Only the account's public key is kept, and it outlives the service.
  OnlineWorld again(config);
  std::vector<uint8_t> stored;
  ASSERT_TRUE(again.hub->service().store().signer(5, &stored));
  PL_ONLINE_SECRET secret;
  std::fill(std::begin(secret.bytes), std::end(secret.bytes), uint8_t(1));
  const PL_SIGNIN_SIGNER owner = plSignInPlayer(secret, 5);
  EXPECT_EQ(stored, std::vector<uint8_t>(owner.pub, owner.pub + sizeof owner.pub));
  PlOnlineClient thief(guardConfig(5, "Thief", 2), again.hub->connect());
  thief.runCallbacks();
  EXPECT_EQ(thief.refusal(), kPlRefuseSecret);
  PlOnlineClient back(guardConfig(5, "Owner", 1), again.hub->connect());
  back.runCallbacks();
  EXPECT_TRUE(back.signedIn());
}

TEST(OnlineGuard, TheSecretFileIsMadeOnceForItsOwnerAndABadOneIsNotUsed) {
  OnlineTempDir dir;
  const std::string path = dir.file("account.key");
  PL_ONLINE_SECRET a, b;
  ASSERT_EQ(plOnlineLoadSecret(path, &a), kPlSecretKept);
  struct stat st{};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, off_t(kPlOnlineSecretSize));
  ASSERT_EQ(plOnlineLoadSecret(path, &b), kPlSecretKept);
  EXPECT_EQ(std::memcmp(a.bytes, b.bytes, sizeof a.bytes), 0);
  PL_ONLINE_SECRET c;
  ASSERT_TRUE(plOnlineRandomSecret(&c));
  EXPECT_NE(std::memcmp(a.bytes, c.bytes, sizeof a.bytes), 0);
  // A file of another size is left alone; this run gets a secret of its own.
  const std::string bad = dir.file("bad.key");
  std::ofstream(bad, std::ios::binary) << "short";
  PL_ONLINE_SECRET d;
  EXPECT_EQ(plOnlineLoadSecret(bad, &d), kPlSecretThisRun);
  std::ifstream in(bad, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "short");
}

// From here on the system's random source fails: a seccomp filter answers
// getrandom with ENOSYS (this process only).
bool guardBreakRandomSource() {
#if defined(__x86_64__)
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_getrandom, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog prog{uint16_t(sizeof filter / sizeof filter[0]), filter};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &prog) == 0;
#else
  return false;
#endif
}

// Without a working random source no secret is invented: a kept secret is
// still read, but an account that needs a new one is not signed in, and the
// game can show why.
TEST(OnlineGuard, AFailedRandomSourceRefusesTheSignInThatNeedsANewSecret) {
#if !defined(__x86_64__)
  GTEST_SKIP() << "the fault is made with an x86-64 seccomp filter";
#endif
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  OnlineTempDir dir;
  const std::string kept = dir.file("kept.key");
  PL_ONLINE_SECRET before;
  ASSERT_EQ(plOnlineLoadSecret(kept, &before), kPlSecretKept);
  std::ofstream(dir.file("bad.key"), std::ios::binary) << "short";
  auto run = [&] {
    if (!guardBreakRandomSource()) _exit(3);
    PL_ONLINE_SECRET s;
    if (plOnlineRandomSecret(&s)) _exit(4);
    if (plOnlineLoadSecret(kept, &s) != kPlSecretKept || std::memcmp(s.bytes, before.bytes, sizeof s.bytes) != 0) _exit(5);
    if (plOnlineLoadSecret(dir.file("bad.key"), &s) != kPlSecretNone) _exit(6);
    for (const std::string& path : {dir.file("new.key"), std::string()}) {
      plOnlineConfig() = PL_ONLINE_CONFIG{};
      plOnlineConfig().secretPath = path;
      if (!plOnlineInit() || plOnlineLoggedOn()) _exit(7);
      if (std::string(plOnlineSignOutReason()).find("random source failed") == std::string::npos) _exit(8);
      plOnlineShutdown();
    }
    struct stat st{};
    _exit(stat(dir.file("new.key").c_str(), &st) == 0 ? 9 : 0);
  };
  EXPECT_EXIT(run(), ::testing::ExitedWithCode(0),
              "new.key: none can be made \\(the system's random source failed: Function not implemented\\); not signed in");
}

TEST(OnlineGuard, TheServiceProgramTurnsAwayWhatItCannotTakeOrAWrongSecretWithAReason) {
  OnlineServiceProcess service;
  ASSERT_TRUE(service.start({"--max-clients=2", "--hello-timeout=1500"}));
  // Two connections that never sign in fill it; the next is told it is full.
  auto idle1 = plOnlineEnetConnect("127.0.0.1", service.port(), 5000);
  auto idle2 = plOnlineEnetConnect("127.0.0.1", service.port(), 5000);
  ASSERT_TRUE(idle1 && idle2);
  for (int i = 0; i < 50; ++i) {
    guardDrain(*idle1);
    guardDrain(*idle2);
    usleep(2000);
  }
  auto late = onlineEnetClient(40, "Late", service.port());
  auto other = onlineEnetClient(41, "Other", service.port());
  ASSERT_TRUE(onlineRunUntil(*late, *other, [&] { return late->refusal() != 0; }));
  EXPECT_EQ(late->refusal(), kPlRefuseFull);
  EXPECT_STREQ(late->refusalText(), "the lobby service is full; try again later");
  // The idle ones are dropped when their time to sign in is up; then there is room.
  std::vector<std::vector<uint8_t>> said;
  testwait::stepUntil([&] { return !idle1->up() && !idle2->up(); }, [&] {
    guardDrain(*idle1, &said);
    guardDrain(*idle2);
    usleep(2000);
  });
  EXPECT_FALSE(idle1->up());
  ASSERT_FALSE(said.empty());
  EXPECT_EQ(said.front(), (std::vector<uint8_t>{kPlMsgRefused, kPlRefuseSlow}));
  auto now = onlineEnetClient(42, "Now", service.port());
  // Clients of the versions before: version 2, whose Hello carried the
  // secret itself, version 3, whose key was made with a salt the service
  // chose, and version 4, whose key was made per service name: each is told
  // it speaks another version.
  const std::vector<uint8_t> oldSecret(32, 1);
  const std::vector<uint8_t> olds[] = {
      PlWireWriter(kPlMsgHello).u32(2).u32(43).text("Old").raw(oldSecret.data(), oldSecret.size()).bytes(),
      PlWireWriter(kPlMsgHello).u32(3).u32(43).text("Old").bytes(),
      PlWireWriter(kPlMsgHello).u32(4).u32(43).text("Old").bytes()};
  for (const std::vector<uint8_t>& hello : olds) {
    auto wrong = plOnlineEnetConnect("127.0.0.1", service.port(), 5000);
    ASSERT_TRUE(wrong);
    wrong->send(kPlWireControl, hello);
    said.clear();
    ASSERT_TRUE(onlineRunUntil(*now, *other, [&] {
      guardDrain(*wrong, &said);
      return !said.empty();
    }));
    EXPECT_EQ(said.front(), (std::vector<uint8_t>{kPlMsgRefused, kPlRefuseVersion}));
    EXPECT_TRUE(now->loggedOn());
  }
  // Another player with the account's number but not its secret.
  auto thief = onlineEnetClient(42, "Thief", service.port(), 7);
  ASSERT_TRUE(onlineRunUntil(*now, *thief, [&] { return thief->refusal() != 0; }));
  EXPECT_EQ(thief->refusal(), kPlRefuseSecret);
  EXPECT_TRUE(now->loggedOn());
}

TEST(OnlineGuard, AFloodingClientIsDroppedWhileAnotherIsStillAnswered) {
  OnlineServiceProcess service;
  ASSERT_TRUE(service.start());
  auto honest = onlineEnetClient(50, "Honest", service.port());
  auto flood = onlineEnetClient(51, "Flood", service.port(), 9);
  OnlineRecorder rh;
  ASSERT_TRUE(onlineRunUntil(*honest, *flood, [&] { return honest->loggedOn() && flood->loggedOn(); }));
  // Lobbies with every data field full make each list answer long.
  for (int i = 0; i < 2; ++i) {
    auto owner = i ? flood.get() : honest.get();
    OnlineRecorder r;
    owner->registerCallResult(&r, owner->createLobby(kPlLobbyPublic, 4));
    ASSERT_TRUE(onlineRunUntil(*honest, *flood, [&] { return r.count(kPlOnlineLobbyCreated) == 1; }));
    for (int k = 0; k < int(kPlOnlineDataMax); ++k) {
      owner->setLobbyData(owner->joinedLobby(), ("k" + std::to_string(k)).c_str(), std::string(128, 'v').c_str());
    }
  }
  for (int i = 0; i < 5000 && flood->loggedOn(); ++i) flood->requestLobbyList();
  ASSERT_TRUE(onlineRunUntil(*honest, *flood, [&] { return !flood->loggedOn(); }));
  EXPECT_EQ(flood->refusal(), kPlRefuseFlood);
  // The honest client is answered at once.
  const auto asked = OnlineClock::now();
  honest->registerCallResult(&rh, honest->requestLobbyList());
  ASSERT_TRUE(onlineRunUntil(*honest, *flood, [&] { return rh.count(kPlOnlineLobbyList) == 1; }));
  EXPECT_FALSE(rh.lastFailed(kPlOnlineLobbyList));
  EXPECT_LT(OnlineClock::now() - asked, std::chrono::seconds(2));
  EXPECT_TRUE(honest->loggedOn());
}

TEST(OnlineGuard, LongAnswersComeInPartsAndArriveWhole) {
  PL_ONLINE_SERVICE_CONFIG config;
  OnlineWorld w(config);
  // Thirty public lobbies with every data field at its longest.
  for (uint32_t i = 0; i < 30; ++i) {
    const size_t c = w.add(100 + i, "Owner");
    const PlOnlineId lobby = w.makeLobby(c, kPlLobbyPublic, 4);
    for (int k = 0; k < int(kPlOnlineDataMax); ++k) {
      w.c(c).setLobbyData(lobby, ("key" + std::to_string(k)).c_str(), std::string(kPlOnlineValueMax, 'v').c_str());
    }
  }
  const size_t reader = w.add(1, "Reader");
  w.await(reader, w.c(reader).requestLobbyList());
  EXPECT_EQ(w.rec(reader).last<PL_ONLINE_LOBBY_LIST>(kPlOnlineLobbyList).count, 30u);
  // A thousand scores in one download; every message keeps to the limit.
  PlOnlineStore& store = w.hub->service().store();
  PL_STORE_BOARD b;
  ASSERT_TRUE(store.findOrCreateBoard(kPlOnlineAppId, "3", kPlSortDescending, kPlDisplayNumeric, &b));
  for (uint32_t a = 1; a <= 1000; ++a) {
    store.putUser(a + 1000, std::string(kPlOnlineNameMax, 'n'));
    store.upload(b.id, a + 1000, kPlUploadKeepBest, int32_t(a), {1, 2, 3, 4, 5, 6, 7, 8});
  }
  w.await(reader, w.c(reader).downloadEntries(b.id, kPlEntriesGlobal, 1, 1000));
  const auto e = w.rec(reader).last<PL_ONLINE_ENTRIES>(kPlOnlineEntriesDownloaded);
  ASSERT_EQ(e.count, 1000);
  PL_ONLINE_ENTRY first{}, last{};
  ASSERT_TRUE(w.c(reader).downloadedEntry(e.entries, 0, &first, nullptr, 0));
  ASSERT_TRUE(w.c(reader).downloadedEntry(e.entries, 999, &last, nullptr, 0));
  EXPECT_EQ(first.score, 1000);
  EXPECT_EQ(last.globalRank, 1000);
  auto raw = onlineRaw(w.hub->connect());
  ASSERT_TRUE(onlineRawSignIn(*raw, 2, "Raw"));
  raw->send(0, PlWireWriter(kPlMsgDownload).u64(7).u64(b.id).u8(kPlEntriesGlobal).i32(1).i32(1000).bytes());
  raw->send(0, PlWireWriter(kPlMsgRequestList).u64(8).u8(0).u8(0).bytes());
  std::vector<std::vector<uint8_t>> messages;
  guardDrain(*raw, &messages);
  size_t parts = 0;
  for (const auto& m : messages) {
    EXPECT_LE(m.size(), kPlWireMessageMax);
    parts += m[0] == kPlMsgEntries || m[0] == kPlMsgLobbyList;
  }
  EXPECT_GT(parts, 2u);
}

TEST(OnlineGuard, ACallThatIsNotAnsweredFailsInTimeAndALateAnswerIsIgnored) {
  PL_ONLINE_CLIENT_CONFIG config = guardConfig(1, "A", 1);
  config.callTimeoutMs = 200;
  // A service that signs the client in and then answers nothing.
  auto link = std::make_unique<OnlineFakeService>();
  OnlineFakeService* silent = link.get();
  PlOnlineClient client(config, std::move(link));
  client.runCallbacks();
  ASSERT_TRUE(client.signedIn());
  OnlineRecorder r;
  const PlOnlineCall call = client.findOrCreateBoard("3", kPlSortDescending, kPlDisplayNumeric);
  client.registerCallResult(&r, call);
  testwait::stepUntil([&] { return r.count(kPlOnlineBoardFound) != 0; }, [&] {
    client.runCallbacks();
    usleep(5000);
  });
  ASSERT_EQ(r.count(kPlOnlineBoardFound), 1u);
  EXPECT_TRUE(r.lastFailed(kPlOnlineBoardFound));
  ASSERT_FALSE(silent->sent.empty());
  EXPECT_EQ(silent->sent.back().front(), kPlMsgFindBoard);
  silent->deliver(kPlWireControl, PlWireWriter(kPlMsgBoardFound).u64(call).u64(4).u8(1).bytes());
  client.runCallbacks();
  EXPECT_EQ(r.count(kPlOnlineBoardFound), 1u);
  EXPECT_TRUE(client.loggedOn());
}

TEST(OnlineGuard, OnlyTheGameBoardsInTheirOrderAndValuesAndItsAchievementsAreKept) {
  OnlineWorld w;
  const size_t a = w.add(1, "A");
  struct Case {
    const char* name;
    int sort;
    bool found;
  } cases[] = {
      {"0", kPlSortAscending, true},     {"0", kPlSortDescending, false}, {"3", kPlSortDescending, true},
      {"3", kPlSortAscending, false},    {"243", kPlSortDescending, true}, {"242", kPlSortAscending, true},
      {"244", kPlSortAscending, false},  {"03", kPlSortDescending, false}, {"-1", kPlSortAscending, false},
      {"x", kPlSortAscending, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.sort == kPlSortAscending ? " ascending" : " descending"));
    w.await(a, w.c(a).findOrCreateBoard(c.name, c.sort,
                                        c.sort == kPlSortAscending ? kPlDisplaySeconds : kPlDisplayNumeric));
    EXPECT_EQ(w.rec(a).last<PL_ONLINE_BOARD_FOUND>(kPlOnlineBoardFound).found, c.found);
  }
  // A board some earlier caller gave the wrong order is put right when found.
  PlOnlineStore& store = w.hub->service().store();
  PL_STORE_BOARD wrong;
  ASSERT_TRUE(store.findOrCreateBoard(kPlOnlineAppId, "1", kPlSortDescending, kPlDisplayNumeric, &wrong));
  w.await(a, w.c(a).findOrCreateBoard("1", kPlSortAscending, kPlDisplaySeconds));
  const uint64_t times = w.rec(a).last<PL_ONLINE_BOARD_FOUND>(kPlOnlineBoardFound).board;
  ASSERT_EQ(times, wrong.id);
  PL_STORE_BOARD now;
  ASSERT_TRUE(store.board(times, &now));
  EXPECT_EQ(now.sort, kPlSortAscending);
  // Values outside the board's range are refused and leave the board alone.
  for (int32_t v : {-1, INT32_MIN, 0x10000}) {
    w.await(a, w.c(a).uploadScore(times, kPlUploadForce, v, nullptr, 0));
    EXPECT_FALSE(w.rec(a).last<PL_ONLINE_SCORE_UPLOADED>(kPlOnlineScoreUploaded).success) << v;
  }
  w.await(a, w.c(a).uploadScore(times, kPlUploadKeepBest, 3600, nullptr, 0));
  EXPECT_TRUE(w.rec(a).last<PL_ONLINE_SCORE_UPLOADED>(kPlOnlineScoreUploaded).success);
  // Only the game's achievements are stored.
  w.c(a).setAchievement("Achievements12");
  w.c(a).setAchievement("Achievements13");
  w.c(a).setAchievement("Invented");
  w.c(a).storeStats();
  w.pump();
  EXPECT_EQ(store.achievements(kPlOnlineAppId, 1), (std::vector<std::string>{"Achievements12"}));
}

// Texts from users as the service passes them on; `seen` is a persona
// name's ("" a lobby data value's: its text, empty when nothing is left).
struct GuardTextCase {
  const char* what;
  std::string name, seen;
};
const GuardTextCase kGuardTexts[] = {
    {"plain", "Ann", "Ann"},
    {"control characters dropped", "A\x01n\x1bn\x7f", "Ann"},
    {"a bad byte becomes ?", "A\xffnn", "A?nn"},
    {"a cut sequence", "Ann\xc3", "Ann?"},
    {"an overlong slash", "\xc0\xaf", "??"},
    {"a surrogate", "\xed\xa0\x80", "???"},
    {"accents kept", "Ren\xc3\xa9", "Ren\xc3\xa9"},
    {"only control characters", "\x01\x02", "Player"},
};

TEST(OnlineGuard, NamesAreCleanedAtTheService) {
  for (const GuardTextCase& c : kGuardTexts) {
    SCOPED_TRACE(c.what);
    OnlineWorld w;
    const size_t host = w.add(1, "Host");
    const PlOnlineId lobby = w.makeLobby(host, kPlLobbyPublic, 2);
    auto raw = onlineRaw(w.hub->connect());
    ASSERT_TRUE(onlineRawSignIn(*raw, 2, c.name));
    raw->send(0, PlWireWriter(kPlMsgJoinLobby).u64(1).u64(lobby).bytes());
    w.pump();
    EXPECT_EQ(std::string(w.c(host).friendPersonaName(plOnlineUserId(2))), c.seen);
  }
}

// Lobby data reaches other users' lobby lists: cleaned as names are.
TEST(OnlineGuard, LobbyDataIsCleanedAtTheService) {
  for (const GuardTextCase& c : kGuardTexts) {
    SCOPED_TRACE(c.what);
    OnlineWorld w;
    const size_t owner = w.add(1, "Owner"), reader = w.add(2, "Reader");
    const PlOnlineId lobby = w.makeLobby(owner, kPlLobbyPublic, 2);
    ASSERT_TRUE(w.c(owner).setLobbyData(lobby, "name", c.name.c_str()));
    ASSERT_TRUE(w.c(owner).setLobbyData(lobby, ("k" + c.name).c_str(), "1"));
    w.await(reader, w.c(reader).requestLobbyList());
    ASSERT_EQ(w.c(reader).lobbyByIndex(0), lobby);
    const std::string value = c.seen == "Player" ? "" : c.seen;
    EXPECT_EQ(std::string(w.c(reader).lobbyData(lobby, "name")), value);
    EXPECT_EQ(std::string(w.c(reader).lobbyData(lobby, ("k" + value).c_str())), "1");
    // The owner's own copy is the service's too.
    EXPECT_EQ(std::string(w.c(owner).lobbyData(lobby, "name")), value);
  }
}

TEST(OnlineGuard, AnInviterHasOneInvitationShownAtATimeAndALostLinkIsTold) {
  OnlineWorld w;
  const size_t a = w.add(1, "A", 3), b = w.add(2, "B", 3), c = w.add(3, "C");
  const PlOnlineId la = w.makeLobby(a, kPlLobbyPrivate, 2), lb = w.makeLobby(b, kPlLobbyPrivate, 2);
  auto shown = [&] {
    const auto& o = w.c(c).overlays();
    return size_t(std::count_if(o.begin(), o.end(), [](const auto& x) { return x.dialog == "invitation"; }));
  };
  ::testing::internal::CaptureStderr();
  for (int i = 0; i < 3; ++i) w.c(a).overlayInviteDialog(la);
  w.pump();
  EXPECT_EQ(shown(), 1u);
  // Another inviter is shown; the first again once its invitation was answered.
  w.c(b).overlayInviteDialog(lb);
  w.pump();
  EXPECT_EQ(shown(), 2u);
  ASSERT_TRUE(w.c(c).answerInvite(false));
  w.c(a).overlayInviteDialog(la);
  w.pump();
  EXPECT_EQ(shown(), 3u);
  // The service goes: the player reads that the link was lost.
  w.hub->cutAll();
  w.pump();
  const std::string said = ::testing::internal::GetCapturedStderr();
  size_t lines = 0;
  for (size_t at = said.find("invites you"); at != std::string::npos; at = said.find("invites you", at + 1)) ++lines;
  EXPECT_EQ(lines, 3u);
  EXPECT_NE(said.find("online: the link to the lobby service was lost; signed out."), std::string::npos);
  EXPECT_FALSE(w.c(c).loggedOn());
}

TEST(OnlineGuard, InvitationsFromOneSenderAreRationed) {
  OnlineWorld w;
  const size_t a = w.add(1, "A", 2), b = w.add(2, "B");
  const PlOnlineId lobby = w.makeLobby(a, kPlLobbyPrivate, 2);
  for (int i = 0; i < 2000; ++i) w.c(a).overlayInviteDialog(lobby);
  w.pump();
  const auto& shown = w.c(b).overlays();
  const size_t got = size_t(std::count_if(shown.begin(), shown.end(), [](const auto& o) { return o.dialog == "invitation"; }));
  EXPECT_GE(got, 1u);
  EXPECT_LE(got, size_t(PL_ONLINE_SERVICE_CONFIG{}.invitesPerMinute));
}

// A store that cannot be used: the service program does not start; the
// service a game hosts goes on in memory and says so in one line. The file
// is left as it was either way.
TEST(OnlineGuard, AStoreThatCannotBeUsedStopsTheServiceProgramAndTheGameHostSaysSo) {
  OnlineTempDir dir;
  const std::string path = dir.file("junk.db");
  const std::string junk(4096, 'j');
  std::ofstream(path, std::ios::binary) << junk;
  OnlineServiceProcess service;
  EXPECT_FALSE(service.start({"--store=" + path}));
  EXPECT_EQ(service.exitCode(), 1);
  const PL_ONLINE_CONFIG saved = plOnlineConfig();
  plOnlineConfig() = PL_ONLINE_CONFIG{};
  plOnlineConfig().hostPort = 0;
  plOnlineConfig().storePath = path;
  ::testing::internal::CaptureStderr();
  const bool up = plOnlineInit();
  const std::string said = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(up);
  EXPECT_NE(plOnlineHostedPort(), 0);
  EXPECT_TRUE(plOnlineLoggedOn());
  EXPECT_NE(said.find("online store " + path + ": "), std::string::npos) << said;
  EXPECT_NE(said.find("; the service goes on with an empty store in memory.\n"), std::string::npos) << said;
  plOnlineShutdown();
  plOnlineConfig() = saved;
  std::ifstream in(path, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), junk);
}

// A score whose commit fails is answered as failed, and what was answered
// as kept is what the store holds. The commit is made to fail by a file-size
// limit of 0 given to the running service program: its store was opened
// with an empty write-ahead log, which every commit has to grow.
TEST(OnlineGuard, AnUploadWhoseCommitFailsIsAnsweredAsFailed) {
  OnlineTempDir dir;
  const std::string store = "--store=" + dir.file("store.db");
  const std::string wal = dir.file("store.db-wal");
  // Ignored, the signal a write past the limit raises stays ignored in the program.
  struct sigaction ignore{}, before{};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(sigaction(SIGXFSZ, &ignore, &before), 0);
  auto upload = [](PlOnlineClient& c, uint64_t board, int32_t score) {
    OnlineRecorder r;
    c.registerCallResult(&r, c.uploadScore(board, kPlUploadKeepBest, score, nullptr, 0));
    onlineRunUntil(c, c, [&] { return r.count(kPlOnlineScoreUploaded) != 0; });
    EXPECT_FALSE(r.lastFailed(kPlOnlineScoreUploaded)) << "no answer for " << score;
    return r.last<PL_ONLINE_SCORE_UPLOADED>(kPlOnlineScoreUploaded);
  };
  auto best = [](PlOnlineClient& c, uint64_t board) {
    OnlineRecorder r;
    c.registerCallResult(&r, c.downloadEntries(board, kPlEntriesGlobal, 1, 1));
    onlineRunUntil(c, c, [&] { return r.count(kPlOnlineEntriesDownloaded) != 0; });
    PL_ONLINE_ENTRY e{};
    return c.downloadedEntry(r.last<PL_ONLINE_ENTRIES>(kPlOnlineEntriesDownloaded).entries, 0, &e, nullptr, 0) ? e.score : -1;
  };
  uint64_t board = 0;
  {
    OnlineServiceProcess service;
    ASSERT_TRUE(service.start({store}));
    auto c = onlineEnetClient(70, "Keeper", service.port(), 7);
    OnlineRecorder r;
    c->registerCallResult(&r, c->findOrCreateBoard("3", kPlSortDescending, kPlDisplayNumeric));
    ASSERT_TRUE(onlineRunUntil(*c, *c, [&] { return r.count(kPlOnlineBoardFound) != 0; }));
    board = r.last<PL_ONLINE_BOARD_FOUND>(kPlOnlineBoardFound).board;
    ASSERT_NE(board, 0u);
    EXPECT_TRUE(upload(*c, board, 100).success);
    c.reset();
    ASSERT_TRUE(service.command("quit\n"));
    ASSERT_EQ(service.exitCode(), 0);
  }
  {
    OnlineServiceProcess service;
    ASSERT_TRUE(service.start({store}));
    struct stat st{};
    ASSERT_TRUE(stat(wal.c_str(), &st) != 0 || st.st_size == 0) << "the log is not empty";
    rlimit limit{};
    ASSERT_EQ(prlimit(service.pid(), RLIMIT_FSIZE, nullptr, &limit), 0);
    limit.rlim_cur = 0;
    ASSERT_EQ(prlimit(service.pid(), RLIMIT_FSIZE, &limit, nullptr), 0);
    auto c = onlineEnetClient(70, "Keeper", service.port(), 7);
    const PL_ONLINE_SCORE_UPLOADED lost = upload(*c, board, 200);
    EXPECT_FALSE(lost.success);
    EXPECT_FALSE(lost.changed);
    c.reset();
    ASSERT_TRUE(service.command("quit\n"));
    EXPECT_EQ(service.exitCode(), 0);
  }
  sigaction(SIGXFSZ, &before, nullptr);
  OnlineServiceProcess service;
  ASSERT_TRUE(service.start({store}));
  auto c = onlineEnetClient(70, "Keeper", service.port(), 7);
  EXPECT_EQ(best(*c, board), 100);
}

TEST(OnlineGuard, ScoresOfABurstAreKeptOnceTheStepEnds) {
  OnlineTempDir dir;
  PL_ONLINE_SERVICE_CONFIG config;
  config.storePath = dir.file("store.db");
  uint64_t board = 0;
  {
    OnlineWorld w(config);
    const size_t a = w.add(1, "A");
    w.await(a, w.c(a).findOrCreateBoard("3", kPlSortDescending, kPlDisplayNumeric));
    board = w.rec(a).last<PL_ONLINE_BOARD_FOUND>(kPlOnlineBoardFound).board;
    OnlineRecorder r;
    for (int32_t i = 1; i <= 300; ++i) w.c(a).registerCallResult(&r, w.c(a).uploadScore(board, kPlUploadKeepBest, i, nullptr, 0));
    w.pump();
    ASSERT_EQ(r.count(kPlOnlineScoreUploaded), 300u);
    EXPECT_EQ(r.last<PL_ONLINE_SCORE_UPLOADED>(kPlOnlineScoreUploaded).globalRankNew, 1);
  }
  OnlineWorld again(config);
  std::vector<PL_STORE_ENTRY> rows;
  ASSERT_TRUE(again.hub->service().store().entries(board, kPlEntriesGlobal, 0, 1, 5, 5, &rows));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].score, 300);
}

TEST(OnlineGuard, TheGameSignsInWithTheSecretBesideItsSaveAndSaysWhyItWasTurnedAway) {
  OnlineTempDir dir;
  OnlineServiceProcess service;
  ASSERT_TRUE(service.start({"--max-clients=1"}));
  const PL_ONLINE_CONFIG saved = plOnlineConfig();
  plOnlineConfig().serviceAddress = "127.0.0.1";
  plOnlineConfig().servicePort = service.port();
  plOnlineConfig().account = 60;
  plOnlineConfig().secretPath = dir.file("account_60.key");
  // Runs the game's callbacks until it is signed out, or for `limit`.
  auto signOut = [](std::chrono::steady_clock::duration limit = testwait::kAsyncLimit) {
    testwait::stepUntil([] { return !plOnlineLoggedOn(); },
                        [] {
                          plOnlineRunCallbacks();
                          usleep(2000);
                        },
                        limit);
  };
  ASSERT_TRUE(plOnlineInit());
  EXPECT_TRUE(plOnlineLoggedOn());
  EXPECT_STREQ(plOnlineSignOutReason(), "");
  // The sign-in ends once the game has answered the service's challenge.
  ASSERT_TRUE(testwait::stepUntil([] { return plOnlineCurrentClient()->signedIn(); }, [] {
    plOnlineRunCallbacks();
    usleep(1000);
  }));
  struct stat st{};
  ASSERT_EQ(stat(plOnlineConfig().secretPath.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // A second game with another account finds the service full.
  auto other = onlineEnetClient(61, "Other", service.port());
  ASSERT_TRUE(onlineRunUntil(*plOnlineCurrentClient(), *other, [&] { return other->refusal() != 0; }));
  EXPECT_STREQ(other->refusalText(), "the lobby service is full; try again later");
  other.reset();
  // The same game again, on another machine without the secret file: turned away, and told why.
  plOnlineShutdown();
  plOnlineConfig().secretPath = dir.file("elsewhere.key");
  ASSERT_TRUE(plOnlineInit());
  signOut();
  EXPECT_FALSE(plOnlineLoggedOn());
  EXPECT_NE(std::string(plOnlineSignOutReason()).find("belongs to someone else"), std::string::npos);
  // With its own secret file it signs in again.
  plOnlineShutdown();
  plOnlineConfig().secretPath = dir.file("account_60.key");
  ASSERT_TRUE(plOnlineInit());
  signOut(std::chrono::seconds(1));
  EXPECT_TRUE(plOnlineLoggedOn());
  plOnlineShutdown();
  plOnlineConfig() = saved;
}

}  // namespace
