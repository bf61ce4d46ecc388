// Who the lobby service program lets in: handshakes left unfinished cannot
// take every slot, one address holds a bounded number of connections, idle
// connections make room when it is full, invitations are rationed per
// account and address across connections, and a client's mistakes write one
// log line per cause and address. Clients from 127.0.0.2 and on stand for
// other machines.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "tests/platform/online/plOnlineAddressSupport.h"
#include "tests/platform/online/plOnlineProcessSupport.h"

namespace {

// Runs the clients' callbacks until done() holds or the wall-time bound passes.
template <typename Done>
bool admitRunUntil(const std::vector<PlOnlineClient*>& clients, Done done,
                   std::chrono::steady_clock::duration limit = testwait::kAsyncLimit) {
  return testwait::stepUntil(
      [&] {
        for (PlOnlineClient* c : clients) c->runCallbacks();
        return done();
      },
      [] { usleep(1000); }, limit);
}

TEST(OnlineAdmit, HalfOpenHandshakesLockNoOneOutExpireFastAndAreLoggedOncePerAddress) {
  OnlineTempDir dir;
  const std::string log = dir.file("service.log");
  OnlineServiceProcess service;
  // Twelve transport slots (the cap and eight past it).
  ASSERT_TRUE(service.start({"--max-clients=4"}, log));
  const uint16_t port = service.port();
  // Two addresses start 32 handshakes each every 50 ms and never finish one.
  std::atomic<bool> stop{false};
  std::thread flood([&] {
    while (!stop.load()) {
      ENetHost* a = onlineHalfOpen("127.0.0.2", port, 32);
      ENetHost* b = onlineHalfOpen("127.0.0.3", port, 32);
      usleep(50000);
      if (a) enet_host_destroy(a);
      if (b) enet_host_destroy(b);
    }
  });
  usleep(300000);
  auto real = onlineEnetClient(70, "Real", port);
  const bool in = admitRunUntil({real.get()}, [&] { return real->loggedOn(); }, std::chrono::seconds(10));
  stop = true;
  flood.join();
  EXPECT_TRUE(in);
  // Every slot left taken by half-open handshakes from more addresses than
  // the limit covers: they are ended within seconds (ENet alone keeps them
  // for 15 to 30), and a client gets in again.
  std::vector<ENetHost*> burst;
  for (const char* from : {"127.0.0.4", "127.0.0.5", "127.0.0.6", "127.0.0.7"}) burst.push_back(onlineHalfOpen(from, port, 4));
  usleep(200000);
  const auto stopped = OnlineClock::now();
  std::unique_ptr<PlOnlineClient> late;
  for (int attempt = 0; attempt < 2 && !(late && late->loggedOn()); ++attempt) {
    late = onlineEnetClient(71, "Late", port);
    admitRunUntil({real.get(), late.get()}, [&] { return late->loggedOn(); }, std::chrono::seconds(2));
  }
  for (ENetHost* h : burst) enet_host_destroy(h);
  EXPECT_TRUE(late->loggedOn());
  EXPECT_LT(OnlineClock::now() - stopped, std::chrono::seconds(12));
  EXPECT_TRUE(real->loggedOn());
  // One line per address and cause, however many handshakes came.
  for (const char* from : {"127.0.0.2", "127.0.0.3"}) {
    SCOPED_TRACE(from);
    const std::string ended = std::string("left unfinished for 2000 ms was ended (from ") + from;
    EXPECT_TRUE(testwait::sleepUntil([&] { return onlineLinesWith(log, ended) != 0; }));
    EXPECT_EQ(onlineLinesWith(log, std::string("from ") + from + ";"), 2u);
    EXPECT_EQ(onlineLinesWith(log, std::string("unfinished at once; more are not answered (from ") + from), 1u);
    EXPECT_EQ(onlineLinesWith(log, ended), 1u);
  }
}

TEST(OnlineAdmit, OneAddressHoldsFewConnectionsAndAnIdleOneMakesRoomWhenTheServiceIsFull) {
  OnlineServiceProcess service;
  ASSERT_TRUE(service.start({"--max-clients=6", "--per-address=3", "--idle-timeout=1000"}));
  const uint16_t port = service.port();
  std::vector<std::unique_ptr<PlOnlineClient>> held;
  std::vector<PlOnlineClient*> all;
  for (uint32_t i = 0; i < 6; ++i) {
    held.push_back(onlineClientFrom(i < 3 ? "127.0.0.2" : "127.0.0.3", 100 + i, port));
    all.push_back(held.back().get());
    ASSERT_TRUE(admitRunUntil(all, [&] { return all.back()->loggedOn(); }, std::chrono::seconds(10))) << i;
  }
  // A fourth from the first address is turned away, and told why.
  auto fourth = onlineClientFrom("127.0.0.2", 110, port);
  ASSERT_TRUE(admitRunUntil(all, [&] {
    fourth->runCallbacks();
    return fourth->refusal() != 0;
  }));
  EXPECT_EQ(fourth->refusal(), kPlRefuseAddress);
  EXPECT_STREQ(fourth->refusalText(),
               "the lobby service takes no more connections from this address; close another game on this network "
               "or try again later");
  fourth.reset();
  // The service is full. One client keeps asking; the others send nothing
  // past the idle time; a newcomer then takes the place of the idlest.
  PlOnlineClient& busy = *held[5];
  const auto quiet = OnlineClock::now();
  admitRunUntil(all, [&] {
    busy.requestLobbyList();
    usleep(50000);
    return OnlineClock::now() - quiet > std::chrono::milliseconds(1500);
  });
  auto newcomer = onlineClientFrom("127.0.0.4", 120, port);
  all.push_back(newcomer.get());
  ASSERT_TRUE(admitRunUntil(all, [&] {
    busy.requestLobbyList();
    size_t idled = 0;
    for (auto& c : held) idled += c->refusal() == kPlRefuseIdle;
    return newcomer->loggedOn() && idled == 1;
  }));
  // One of the quiet ones made room (which one, the load on the machine
  // decides: they all went quiet at about the same time); the busy one and
  // every other stay.
  size_t gone = held.size();
  for (size_t i = 0; i < held.size(); ++i)
    if (held[i]->refusal() == kPlRefuseIdle) gone = i;
  ASSERT_LT(gone, held.size() - 1) << "the busy client was signed out as idle";
  EXPECT_STREQ(held[gone]->refusalText(),
               "the lobby service was full and this connection had been idle too long; start online play again to "
               "sign in");
  EXPECT_TRUE(busy.loggedOn());
  for (size_t i = 0; i < held.size(); ++i)
    if (i != gone) EXPECT_TRUE(held[i]->loggedOn()) << i;
}

// Stores a score for the client's account (true once it is acknowledged).
bool admitScore(PlOnlineClient& c) {
  OnlineRecorder r;
  c.registerCallResult(&r, c.findOrCreateBoard("3", kPlSortDescending, kPlDisplayNumeric));
  if (!admitRunUntil({&c}, [&] { return r.count(kPlOnlineBoardFound) == 1; })) return false;
  c.registerCallResult(&r, c.uploadScore(r.last<PL_ONLINE_BOARD_FOUND>(kPlOnlineBoardFound).board, kPlUploadForce, 900,
                                         nullptr, 0));
  return admitRunUntil({&c}, [&] { return r.count(kPlOnlineScoreUploaded) == 1; });
}

// A full service: idle means "not playing" (board and lobby queries do not
// count), and a connection signing in takes the place of the one idle
// longest among those without a score or lobby; those with one make room
// only for another with one.
TEST(OnlineAdmit, AFullServiceMakesRoomFromIdlePlayersAndThoseWithAScoreComeFirst) {
  OnlineServiceProcess service;
  ASSERT_TRUE(service.start({"--max-clients=2", "--idle-timeout=1000"}));
  const uint16_t port = service.port();
  const auto signIn = [&](const char* from, uint32_t account) {
    auto c = onlineClientFrom(from, account, port);
    admitRunUntil({c.get()}, [&] { return c->signedIn() || c->refusal() != 0; });
    return c;
  };
  // An account with a score that is away for now.
  {
    auto away = signIn("127.0.0.2", 160);
    ASSERT_TRUE(away->signedIn());
    ASSERT_TRUE(admitScore(*away));
  }
  auto scorer = signIn("127.0.0.3", 161);
  ASSERT_TRUE(scorer->signedIn());
  ASSERT_TRUE(admitScore(*scorer));
  auto asker = signIn("127.0.0.4", 162);
  ASSERT_TRUE(asker->signedIn());
  // Past the idle time: the scorer does nothing, the other asks for lobby
  // lists and boards all along.
  const auto askAway = [&](std::chrono::milliseconds span, std::vector<PlOnlineClient*> others) {
    const auto until = OnlineClock::now() + span;
    others.push_back(asker.get());
    admitRunUntil(others, [&] {
      asker->requestLobbyList();
      asker->findOrCreateBoard("3", kPlSortDescending, kPlDisplayNumeric);
      usleep(100000);
      return OnlineClock::now() > until;
    });
  };
  askAway(std::chrono::milliseconds(1500), {scorer.get()});
  // A newcomer takes the asker's place, not that of the scorer, idle longer.
  auto newcomer = signIn("127.0.0.5", 163);
  EXPECT_TRUE(newcomer->signedIn());
  admitRunUntil({scorer.get(), asker.get()}, [&] { return asker->refusal() != 0; });
  EXPECT_EQ(asker->refusal(), kPlRefuseIdle);
  EXPECT_TRUE(scorer->loggedOn());
  // Both in now have a score and are idle: another newcomer without one is
  // turned away; the account with a score takes the place of the idlest.
  ASSERT_TRUE(admitScore(*newcomer));
  usleep(1200000);
  auto third = signIn("127.0.0.6", 164);
  EXPECT_EQ(third->refusal(), kPlRefuseFull);
  EXPECT_TRUE(scorer->loggedOn());
  EXPECT_TRUE(newcomer->loggedOn());
  auto back = signIn("127.0.0.2", 160);
  EXPECT_TRUE(back->signedIn());
  admitRunUntil({scorer.get(), newcomer.get(), back.get()}, [&] { return scorer->refusal() != 0; });
  EXPECT_EQ(scorer->refusal(), kPlRefuseIdle);
  EXPECT_TRUE(newcomer->loggedOn());
}

// Each sign-in tells whether the account it names exists: one address may
// start only so many a minute (past them it is told it sends too much, and
// the service logs it once), however often it reconnects; another address
// is not held back.
TEST(OnlineAdmit, SignInsArePacedPerAddress) {
  OnlineTempDir dir;
  const std::string log = dir.file("service.log");
  OnlineServiceProcess service;
  ASSERT_TRUE(service.start({"--new-accounts-per-address=0"}, log));
  const uint16_t port = service.port();
  int refused = 0, answered = 0;
  const auto begun = OnlineClock::now();
  for (uint32_t i = 0; i < 70; ++i) {
    auto probe = onlineClientFrom("127.0.0.2", 200 + i, port);
    ASSERT_TRUE(admitRunUntil({probe.get()}, [&] { return probe->signedIn() || probe->refusal() != 0; })) << i;
    if (probe->refusal() == kPlRefuseFlood) ++refused;
    if (probe->signedIn()) ++answered;
  }
  // The minute's allowance, and what refilled meanwhile (one a second: a
  // busy machine takes longer over the seventy).
  const auto took = std::chrono::duration_cast<std::chrono::seconds>(OnlineClock::now() - begun);
  EXPECT_GE(answered, 60);
  EXPECT_LE(answered, 61 + int(took.count())) << "in " << took.count() << " s";
  EXPECT_EQ(answered + refused, 70);
  auto other = onlineClientFrom("127.0.0.3", 300, port);
  EXPECT_TRUE(admitRunUntil({other.get()}, [&] { return other->signedIn(); }));
  ASSERT_TRUE(service.command("quit\n"));
  ASSERT_EQ(service.exitCode(), 0);
  EXPECT_EQ(onlineLinesWith(log, "turned away: too many sign-ins from its address (from 127.0.0.2;"), 1u);
}

TEST(OnlineAdmit, InvitationsAreRationedPerAccountAndAddressAcrossConnections) {
  OnlineServiceProcess service;
  ASSERT_TRUE(service.start());
  const uint16_t port = service.port();
  auto victim = onlineEnetClient(130, "Victim", port);
  ASSERT_TRUE(victim->loggedOn());
  // Two accounts of one address reconnect and invite, twelve at a time;
  // the victim declines each invitation it is shown.
  size_t shown = 0;
  const auto begun = OnlineClock::now();
  for (int round = 0; round < 6; ++round) {
    PL_ONLINE_CLIENT_CONFIG c;
    c.account = 131 + uint32_t(round % 2);
    c.name = "Pest";
    c.inviteAccount = 130;
    auto pest = std::make_unique<PlOnlineClient>(c, onlineLinkFrom("127.0.0.2", port));
    OnlineRecorder r;
    pest->registerCallResult(&r, pest->createLobby(kPlLobbyPrivate, 2));
    ASSERT_TRUE(admitRunUntil({pest.get(), victim.get()}, [&] { return r.count(kPlOnlineLobbyCreated) == 1; }));
    for (int i = 0; i < 12; ++i) {
      pest->overlayInviteDialog(pest->joinedLobby());
      admitRunUntil({pest.get(), victim.get()}, [&] { return victim->offeredInvite(nullptr); },
                    std::chrono::milliseconds(50));
      if (victim->answerInvite(false)) ++shown;
    }
  }
  EXPECT_GE(shown, 1u);
  // Ten a minute for the address, and what refilled meanwhile (one each six
  // seconds: a busy machine takes longer over the seventy-two).
  const auto took = std::chrono::duration_cast<std::chrono::seconds>(OnlineClock::now() - begun);
  EXPECT_LE(shown, 11u + size_t(took.count() / 6)) << "in " << took.count() << " s";
  EXPECT_TRUE(victim->loggedOn());
}

TEST(OnlineAdmit, RefusedSignInsWriteOneLinePerCauseAndAddressThenACount) {
  OnlineTempDir dir;
  const std::string log = dir.file("service.log");
  OnlineServiceProcess service;
  // A hundred sign-ins from one address within seconds.
  ASSERT_TRUE(service.start({"--sign-ins-per-address=0"}, log));
  const uint16_t port = service.port();
  auto owner = onlineEnetClient(140, "Owner", port, 1);
  // The owner's claim of the account is done before any thief tries it: a
  // claim still under way could lose the account to the thief's.
  ASSERT_TRUE(admitRunUntil({owner.get()}, [&] { return owner->signedIn(); }));
  constexpr int kThieves = 100;
  for (int i = 0; i < kThieves; ++i) {
    auto thief = onlineClientFrom("127.0.0.2", 140, port, 2);
    ASSERT_TRUE(admitRunUntil({owner.get(), thief.get()}, [&] { return thief->refusal() != 0; })) << i;
    ASSERT_EQ(thief->refusal(), kPlRefuseSecret);
  }
  // Another address has a line of its own.
  auto other = onlineClientFrom("127.0.0.3", 140, port, 3);
  ASSERT_TRUE(admitRunUntil({owner.get(), other.get()}, [&] { return other->refusal() != 0; }));
  EXPECT_TRUE(owner->loggedOn());
  // The counts are written when the program stops.
  ASSERT_TRUE(service.command("quit\n"));
  ASSERT_EQ(service.exitCode(), 0);
  EXPECT_EQ(onlineLinesWith(log, "wrong secret"), 3u);
  EXPECT_EQ(onlineLinesWith(log, "turned away: wrong secret for the account (from 127.0.0.2;"), 1u);
  EXPECT_EQ(onlineLinesWith(log, "wrong secret for the account from 127.0.0.2: 99 more times."), 1u);
  EXPECT_EQ(onlineLinesWith(log, "turned away: wrong secret for the account (from 127.0.0.3;"), 1u);
}

}  // namespace
