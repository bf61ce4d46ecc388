// The sign-in: what a player who reads the traffic can do with what they
// read (nothing: a captured sign-in replayed on a connection of its own is
// refused, and the owner stays on).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "platform/online/plOnlineClaims.h"
#include "tests/platform/online/plOnlineProcessSupport.h"

namespace {

// A lobby service the test plays itself, for one client: what the client
// sent, and what the test answers (read by the client when it next polls).
class HostileLink final : public PlOnlineLink {
 public:
  bool up() const override { return up_; }
  void send(int, const std::vector<uint8_t>& bytes) override {
    if (up_) sent.push_back(bytes);
  }
  bool poll(int* channel, std::vector<uint8_t>* bytes) override {
    if (inbox.empty()) return false;
    *channel = kPlWireControl;
    *bytes = std::move(inbox.front());
    inbox.pop_front();
    return true;
  }
  void close() override { up_ = false; }
  std::deque<std::vector<uint8_t>> inbox;
  std::vector<std::vector<uint8_t>> sent;

 private:
  bool up_ = true;
};

std::vector<std::vector<uint8_t>> signInDrain(PlOnlineLink& link) {
  std::vector<std::vector<uint8_t>> got;
  int channel = 0;
  std::vector<uint8_t> bytes;
  while (link.poll(&channel, &bytes)) got.push_back(bytes);
  return got;
}

// What a connection of its own to the service hears after a Hello of the
// account and then `proof` (as a claim or an answer) sent in reply to the
// challenge; empty when the challenge did not come.
std::vector<std::vector<uint8_t>> signInTry(PlOnlineMemHub& hub, uint32_t account, uint8_t kind,
                                            const PL_SIGNIN_PROOF& proof, std::vector<uint8_t>* challenge = nullptr) {
  auto link = hub.connect();
  link->send(kPlWireControl, plWireHello(account, "Thief"));
  std::vector<std::vector<uint8_t>> got = signInDrain(*link);
  if (got.size() != 1 || got[0].front() != kPlMsgChallenge) return {};
  if (challenge) *challenge = got[0];
  link->send(kPlWireControl, PlWireWriter(kind).raw(proof.bytes, sizeof proof.bytes).bytes());
  return signInDrain(*link);
}

// The attack of a service the player joins on the player's account on
// another: it learns the account's challenge there (a Hello needs no
// sign-in), then asks the player's game to claim the account, or passes the
// other service's challenge on, and tries what it received there. Nothing
// of it signs in; a game asked to claim again where it claimed before says
// so and sends nothing; and the other service's store, copied, signs in
// nowhere either.
TEST(OnlineSignIn, WhatAServiceReceivesOrStoresSignsInNowhereElse) {
  OnlineTempDir dir;
  PL_ONLINE_SERVICE_CONFIG config;
  config.storePath = dir.file("real.db");
  OnlineWorld w(config);
  PlOnlineMemHub& real = *w.hub;
  PL_ONLINE_CLIENT_CONFIG player;
  player.account = 7;
  player.name = "Player";
  for (uint8_t& b : player.secret.bytes) b = 0x5a;
  player.claimsPath = dir.file("account.claims");
  const auto signIn = [&](const std::string& service, std::unique_ptr<PlOnlineLink> link) {
    PL_ONLINE_CLIENT_CONFIG c = player;
    c.service = service;
    auto client = std::make_unique<PlOnlineClient>(c, std::move(link));
    client->runCallbacks();
    return client;
  };
  // The player has an account on the real service, and its game remembers it.
  ASSERT_TRUE(signIn("real.example:27015", real.connect())->signedIn());
  EXPECT_EQ(plOnlineClaimsLoad(player.claimsPath), std::vector<std::string>{"7 real.example:27015"});

  // The hostile service asks the real one about the account: a challenge,
  // and nothing of the account's key.
  std::vector<uint8_t> realChallenge;
  ASSERT_FALSE(signInTry(real, 7, kPlMsgAnswer, PL_SIGNIN_PROOF{}, &realChallenge).empty());
  ASSERT_EQ(realChallenge.size(), 2 + kPlSignInChallengeSize);
  EXPECT_EQ(realChallenge[1], 1);  // claimed there

  // Joined, it asks the player's game to claim the account (new to it), and
  // passes the real service's challenge on: it receives the stored key and
  // an answer made for its own name.
  const auto received = [&](const std::vector<uint8_t>& challenge) {
    auto link = std::make_unique<HostileLink>();
    HostileLink& hostile = *link;
    hostile.inbox.push_back(challenge);
    auto client = signIn("hostile.example:27015", std::move(link));
    EXPECT_EQ(hostile.sent.size(), 2u);
    return hostile.sent.size() == 2 ? hostile.sent[1] : std::vector<uint8_t>{};
  };
  std::vector<uint8_t> askClaim = realChallenge;
  askClaim[1] = 0;
  const std::vector<uint8_t> claim = received(askClaim);
  const std::vector<uint8_t> relayed = received(realChallenge);
  ASSERT_EQ(claim.size(), 1 + kPlSignInProofSize);
  ASSERT_EQ(claim.front(), kPlMsgClaim);
  ASSERT_EQ(relayed.size(), 1 + kPlSignInProofSize);
  ASSERT_EQ(relayed.front(), kPlMsgAnswer);

  // What the real service's store holds of the account (what a copy of it
  // gives).
  std::vector<uint8_t> kept;
  ASSERT_TRUE(real.service().store().storedKey(7, &kept));
  ASSERT_EQ(kept.size(), kPlSignInProofSize);
  PL_SIGNIN_PROOF storedKey, claimed, answered;
  std::copy(kept.begin(), kept.end(), storedKey.bytes);
  std::copy(claim.begin() + 1, claim.end(), claimed.bytes);
  std::copy(relayed.begin() + 1, relayed.end(), answered.bytes);

  // Each, tried on the real service, as the claim it was and as the answer
  // to a challenge of the real service (as it is, and as a client key).
  struct Try {
    const char* what;
    PL_SIGNIN_PROOF proof;
  } tries[] = {{"the claim received", claimed}, {"the answer received", answered}, {"the store's key", storedKey}};
  for (const Try& t : tries) {
    SCOPED_TRACE(t.what);
    // A claimed account is not claimed again: the connection ends.
    for (const std::vector<uint8_t>& m : signInTry(real, 7, kPlMsgClaim, t.proof)) EXPECT_NE(m.front(), kPlMsgWelcome);
    for (int asKey = 0; asKey < 2; ++asKey) {
      auto link = real.connect();
      link->send(kPlWireControl, plWireHello(7, "Thief"));
      const std::vector<std::vector<uint8_t>> c = signInDrain(*link);
      ASSERT_EQ(c.size(), 1u);
      PlWireReader r(c[0].data() + 1, c[0].size() - 1);
      PL_SIGNIN_CHALLENGE challenge;
      ASSERT_TRUE(plSignInReadChallenge(r, &challenge));
      const PL_SIGNIN_PROOF proof = asKey ? plSignInAnswer(t.proof, challenge.bytes, 7) : t.proof;
      link->send(kPlWireControl, PlWireWriter(kPlMsgAnswer).raw(proof.bytes, sizeof proof.bytes).bytes());
      EXPECT_EQ(signInDrain(*link), (std::vector<std::vector<uint8_t>>{{kPlMsgRefused, kPlRefuseSecret}}));
    }
  }

  // Posing as the real service (on its address, or on the path to it), it
  // asks the game to claim the account there again: the game says so in one
  // line and sends nothing but its Hello.
  {
    auto link = std::make_unique<HostileLink>();
    HostileLink& hostile = *link;
    hostile.inbox.push_back(askClaim);
    testing::internal::CaptureStderr();
    auto client = signIn("real.example:27015", std::move(link));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(hostile.sent.size(), 1u);
    EXPECT_FALSE(client->loggedOn());
    EXPECT_EQ(client->refusal(), kPlRefuseClaimedBefore);
    EXPECT_EQ(said,
              "online: the lobby service real.example:27015 asks to claim account 7 again, which this game claimed "
              "there before; not signed in.\n");
  }
  // The player still signs in on the real service.
  EXPECT_TRUE(signIn("real.example:27015", real.connect())->signedIn());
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

// Two connections claim one new account at once: the claim that comes second
// is asked to prove the account as any later sign-in, so the same player
// signs in (the older connection is told) and another is refused.
TEST(OnlineSignIn, OfTwoClaimsOfOneAccountTheSecondProvesTheFirstsKey) {
  struct Case {
    const char* what;
    uint8_t secondSecret;
    bool secondIn;
  } cases[] = {{"the same player", 1, true}, {"another player", 2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OnlineWorld w;
    PL_ONLINE_SECRET first, second;
    for (uint8_t& b : first.bytes) b = 1;
    for (uint8_t& b : second.bytes) b = c.secondSecret;
    auto a = w.hub->connect();
    auto b = w.hub->connect();
    std::vector<uint8_t> challengeA, challengeB;
    a->send(kPlWireControl, plWireHello(9, "A"));
    b->send(kPlWireControl, plWireHello(9, "B"));
    std::vector<std::vector<uint8_t>> gotA, gotB;
    const auto drain = [](PlOnlineLink& l, std::vector<std::vector<uint8_t>>* got) {
      int channel = 0;
      std::vector<uint8_t> bytes;
      while (l.poll(&channel, &bytes)) got->push_back(bytes);
    };
    drain(*a, &gotA);
    drain(*b, &gotB);
    ASSERT_EQ(gotA.size(), 1u);
    ASSERT_EQ(gotB.size(), 1u);
    const auto reply = [](const std::vector<uint8_t>& challenge, const PL_ONLINE_SECRET& secret) {
      PlWireReader r(challenge.data() + 1, challenge.size() - 1);
      PL_SIGNIN_CHALLENGE c;
      EXPECT_TRUE(plSignInReadChallenge(r, &c));
      return plSignInReply(c, 9, secret, "");
    };
    const std::vector<uint8_t> claimA = reply(gotA[0], first), claimB = reply(gotB[0], second);
    ASSERT_EQ(claimA.front(), kPlMsgClaim);
    ASSERT_EQ(claimB.front(), kPlMsgClaim);
    a->send(kPlWireControl, claimA);
    drain(*a, &gotA);
    ASSERT_EQ(gotA.back().front(), kPlMsgWelcome);
    b->send(kPlWireControl, claimB);
    drain(*b, &gotB);
    ASSERT_EQ(gotB.back().front(), kPlMsgChallenge);
    EXPECT_EQ(gotB.back()[1], 1);  // claimed now: an answer is asked for
    b->send(kPlWireControl, reply(gotB.back(), second));
    drain(*a, &gotA);
    drain(*b, &gotB);
    if (c.secondIn) {
      EXPECT_EQ(gotB.back().front(), kPlMsgWelcome);
      EXPECT_EQ(gotA.back(), (std::vector<uint8_t>{kPlMsgRefused, kPlRefuseTaken}));
    } else {
      EXPECT_EQ(gotB.back(), (std::vector<uint8_t>{kPlMsgRefused, kPlRefuseSecret}));
      EXPECT_TRUE(a->up());
    }
  }
}

// A client that sends its Hello twice and answers the first challenge signs
// in, for a new account (a claim) as for one it has (an answer): the repeat
// is not answered, so no second challenge replaces the one it answers.
TEST(OnlineSignIn, AHelloRepeatedBeforeTheWelcomeKeepsTheFirstChallenge) {
  PL_ONLINE_SECRET secret;
  for (uint8_t& b : secret.bytes) b = 3;
  const auto drain = [](PlOnlineLink& l) {
    std::vector<std::vector<uint8_t>> got;
    int channel = 0;
    std::vector<uint8_t> bytes;
    while (l.poll(&channel, &bytes)) got.push_back(bytes);
    return got;
  };
  const auto reply = [&](const std::vector<uint8_t>& challenge) {
    PlWireReader r(challenge.data() + 1, challenge.size() - 1);
    PL_SIGNIN_CHALLENGE c;
    EXPECT_TRUE(plSignInReadChallenge(r, &c));
    return plSignInReply(c, 9, secret, "");
  };
  OnlineWorld w;
  for (uint8_t kind : {kPlMsgClaim, kPlMsgAnswer}) {
    SCOPED_TRACE(kind == kPlMsgClaim ? "a new account" : "an account claimed before");
    auto link = w.hub->connect();
    link->send(kPlWireControl, plWireHello(9, "Twice"));
    link->send(kPlWireControl, plWireHello(9, "Twice"));
    const std::vector<std::vector<uint8_t>> challenges = drain(*link);
    ASSERT_FALSE(challenges.empty());
    EXPECT_EQ(challenges.size(), 1u) << "the repeated hello was answered with a challenge of its own";
    ASSERT_EQ(challenges[0].front(), kPlMsgChallenge);
    const std::vector<uint8_t> proof = reply(challenges[0]);
    ASSERT_EQ(proof.front(), kind);
    link->send(kPlWireControl, proof);
    const std::vector<std::vector<uint8_t>> got = drain(*link);
    ASSERT_FALSE(got.empty()) << "no answer: the repeated hello ended the connection";
    EXPECT_EQ(got.back().front(), kPlMsgWelcome)
        << "the answer to the first challenge did not sign in: the repeated hello replaced its challenge";
    EXPECT_TRUE(link->up());
    link->close();
    w.pump();
  }
}

// What came on a raw link until `done` holds or the wall-time bound passes.
template <typename Done>
std::vector<std::vector<uint8_t>> signInRead(PlOnlineLink& link, PlOnlineClient& owner, Done done) {
  std::vector<std::vector<uint8_t>> got;
  testwait::stepUntil([&] { return done(got); },
                      [&] {
                        int channel = 0;
                        std::vector<uint8_t> bytes;
                        while (link.poll(&channel, &bytes)) got.push_back(bytes);
                        owner.runCallbacks();
                        usleep(1000);
                      });
  return got;
}

TEST(OnlineSignIn, ASignInReadOffTheNetworkCannotBeReplayedThroughTheServiceProgram) {
  OnlineTempDir dir;
  OnlineServiceProcess service;
  ASSERT_TRUE(service.start({"--store=" + dir.file("replay.db")}));
  PL_ONLINE_SECRET secret;
  for (uint8_t& b : secret.bytes) b = 0x42;
  // What a reader on the path sees of the owner's sign-ins: the first one
  // (the claim) and a later one (a challenge and its answer).
  const auto signInSeen = [&](std::vector<uint8_t>* challenge) {
    auto link = plOnlineEnetConnect("127.0.0.1", service.port(), 5000);
    EXPECT_TRUE(link);
    if (!link) return std::vector<uint8_t>{};
    std::vector<uint8_t> reply;
    EXPECT_TRUE(onlineRawSignIn(*link, 70, "Owner", secret, challenge));
    PlWireReader r(challenge->data() + 1, challenge->size() - 1);
    PL_SIGNIN_CHALLENGE c;
    EXPECT_TRUE(plSignInReadChallenge(r, &c));
    reply = plSignInReply(c, 70, secret, "");
    // Signed in before it goes.
    bool welcomed = false;
    testwait::stepUntil([&] { return welcomed || !link->up(); }, [&] {
      int channel = 0;
      std::vector<uint8_t> bytes;
      while (link->poll(&channel, &bytes)) welcomed = welcomed || bytes.front() == kPlMsgWelcome;
      usleep(1000);
    });
    EXPECT_TRUE(welcomed);
    link->close();
    return reply;
  };
  std::vector<uint8_t> claimChallenge, laterChallenge;
  const std::vector<uint8_t> claim = signInSeen(&claimChallenge);
  ASSERT_EQ(claim.front(), kPlMsgClaim);
  const std::vector<uint8_t> answer = signInSeen(&laterChallenge);
  ASSERT_EQ(answer.front(), kPlMsgAnswer);
  EXPECT_EQ(laterChallenge[1], 1);  // the account is claimed now
  // The secret itself is on the wire nowhere.
  const std::vector<const std::vector<uint8_t>*> seen = {&claim, &answer, &claimChallenge, &laterChallenge};
  for (const std::vector<uint8_t>* m : seen) {
    EXPECT_EQ(std::search(m->begin(), m->end(), secret.bytes, secret.bytes + 8), m->end());
  }

  // The owner is on, with its name and a score.
  PL_ONLINE_CLIENT_CONFIG oc;
  oc.account = 70;
  oc.name = "Owner";
  oc.secret = secret;
  PlOnlineClient owner(oc, plOnlineEnetConnect("127.0.0.1", service.port(), 5000));
  OnlineRecorder ro;
  owner.registerCallResult(&ro, owner.findOrCreateBoard("3", kPlSortDescending, kPlDisplayNumeric));
  ASSERT_TRUE(testwait::stepUntil([&] { return ro.count(kPlOnlineBoardFound) == 1; },
                                  [&] { owner.runCallbacks(); usleep(1000); }));
  const uint64_t board = ro.last<PL_ONLINE_BOARD_FOUND>(kPlOnlineBoardFound).board;
  owner.registerCallResult(&ro, owner.uploadScore(board, kPlUploadForce, 900, nullptr, 0));
  ASSERT_TRUE(testwait::stepUntil([&] { return ro.count(kPlOnlineScoreUploaded) == 1; },
                                  [&] { owner.runCallbacks(); usleep(1000); }));

  // Each captured message replayed on a connection of its own after the
  // Hello: every challenge is fresh, so the answer is refused and the claim
  // ends the connection; the owner stays on.
  struct Replay {
    const char* what;
    const std::vector<uint8_t>* proof;
  } replays[] = {{"the answer", &answer}, {"the claim", &claim}};
  for (const Replay& rp : replays) {
    SCOPED_TRACE(rp.what);
    auto thief = plOnlineEnetConnect("127.0.0.1", service.port(), 5000);
    ASSERT_TRUE(thief);
    thief->send(kPlWireControl, plWireHello(70, "Thief"));
    std::vector<std::vector<uint8_t>> got = signInRead(*thief, owner, [](const auto& g) { return !g.empty(); });
    ASSERT_FALSE(got.empty());
    ASSERT_EQ(got[0].front(), kPlMsgChallenge);
    EXPECT_NE(got[0], laterChallenge);
    thief->send(kPlWireControl, *rp.proof);
    got = signInRead(*thief, owner, [&](const auto& g) { return !thief->up() || !g.empty(); });
    if (rp.proof == &answer) {
      ASSERT_FALSE(got.empty());
      EXPECT_EQ(got.back(), (std::vector<uint8_t>{kPlMsgRefused, kPlRefuseSecret}));
    }
    for (const auto& m : got) EXPECT_NE(m.front(), kPlMsgWelcome);
    signInRead(*thief, owner, [&](const auto&) { return !thief->up(); });
    EXPECT_FALSE(thief->up());
  }
  // The owner was not dropped, and its name and score are its own.
  owner.runCallbacks();
  EXPECT_TRUE(owner.loggedOn());
  owner.registerCallResult(&ro, owner.downloadEntries(board, kPlEntriesGlobal, 1, 10));
  ASSERT_TRUE(testwait::stepUntil([&] { return ro.count(kPlOnlineEntriesDownloaded) == 1; },
                                  [&] { owner.runCallbacks(); usleep(1000); }));
  const PL_ONLINE_ENTRIES e = ro.last<PL_ONLINE_ENTRIES>(kPlOnlineEntriesDownloaded);
  ASSERT_EQ(e.count, 1);
  PL_ONLINE_ENTRY entry{};
  ASSERT_TRUE(owner.downloadedEntry(e.entries, 0, &entry, nullptr, 0));
  EXPECT_EQ(entry.score, 900);
  EXPECT_STREQ(owner.friendPersonaName(plOnlineUserId(70)), "Owner");
  EXPECT_TRUE(owner.loggedOn());
}

}  // namespace
