// The sign-in: what a player who reads the traffic can do with what they
// read (nothing: a captured sign-in replayed on a connection of its own is
// refused, and the owner stays on).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/platform/online/plOnlineProcessSupport.h"

namespace {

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
      std::vector<uint8_t> out;
      EXPECT_TRUE(plSignInReply(r, 9, secret, &out));
      return out;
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
    EXPECT_TRUE(plSignInReply(r, 70, secret, &reply));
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
