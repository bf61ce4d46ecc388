// The sign-in: its hashes against the standard vectors, and what a player who
// reads the traffic can do with what they read (nothing: a captured sign-in
// replayed on a connection of its own is refused, and the owner stays on).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/online/plSha256.h"
#include "tests/platform/online/plOnlineProcessSupport.h"

namespace {

std::string signInHex(const PL_SHA256& h) {
  static const char* const kDigits = "0123456789abcdef";
  std::string out;
  for (uint8_t b : h.bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

std::vector<uint8_t> signInBytes(const std::string& s) {
  return std::vector<uint8_t>(s.begin(), s.end());
}

TEST(OnlineSignIn, Sha256AndHmacMatchTheStandardVectors) {
  struct Hash {
    const char* what;
    std::vector<uint8_t> data;
    const char* digest;
  } hashes[] = {
      {"empty", {}, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", signInBytes("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"two blocks of padding", signInBytes("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"a million a", std::vector<uint8_t>(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Hash& h : hashes) {
    SCOPED_TRACE(h.what);
    EXPECT_EQ(signInHex(plSha256(h.data.data(), h.data.size())), h.digest);
  }
  // HMAC-SHA-256 test cases 1, 2, 3, 4, 6 and 7 of RFC 4231.
  struct Mac {
    const char* what;
    std::vector<uint8_t> key, data;
    const char* mac;
  } macs[] = {
      {"case 1", std::vector<uint8_t>(20, 0x0b), signInBytes("Hi There"),
       "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
      {"case 2", signInBytes("Jefe"), signInBytes("what do ya want for nothing?"),
       "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      {"case 3", std::vector<uint8_t>(20, 0xaa), std::vector<uint8_t>(50, 0xdd),
       "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
      {"case 4", [] {
         std::vector<uint8_t> k;
         for (int i = 1; i <= 25; ++i) k.push_back(uint8_t(i));
         return k;
       }(),
       std::vector<uint8_t>(50, 0xcd), "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
      {"case 6: a key longer than a block", std::vector<uint8_t>(131, 0xaa),
       signInBytes("Test Using Larger Than Block-Size Key - Hash Key First"),
       "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
      {"case 7", std::vector<uint8_t>(131, 0xaa),
       signInBytes("This is a test using a larger than block-size key and a larger than block-size data. The key needs "
                   "to be hashed before being used by the HMAC algorithm."),
       "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
  };
  for (const Mac& m : macs) {
    SCOPED_TRACE(m.what);
    EXPECT_EQ(signInHex(plHmacSha256(m.key.data(), m.key.size(), m.data.data(), m.data.size())), m.mac);
  }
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
