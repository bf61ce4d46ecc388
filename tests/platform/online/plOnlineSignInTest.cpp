// The sign-in: the player signs in to the service that holds the account,
// wherever it is reached, and to no other; nothing a service keeps, receives
// or passes on, nor anything read off the network, signs in as the player;
// an account an older version made moves only with its owner's older key.
#include <gtest/gtest.h>
#include <sodium.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/online/plOnlineClaims.h"
#include "platform/online/plOnlineIdentity.h"
#include "platform/online/plOnlineResolve.h"
#include "platform/plOnline.h"
#include "tests/platform/online/plOnlineFakeService.h"
#include "tests/platform/online/plOnlineProcessSupport.h"
#include "tests/support/writers/system/onlineStoreWriter.h"

namespace {

PL_ONLINE_SECRET signInSecret(uint8_t fill) {
  PL_ONLINE_SECRET s;
  std::fill(std::begin(s.bytes), std::end(s.bytes), fill);
  return s;
}

PL_ONLINE_CLIENT_CONFIG signInPlayer(uint32_t account, uint8_t secret, const std::string& service,
                                     const std::string& claimsPath = "") {
  PL_ONLINE_CLIENT_CONFIG c;
  c.account = account;
  c.name = "Player";
  c.secret = signInSecret(secret);
  c.service = service;
  c.claimsPath = claimsPath;
  return c;
}

// A client signed in (or turned away) on the link, its first step run.
std::unique_ptr<PlOnlineClient> signInOn(const PL_ONLINE_CLIENT_CONFIG& c, std::unique_ptr<PlOnlineLink> link) {
  auto client = std::make_unique<PlOnlineClient>(c, std::move(link));
  client->runCallbacks();
  return client;
}

std::vector<std::vector<uint8_t>> signInDrain(PlOnlineLink& link) {
  std::vector<std::vector<uint8_t>> got;
  int channel = 0;
  std::vector<uint8_t> bytes;
  while (link.poll(&channel, &bytes)) got.push_back(bytes);
  return got;
}

// Something at the player's address that passes the player's messages on to
// the real service over a connection of its own, and the service's back:
// it sees all of it. It may show an identity of its own in the challenge
// (signed with its own key over what the real service sent), stop passing
// the service's messages on once the player sent its proof (as if the game
// had quit), and send on its connection what it likes.
class SignInRelay final : public PlOnlineLink {
 public:
  explicit SignInRelay(std::unique_ptr<PlOnlineLink> toService) : service_(std::move(toService)) {
    plOnlineIdentityFresh(&own);
  }
  bool up() const override { return service_->up(); }
  void send(int channel, const std::vector<uint8_t>& bytes) override {
    fromPlayer.push_back(bytes);
    if (!bytes.empty() && bytes[0] == kPlMsgHello) hello_ = bytes;
    service_->send(channel, bytes);
  }
  bool poll(int* channel, std::vector<uint8_t>* bytes) override {
    if (!toPlayer.empty()) {
      *channel = kPlWireControl;
      *bytes = std::move(toPlayer.front());
      toPlayer.pop_front();
      return true;
    }
    if (deafAfterProof && fromPlayer.size() >= 2) return false;
    if (!service_->poll(channel, bytes)) return false;
    fromService.push_back(*bytes);
    if (showOwnIdentity && fromService.size() == 1 && !bytes->empty() && bytes->front() == kPlMsgChallenge) {
      *bytes = reidentify(*bytes);
    }
    return true;
  }
  void close() override { service_->close(); }
  // Sends on the relay's own connection to the service.
  void inject(int channel, const std::vector<uint8_t>& bytes) { service_->send(channel, bytes); }
  bool serviceUp() const { return service_->up(); }

  bool showOwnIdentity = false;
  bool deafAfterProof = false;
  // Messages of the relay's own for the player, before the service's.
  std::deque<std::vector<uint8_t>> toPlayer;
  PL_SIGNIN_SIGNER own;
  std::vector<std::vector<uint8_t>> fromPlayer, fromService;

 private:
  // The real service's challenge, shown as its own.
  std::vector<uint8_t> reidentify(const std::vector<uint8_t>& challenge) {
    PlWireReader r(challenge.data() + 1, challenge.size() - 1);
    PL_SIGNIN_CHALLENGE c;
    PlWireReader h(hello_.data() + 1, hello_.size() - 1);
    h.u32();
    const uint32_t account = h.u32();
    h.text(kPlOnlineNameMax);
    const uint8_t* nonce = h.raw(kPlSignInNonceSize);
    if (!plSignInReadChallenge(r, &c) || !nonce) return challenge;
    return plSignInChallenge(&c, own, nonce, account);
  }
  std::unique_ptr<PlOnlineLink> service_;
  std::vector<uint8_t> hello_;
};

// The score of the account on board "3" of the store (-1: none).
int32_t signInScore(PlOnlineStore& store, uint32_t account) {
  PL_STORE_BOARD b;
  std::vector<PL_STORE_ENTRY> rows;
  if (!store.findOrCreateBoard(kPlOnlineAppId, "3", kPlSortDescending, kPlDisplayNumeric, &b)) return -1;
  store.entries(b.id, kPlEntriesGlobal, 0, 1, 100, 100, &rows);
  for (const PL_STORE_ENTRY& e : rows) {
    if (e.account == account) return e.score;
  }
  return -1;
}

// A forced score upload of 999999 on board "3", as a client sends it.
std::vector<uint8_t> signInUpload(PlOnlineStore& store) {
  PL_STORE_BOARD b;
  store.findOrCreateBoard(kPlOnlineAppId, "3", kPlSortDescending, kPlDisplayNumeric, &b);
  store.flush();
  return PlWireWriter(kPlMsgUploadScore).u64(0x77).u64(b.id).u8(kPlUploadForce).i32(999999).u8(0).bytes();
}

// The same service restarted on another port, and reached by its host's
// name: the player signs in as before, and the game keeps the service's
// identity under both names.
TEST(OnlineSignIn, TheServiceRestartedOnAnotherPortAndReachedByNameSignsThePlayerIn) {
  OnlineTempDir dir;
  const std::string store = "--store=" + dir.file("lobby.db");
  const PL_ONLINE_CONFIG saved = plOnlineConfig();
  plOnlineConfig() = PL_ONLINE_CONFIG{};
  plOnlineConfig().account = 7777;
  plOnlineConfig().secretPath = dir.file("account_7777.key");
  const auto signIn = [](const char* host, uint16_t port) {
    plOnlineConfig().serviceAddress = host;
    plOnlineConfig().servicePort = port;
    EXPECT_TRUE(plOnlineInit());
    const bool in = testwait::stepUntil(
        [] { return plOnlineCurrentClient()->signedIn() || !plOnlineLoggedOn(); },
        [] {
          plOnlineRunCallbacks();
          usleep(1000);
        });
    const bool signedIn = in && plOnlineCurrentClient()->signedIn();
    EXPECT_STREQ(plOnlineSignOutReason(), "");
    plOnlineShutdown();
    return signedIn;
  };
  uint16_t first = 0;
  {
    OnlineServiceProcess service;
    ASSERT_TRUE(service.start({store}));
    first = service.port();
    ASSERT_TRUE(signIn("127.0.0.1", first));
    ASSERT_TRUE(service.command("quit\n"));
    ASSERT_EQ(service.exitCode(), 0);
  }
  OnlineServiceProcess again;
  ASSERT_TRUE(again.start({store}));
  ASSERT_NE(again.port(), first);
  EXPECT_TRUE(signIn("localhost", again.port()));
  const std::vector<PL_ONLINE_CLAIM> claims = plOnlineClaimsLoad(dir.file("account_7777.claims"));
  ASSERT_EQ(claims.size(), 2u);
  EXPECT_EQ(claims[0].service, "127.0.0.1:" + std::to_string(first));
  EXPECT_EQ(claims[1].service, "localhost:" + std::to_string(again.port()));
  EXPECT_TRUE(std::equal(std::begin(claims[0].identity), std::end(claims[0].identity), claims[1].identity));
  plOnlineConfig() = saved;
}

// Whatever stands at the player's address and passes the real service's
// messages on gets nothing that acts as the player: passing everything on,
// it is a router the sealed messages go through, and what it sends of its
// own is refused; showing an identity of its own, it is refused by a game
// that met the real service there, and what a game that did not gives it
// signs in nowhere (the real service refuses it); a second challenge is no
// message the game takes.
TEST(OnlineSignIn, AServiceAtThePlayersAddressGetsNothingThatSignsInAsThePlayer) {
  OnlineTempDir dir;
  PL_ONLINE_SERVICE_CONFIG config;
  config.storePath = dir.file("real.db");
  OnlineWorld w(config);
  PlOnlineStore& store = w.hub->service().store();
  const std::vector<uint8_t> upload = signInUpload(store);
  const PL_ONLINE_CLIENT_CONFIG player = signInPlayer(7, 0x5a, "lobby.example:27015", dir.file("account.claims"));
  ASSERT_TRUE(signInOn(player, w.hub->connect())->signedIn());
  ASSERT_EQ(plOnlineClaimsLoad(player.claimsPath).size(), 1u);
  {
    SCOPED_TRACE("a relay passing everything on, then sending an upload of its own");
    auto link = std::make_unique<SignInRelay>(w.hub->connect());
    SignInRelay& relay = *link;
    auto client = signInOn(player, std::move(link));
    EXPECT_TRUE(client->signedIn());
    relay.inject(kPlWireControl, upload);
    w.pump();
    client->runCallbacks();
    EXPECT_EQ(signInScore(store, 7), -1);
    EXPECT_FALSE(relay.serviceUp());
    EXPECT_FALSE(client->loggedOn());  // a relay can still cut the link
  }
  {
    SCOPED_TRACE("a relay showing its own identity to a game that met the real service there");
    auto link = std::make_unique<SignInRelay>(w.hub->connect());
    SignInRelay& relay = *link;
    relay.showOwnIdentity = true;
    testing::internal::CaptureStderr();
    auto client = signInOn(player, std::move(link));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(client->refusal(), kPlRefuseOtherService);
    EXPECT_EQ(relay.fromPlayer.size(), 1u);  // the Hello alone
    EXPECT_NE(said.find("online: the lobby service at lobby.example:27015 is not the one account 7 was claimed on "
                        "there"), std::string::npos) << said;
    EXPECT_NE(said.find("remove the lines of account 7 at lobby.example:27015 from " + player.claimsPath),
              std::string::npos) << said;
  }
  for (const bool secondChallenge : {false, true}) {
    SCOPED_TRACE(secondChallenge ? "... which then asks again" : "a relay showing its own identity to a new game");
    PL_ONLINE_CLIENT_CONFIG fresh = player;
    fresh.claimsPath = dir.file(secondChallenge ? "again.claims" : "fresh.claims");
    auto link = std::make_unique<SignInRelay>(w.hub->connect());
    SignInRelay& relay = *link;
    relay.showOwnIdentity = true;
    auto client = signInOn(fresh, std::move(link));
    ASSERT_EQ(relay.fromPlayer.size(), 2u);  // the Hello and the proof, signed for the relay's identity
    if (secondChallenge) {
      relay.toPlayer.push_back(relay.fromService.front());
      client->runCallbacks();
      EXPECT_EQ(relay.fromPlayer.size(), 2u);
    }
    relay.inject(kPlWireControl, upload);
    w.pump();
    client->runCallbacks();
    EXPECT_FALSE(client->signedIn());
    EXPECT_FALSE(relay.serviceUp());
    EXPECT_EQ(signInScore(store, 7), -1);
    EXPECT_TRUE(plOnlineClaimsLoad(fresh.claimsPath).empty());
  }
  // The player still signs in on the real service, by its name.
  EXPECT_TRUE(signInOn(player, w.hub->connect())->signedIn());
}

// A sign-in recorded whole off the network, with a copy of the store (and
// of the service's identity): replayed on the service or on one made from
// the copies, or with the kept key given as the player's, it signs in
// nowhere.
TEST(OnlineSignIn, AStoreCopyAndARecordedSignInSignInNowhere) {
  OnlineTempDir dir;
  PL_ONLINE_SERVICE_CONFIG config;
  config.storePath = dir.file("real.db");
  const PL_ONLINE_CLIENT_CONFIG player = signInPlayer(7, 0x42, "lobby.example:27015");
  std::vector<std::vector<uint8_t>> recorded;
  {
    OnlineWorld w(config);
    auto link = std::make_unique<SignInRelay>(w.hub->connect());
    SignInRelay& seen = *link;
    auto owner = signInOn(player, std::move(link));
    ASSERT_TRUE(owner->signedIn());
    recorded = seen.fromPlayer;
    ASSERT_GE(recorded.size(), 2u);
  }
  // The secret and the player's key are on the wire nowhere.
  const PL_SIGNIN_SIGNER key = plSignInPlayer(player.secret, 7);
  for (const std::vector<uint8_t>& m : recorded) {
    EXPECT_EQ(std::search(m.begin(), m.end(), player.secret.bytes, player.secret.bytes + 8), m.end());
    EXPECT_EQ(std::search(m.begin(), m.end(), key.sec, key.sec + 8), m.end());
  }
  const std::string copy = dir.file("copy.db");
  for (const char* ending : {"", ".identity"}) {
    std::filesystem::copy_file(config.storePath + ending, copy + ending);
  }
  PL_ONLINE_SERVICE_CONFIG copied = config;
  copied.storePath = copy;
  for (const PL_ONLINE_SERVICE_CONFIG& at : {config, copied}) {
    SCOPED_TRACE(at.storePath);
    OnlineWorld w(at);
    std::vector<uint8_t> kept;
    ASSERT_TRUE(w.hub->service().store().signer(7, &kept));
    {
      SCOPED_TRACE("the recorded messages replayed");
      auto replay = w.hub->connect();
      for (const std::vector<uint8_t>& m : recorded) replay->send(kPlWireControl, m);
      for (const std::vector<uint8_t>& m : signInDrain(*replay)) EXPECT_NE(m.front(), kPlMsgWelcome);
      EXPECT_FALSE(replay->up());
    }
    {
      SCOPED_TRACE("the kept key given as the player's, with bytes of the recording as its signature");
      auto raw = onlineRaw(w.hub->connect());
      ASSERT_TRUE(plSignInExchange(&raw->exchange));
      raw->send(kPlWireControl, plSignInHello(7, "Thief", raw->exchange.pub));
      const std::vector<std::vector<uint8_t>> got = signInDrain(*raw);
      ASSERT_EQ(got.size(), 1u);
      PlWireReader r(got[0].data() + 1, got[0].size() - 1);
      PL_SIGNIN_CHALLENGE c;
      PL_SEAL_KEYS keys;
      ASSERT_TRUE(plSignInReadChallenge(r, &c));
      EXPECT_EQ(c.standing, kPlStandingHeld);
      ASSERT_TRUE(plSignInClientKeys(raw->exchange, c.challenge, &keys));
      raw->seal.start(keys);
      const std::vector<uint8_t> signature(recorded[1].end() - kPlSignInSignatureSize, recorded[1].end());
      raw->send(kPlWireControl, PlWireWriter(kPlMsgProof).raw(kept.data(), kept.size()).raw(signature.data(),
                                                                                              signature.size()).bytes());
      EXPECT_EQ(signInDrain(*raw), (std::vector<std::vector<uint8_t>>{{kPlMsgRefused, kPlRefuseSecret}}));
    }
    // The owner signs in there as ever.
    EXPECT_TRUE(signInOn(player, w.hub->connect())->signedIn());
  }
}

// The same, through the service program: a sign-in recorded off the
// network and replayed on a connection of its own is refused, and the owner
// stays on with its score.
TEST(OnlineSignIn, ASignInReadOffTheNetworkCannotBeReplayedThroughTheServiceProgram) {
  OnlineTempDir dir;
  OnlineServiceProcess service;
  ASSERT_TRUE(service.start({"--store=" + dir.file("replay.db")}));
  const PL_ONLINE_CLIENT_CONFIG player = signInPlayer(70, 0x42, "127.0.0.1");
  auto link = std::make_unique<SignInRelay>(plOnlineEnetConnect("127.0.0.1", service.port(), 5000));
  SignInRelay& seen = *link;
  PlOnlineClient owner(player, std::move(link));
  ASSERT_TRUE(testwait::stepUntil([&] { return owner.signedIn(); }, [&] { owner.runCallbacks(); usleep(1000); }));
  OnlineRecorder r;
  owner.registerCallResult(&r, owner.findOrCreateBoard("3", kPlSortDescending, kPlDisplayNumeric));
  ASSERT_TRUE(testwait::stepUntil([&] { return r.count(kPlOnlineBoardFound) == 1; },
                                  [&] { owner.runCallbacks(); usleep(1000); }));
  const uint64_t board = r.last<PL_ONLINE_BOARD_FOUND>(kPlOnlineBoardFound).board;
  owner.registerCallResult(&r, owner.uploadScore(board, kPlUploadForce, 900, nullptr, 0));
  ASSERT_TRUE(testwait::stepUntil([&] { return r.count(kPlOnlineScoreUploaded) == 1; },
                                  [&] { owner.runCallbacks(); usleep(1000); }));
  // Everything the owner sent, replayed in order on a connection of its own.
  const std::vector<std::vector<uint8_t>> recorded = seen.fromPlayer;
  auto thief = plOnlineEnetConnect("127.0.0.1", service.port(), 5000);
  ASSERT_TRUE(thief);
  for (const std::vector<uint8_t>& m : recorded) thief->send(kPlWireControl, m);
  std::vector<std::vector<uint8_t>> got;
  testwait::stepUntil([&] { return !thief->up(); }, [&] {
    for (auto& m : signInDrain(*thief)) got.push_back(std::move(m));
    owner.runCallbacks();
    usleep(1000);
  });
  EXPECT_FALSE(thief->up());
  for (const auto& m : got) EXPECT_NE(m.front(), kPlMsgWelcome);
  // The owner was not dropped, and its score is its own.
  owner.registerCallResult(&r, owner.downloadEntries(board, kPlEntriesGlobal, 1, 10));
  ASSERT_TRUE(testwait::stepUntil([&] { return r.count(kPlOnlineEntriesDownloaded) == 1; },
                                  [&] { owner.runCallbacks(); usleep(1000); }));
  const PL_ONLINE_ENTRIES e = r.last<PL_ONLINE_ENTRIES>(kPlOnlineEntriesDownloaded);
  ASSERT_EQ(e.count, 1);
  PL_ONLINE_ENTRY entry{};
  ASSERT_TRUE(owner.downloadedEntry(e.entries, 0, &entry, nullptr, 0));
  EXPECT_EQ(entry.score, 900);
  EXPECT_TRUE(owner.loggedOn());
}

// The in-process service's clock moves only when it is pumped: a client that
// connects long after the last pump still has its whole time to sign in.
TEST(OnlineSignIn, AClientOfTheInProcessServiceConnectingLongAfterItsLastStepSignsIn) {
  OnlineWorld w;
  plClockAdvance(60 * 1000);  // a minute of the manual clock (1 000 counts a second)
  const size_t c = w.add(5, "Late");
  w.pump();
  EXPECT_TRUE(w.c(c).signedIn());
  EXPECT_EQ(w.c(c).refusal(), kPlRefuseNone);
}

// Two connections claim one new account at once: the one whose claim comes
// second proves a key that is not committed yet; the same player's signs
// in once it is (and the older connection is told), another's is refused.
TEST(OnlineSignIn, OfTwoClaimsOfOneAccountTheSecondIsTheFirstsKeyOrRefused) {
  struct Case {
    const char* what;
    uint8_t secondSecret;
    bool secondIn;
  } cases[] = {{"the same player", 1, true}, {"another player", 2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OnlineWorld w;
    auto a = onlineRaw(w.hub->connect());
    auto b = onlineRaw(w.hub->connect());
    // Both Hellos first: each is asked to claim the account.
    PL_SIGNIN_CHALLENGE challenges[2];
    OnlineSealedLink* links[2] = {a.get(), b.get()};
    for (int i = 0; i < 2; ++i) {
      ASSERT_TRUE(plSignInExchange(&links[i]->exchange));
      links[i]->send(kPlWireControl, plSignInHello(9, "Claim", links[i]->exchange.pub));
      const std::vector<std::vector<uint8_t>> got = signInDrain(*links[i]);
      ASSERT_EQ(got.size(), 1u);
      PlWireReader r(got[0].data() + 1, got[0].size() - 1);
      ASSERT_TRUE(plSignInReadChallenge(r, &challenges[i]));
      EXPECT_EQ(challenges[i].standing, kPlStandingNew);
    }
    for (int i = 0; i < 2; ++i) {
      PL_SEAL_KEYS keys;
      ASSERT_TRUE(plSignInClientKeys(links[i]->exchange, challenges[i].challenge, &keys));
      links[i]->seal.start(keys);
      links[i]->send(kPlWireControl, plSignInProof(challenges[i], links[i]->exchange.pub, 9,
                                                   signInSecret(i ? c.secondSecret : 1), ""));
    }
    w.pump();
    const std::vector<std::vector<uint8_t>> gotA = signInDrain(*a), gotB = signInDrain(*b);
    ASSERT_FALSE(gotA.empty());
    ASSERT_FALSE(gotB.empty());
    if (c.secondIn) {
      EXPECT_EQ(gotB.back().front(), kPlMsgWelcome);
      EXPECT_EQ(gotA.back(), (std::vector<uint8_t>{kPlMsgRefused, kPlRefuseTaken}));
    } else {
      EXPECT_EQ(gotB.back(), (std::vector<uint8_t>{kPlMsgRefused, kPlRefuseSecret}));
      EXPECT_EQ(gotA.back().front(), kPlMsgWelcome);
      EXPECT_TRUE(a->up());
    }
  }
}

// A client that sends its Hello twice and proves the first challenge signs
// in, for a new account as for one it has: the repeat is not answered, so
// no second challenge replaces the one it answers.
TEST(OnlineSignIn, AHelloRepeatedBeforeTheWelcomeKeepsTheFirstChallenge) {
  OnlineWorld w;
  for (const uint8_t standing : {kPlStandingNew, kPlStandingHeld}) {
    SCOPED_TRACE(standing == kPlStandingNew ? "a new account" : "an account claimed before");
    auto link = onlineRaw(w.hub->connect());
    ASSERT_TRUE(plSignInExchange(&link->exchange));
    const std::vector<uint8_t> hello = plSignInHello(9, "Twice", link->exchange.pub);
    link->send(kPlWireControl, hello);
    link->sendRaw(kPlWireControl, hello);
    const std::vector<std::vector<uint8_t>> challenges = signInDrain(*link);
    ASSERT_EQ(challenges.size(), 1u) << "the repeated hello was answered, or ended the connection";
    ASSERT_EQ(challenges[0].front(), kPlMsgChallenge);
    EXPECT_EQ(challenges[0][1], standing);
    PlWireReader r(challenges[0].data() + 1, challenges[0].size() - 1);
    PL_SIGNIN_CHALLENGE c;
    PL_SEAL_KEYS keys;
    ASSERT_TRUE(plSignInReadChallenge(r, &c));
    ASSERT_TRUE(plSignInClientKeys(link->exchange, c.challenge, &keys));
    link->seal.start(keys);
    link->send(kPlWireControl, plSignInProof(c, link->exchange.pub, 9, signInSecret(3), ""));
    w.pump();
    const std::vector<std::vector<uint8_t>> got = signInDrain(*link);
    ASSERT_FALSE(got.empty()) << "no answer: the repeated hello ended the connection";
    EXPECT_EQ(got.back().front(), kPlMsgWelcome);
    EXPECT_TRUE(link->up());
    link->close();
    w.pump();
  }
}

// What each signature covers: change any one part and it does not hold.
TEST(OnlineSignIn, EachSignatureCoversTheIdentityTheExchangeTheAccountAndTheKey) {
  PL_SIGNIN_SIGNER service, other;
  ASSERT_TRUE(plOnlineIdentityFresh(&service));
  ASSERT_TRUE(plOnlineIdentityFresh(&other));
  PL_SIGNIN_EXCHANGE nonce, challenge;
  ASSERT_TRUE(plSignInExchange(&nonce));
  ASSERT_TRUE(plSignInExchange(&challenge));
  PL_SIGNIN_CHALLENGE c;
  c.standing = kPlStandingHeld;
  c.durable = true;
  std::copy(challenge.pub, challenge.pub + kPlSignInNonceSize, c.challenge);
  plSignInChallenge(&c, service, nonce.pub, 7);
  ASSERT_TRUE(plSignInChallengeSigned(c, nonce.pub, 7));
  const std::vector<uint8_t> message = plSignInProof(c, nonce.pub, 7, signInSecret(3), "");
  PlWireReader r(message.data() + 1, message.size() - 1);
  PL_SIGNIN_PROOF p;
  ASSERT_TRUE(plSignInReadProof(r, c.standing, &p));
  ASSERT_TRUE(plSignInProofSigned(p, service.pub, c.challenge, nonce.pub, 7));
  struct Case {
    const char* what;
    std::function<bool()> holds;
  } cases[] = {
      {"the challenge for another account", [&] { return plSignInChallengeSigned(c, nonce.pub, 8); }},
      {"the challenge for another nonce", [&] { return plSignInChallengeSigned(c, challenge.pub, 7); }},
      {"the challenge saying it is not durable", [&] {
         PL_SIGNIN_CHALLENGE d = c;
         d.durable = false;
         return plSignInChallengeSigned(d, nonce.pub, 7);
       }},
      {"the challenge asking for a claim", [&] {
         PL_SIGNIN_CHALLENGE d = c;
         d.standing = kPlStandingNew;
         return plSignInChallengeSigned(d, nonce.pub, 7);
       }},
      {"the challenge shown under another identity", [&] {
         PL_SIGNIN_CHALLENGE d = c;
         std::copy(other.pub, other.pub + kPlSignInKeySize, d.identity);
         return plSignInChallengeSigned(d, nonce.pub, 7);
       }},
      {"the proof for another identity", [&] { return plSignInProofSigned(p, other.pub, c.challenge, nonce.pub, 7); }},
      {"the proof for another challenge", [&] { return plSignInProofSigned(p, service.pub, nonce.pub, nonce.pub, 7); }},
      {"the proof for another nonce", [&] { return plSignInProofSigned(p, service.pub, c.challenge, c.challenge, 7); }},
      {"the proof for another account", [&] { return plSignInProofSigned(p, service.pub, c.challenge, nonce.pub, 8); }},
      {"the proof with another key", [&] {
         PL_SIGNIN_PROOF q = p;
         const PL_SIGNIN_SIGNER thief = plSignInPlayer(signInSecret(4), 7);
         std::copy(thief.pub, thief.pub + kPlSignInKeySize, q.player);
         return plSignInProofSigned(q, service.pub, c.challenge, nonce.pub, 7);
       }},
  };
  for (const Case& k : cases) EXPECT_FALSE(k.holds()) << k.what;
  // A player's key is its secret's and its account's.
  const PL_SIGNIN_SIGNER a = plSignInPlayer(signInSecret(3), 7), b = plSignInPlayer(signInSecret(3), 8);
  EXPECT_FALSE(std::equal(std::begin(a.pub), std::end(a.pub), b.pub));
}

// The accounts of an older store, as the versions before left them: the
// version before kept a hash of each account's key per service name, the
// one before that a salted key (an account of that version was claimed
// again in the next by the first who named it). Each moves to its owner's
// key once its owner proves the older one; until then anyone else naming it
// is refused, and once moved it is an account as any other.
TEST(OnlineSignIn, AnAccountOfAnOlderStoreMovesOnlyWithItsOwnersOlderKey) {
  const std::string name = "lobby.example:27015";
  const auto hashed = [&](uint32_t account, uint8_t secret) {
    uint8_t older[kPlSignInOlderKeySize], kept[kPlSignInOlderKeySize];
    plSignInOlderKey(signInSecret(secret), account, name, older);
    crypto_generichash(kept, sizeof kept, older, sizeof older, nullptr, 0);
    return OlderStoreKey{account, std::vector<uint8_t>(kept, kept + sizeof kept), {}};
  };
  const auto salted = [](uint32_t account, uint8_t secret) {
    std::vector<uint8_t> salt(kPlSignInSaltSize, uint8_t(account));
    uint8_t kept[kPlSignInOlderKeySize];
    plSignInOlderSaltedKey(signInSecret(secret), salt.data(), kept);
    return OlderStoreKey{account, std::vector<uint8_t>(kept, kept + sizeof kept), salt};
  };
  OnlineTempDir dir;
  OlderStoreFixture f;
  f.numbered = true;
  f.keys = {hashed(7, 0x71), salted(8, 0x81), salted(9, 0x91), hashed(9, 0x99)};
  f.scores = {{7, "Seven", 700}, {8, "Eight", 800}};
  PL_ONLINE_SERVICE_CONFIG config;
  config.storePath = dir.file("older.db");
  ASSERT_TRUE(writeOlderOnlineStore(config.storePath, f));
  OnlineWorld w(config);
  ASSERT_TRUE(w.hub->service().durable());
  EXPECT_EQ(w.hub->service().store().accountCount(), 3u);
  struct Try {
    const char* what;
    uint32_t account;
    uint8_t secret;
    const char* service;
    int refusal;  // kPlRefuseNone: signed in
    bool older;   // the account is still of an older version (the game says it moves)
  } tries[] = {
      {"a stranger naming an account of the version before", 7, 0x55, "lobby.example:27015", kPlRefuseOlder, true},
      {"its owner at another name than the one it claimed at", 7, 0x71, "192.0.2.9:27015", kPlRefuseOlder, true},
      {"a stranger naming an account of the version before that", 8, 0x55, "lobby.example:27015", kPlRefuseOlder,
       true},
      {"who claimed an account of the version before that again", 9, 0x99, "lobby.example:27015", kPlRefuseOlder, true},
      {"the owner of the version before's account", 7, 0x71, "lobby.example:27015", kPlRefuseNone, true},
      {"the owner of the version before that's account", 8, 0x81, "lobby.example:27015", kPlRefuseNone, true},
      {"the first owner of the account claimed again", 9, 0x91, "192.0.2.9:27015", kPlRefuseNone, true},
      {"a stranger naming a moved account", 7, 0x55, "lobby.example:27015", kPlRefuseSecret, false},
      {"its owner again, at any name", 7, 0x71, "192.0.2.9:27015", kPlRefuseNone, false},
  };
  for (const Try& t : tries) {
    SCOPED_TRACE(t.what);
    testing::internal::CaptureStderr();
    auto c = signInOn(signInPlayer(t.account, t.secret, t.service), w.hub->connect());
    w.pump();
    c->runCallbacks();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(c->refusal(), t.refusal) << said;
    EXPECT_EQ(c->signedIn(), t.refusal == kPlRefuseNone);
    EXPECT_EQ(said.find("was made by an older version of the game; it moves to this version's key now") !=
                  std::string::npos,
              t.older)
        << said;
  }
  PlOnlineStore& store = w.hub->service().store();
  for (uint32_t account : {7u, 8u, 9u}) {
    SCOPED_TRACE(account);
    std::vector<uint8_t> kept, salt, key;
    EXPECT_EQ(store.olderKey(account, &kept, &salt), PlOnlineStore::kOlderCount);
    ASSERT_TRUE(store.signer(account, &key));
    const PL_SIGNIN_SIGNER owner = plSignInPlayer(signInSecret(uint8_t(account * 16 + 1)), account);
    EXPECT_EQ(key, std::vector<uint8_t>(owner.pub, owner.pub + kPlSignInKeySize));
  }
  // The scores of the accounts stay theirs.
  EXPECT_EQ(signInScore(store, 7), 700);
  EXPECT_EQ(signInScore(store, 8), 800);
}

// A service that cannot keep its store (its folder is missing, or the store
// is damaged while its identity is whole) says so in its challenge: the game
// signs in for the run, says nothing is kept, and records no claim; on the
// real store it claims (or signs in) and records it. A service whose store
// is new under the same identity has the account claimed again, said.
TEST(OnlineSignIn, AServiceThatCannotKeepItsStoreSaysSoAndTheGameRecordsNoClaimThere) {
  OnlineTempDir dir;
  const PL_ONLINE_CLIENT_CONFIG player = signInPlayer(7, 0x21, "lobby.example:27015", dir.file("account.claims"));
  const auto signIn = [&](const std::string& storePath, bool durable, bool lost = false) {
    PL_ONLINE_SERVICE_CONFIG config;
    config.storePath = storePath;
    testing::internal::CaptureStderr();
    OnlineWorld w(config);
    EXPECT_EQ(w.hub->service().durable(), durable);
    auto c = signInOn(player, w.hub->connect());
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(c->signedIn()) << said;
    EXPECT_EQ(said.find("online: the lobby service lobby.example:27015 keeps nothing of this session") !=
                  std::string::npos,
              !durable)
        << said;
    EXPECT_EQ(said.find("online: the lobby service lobby.example:27015 no longer knows account 7, which this game "
                        "signed in there before (it lost its store); claiming the account there again.") !=
                  std::string::npos,
              lost)
        << said;
    return plOnlineClaimsLoad(player.claimsPath).size();
  };
  const std::string store = dir.file("lobby.db");
  EXPECT_EQ(signIn(dir.file("missing/lobby.db"), false), 0u);
  EXPECT_EQ(signIn(store, true), 1u);
  std::vector<uint8_t> whole;
  {
    std::ifstream in(store, std::ios::binary);
    whole.assign(std::istreambuf_iterator<char>(in), {});
  }
  std::ofstream(store, std::ios::binary | std::ios::trunc) << std::string(4096, 'j');
  EXPECT_EQ(signIn(store, false), 1u);
  std::ofstream(store, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(whole.data()), std::streamsize(whole.size()));
  EXPECT_EQ(signIn(store, true), 1u);
  ASSERT_EQ(unlink(store.c_str()), 0);
  EXPECT_EQ(signIn(store, true, true), 1u);
}

// The game quits after sending the claim of a new account, before the
// welcome: its next start signs in, and remembers the service then.
TEST(OnlineSignIn, AClaimWhoseWelcomeTheGameNeverSawIsCompletedOnItsNextStart) {
  OnlineTempDir dir;
  PL_ONLINE_SERVICE_CONFIG config;
  config.storePath = dir.file("lobby.db");
  OnlineWorld w(config);
  const PL_ONLINE_CLIENT_CONFIG player = signInPlayer(7, 0x33, "lobby.example:27015", dir.file("account.claims"));
  {
    auto link = std::make_unique<SignInRelay>(w.hub->connect());
    link->deafAfterProof = true;
    auto quitter = signInOn(player, std::move(link));
    EXPECT_FALSE(quitter->signedIn());
  }
  w.pump();
  std::vector<uint8_t> key;
  ASSERT_TRUE(w.hub->service().store().signer(7, &key));
  EXPECT_TRUE(plOnlineClaimsLoad(player.claimsPath).empty());
  EXPECT_TRUE(signInOn(player, w.hub->connect())->signedIn());
  EXPECT_EQ(plOnlineClaimsLoad(player.claimsPath).size(), 1u);
}

// Sign-ins one address may start per minute: exactly that many are
// answered, one more is turned away; another address is not held back.
TEST(OnlineSignIn, OneAddressStartsAsManySignInsAsItsShareAndNoMore) {
  PL_ONLINE_SERVICE_CONFIG config;
  config.hellosPerAddress = 3;
  OnlineDirectHub hub(config);
  const auto hello = [&](const char* address) {
    auto link = hub.connect(address);
    PL_SIGNIN_EXCHANGE nonce;
    EXPECT_TRUE(plSignInExchange(&nonce));
    link->send(kPlWireControl, plSignInHello(40, "Probe", nonce.pub));
    const std::vector<std::vector<uint8_t>> got = signInDrain(*link);
    return got.empty() ? -1 : got[0][0] == kPlMsgChallenge ? 0 : got[0] == std::vector<uint8_t>{kPlMsgRefused, kPlRefuseFlood} ? 1 : -2;
  };
  for (int i = 0; i < 3; ++i) EXPECT_EQ(hello("192.0.2.1"), 0) << i;
  EXPECT_EQ(hello("192.0.2.1"), 1);
  EXPECT_EQ(hello("192.0.2.2"), 0);
  // A third of a minute gives one back.
  hub.tick(20000);
  EXPECT_EQ(hello("192.0.2.1"), 0);
  EXPECT_EQ(hello("192.0.2.1"), 1);
}

// A sign-in is welcomed only once its account's key is committed: the claim
// itself, and another connection of the same player that proves the key
// before the commit (even once the claiming one has gone).
TEST(OnlineSignIn, ASignInIsWelcomedOnlyOnceItsAccountsKeyIsCommitted) {
  OnlineTempDir dir;
  PL_ONLINE_SERVICE_CONFIG config;
  config.storePath = dir.file("lobby.db");
  OnlineDirectHub hub(config);
  const PL_ONLINE_CLIENT_CONFIG player = signInPlayer(7, 0x44, "lobby.example:27015");
  auto claiming = signInOn(player, hub.connect("192.0.2.1"));
  EXPECT_FALSE(claiming->signedIn());
  auto second = signInOn(player, hub.connect("192.0.2.2"));
  claiming->runCallbacks();
  EXPECT_FALSE(claiming->signedIn());
  EXPECT_FALSE(second->signedIn());
  claiming.reset();
  second->runCallbacks();
  EXPECT_FALSE(second->signedIn());
  hub.tick();
  second->runCallbacks();
  EXPECT_TRUE(second->signedIn());
  std::vector<uint8_t> key;
  EXPECT_TRUE(hub.service.store().signer(7, &key));
}

// A lobby no one else joins does not hold a place for long: clients that
// each make a lobby over and over are idle, and when the service is full a
// newcomer takes the place of one of them; a lobby two are in keeps both.
TEST(OnlineSignIn, ALobbyNoOneElseIsInHoldsNoPlaceWhenTheServiceIsFull) {
  for (const bool together : {false, true}) {
    SCOPED_TRACE(together ? "two in one lobby" : "each alone in a lobby of its own");
    PL_ONLINE_SERVICE_CONFIG config;
    config.maxClients = 2;
    config.idleMs = 1000;
    OnlineDirectHub hub(config);
    auto a = signInOn(signInPlayer(1, 1, ""), hub.connect("192.0.2.1"));
    auto b = signInOn(signInPlayer(2, 2, ""), hub.connect("192.0.2.2"));
    hub.tick();
    a->runCallbacks();
    b->runCallbacks();
    ASSERT_TRUE(a->signedIn() && b->signedIn());
    a->createLobby(kPlLobbyPublic, 2);
    a->runCallbacks();
    if (together) b->joinLobby(a->joinedLobby());
    // Three minutes: those alone make a new lobby every half second.
    for (int step = 0; step < 360; ++step) {
      hub.tick(500);
      if (!together) {
        a->createLobby(kPlLobbyPublic, 2);
        b->createLobby(kPlLobbyPublic, 2);
      }
      a->runCallbacks();
      b->runCallbacks();
    }
    ASSERT_TRUE(a->loggedOn() && b->loggedOn());
    auto newcomer = signInOn(signInPlayer(3, 3, ""), hub.connect("192.0.2.3"));
    hub.tick();
    newcomer->runCallbacks();
    a->runCallbacks();
    b->runCallbacks();
    EXPECT_EQ(newcomer->signedIn(), !together);
    EXPECT_EQ(int(a->refusal() == kPlRefuseIdle) + int(b->refusal() == kPlRefuseIdle), together ? 0 : 1);
    if (together) EXPECT_EQ(newcomer->refusal(), kPlRefuseFull);
  }
}

// The service's address: an address, a host name looked up, or neither
// (said at once, without a lookup).
TEST(OnlineSignIn, TheServicesAddressIsAnAddressOrAHostNameLookedUp) {
  struct Case {
    const char* host;
    const char* address;  // null: refused
    const char* said;
  } cases[] = {
      {"127.0.0.1", "127.0.0.1", ""},
      {"localhost", "127.0.0.1", ""},
      {"not an address", nullptr, "\"not an address\" is not an address (nor a host name)"},
      {"", nullptr, "\"\" is not an address (nor a host name)"},
      {"-lead.example", nullptr, "is not an address"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    std::string address, why;
    const bool ok = plOnlineResolve(c.host, 3000, &address, &why);
    EXPECT_EQ(ok, c.address != nullptr) << why;
    if (c.address) EXPECT_EQ(address, c.address);
    EXPECT_NE(why.find(c.said), std::string::npos) << why;
  }
}

}  // namespace
