// The lobby service over ENet: the service program with two clients, and the
// service hosted on a thread of a game process. Loopback only, on ports the
// system picks; every wait has a wall-clock limit, and what is left running
// is killed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/online/plOnlineApi.h"
#include "platform/online/plOnlineEnet.h"
#include "platform/plOnline.h"
#include "tests/platform/online/plOnlineProcessSupport.h"

namespace {

// The service runs in a child process while both clients live in this one, and each client takes
// in what the service sent only when its runCallbacks() runs. So each step that needs an answer
// goes through onlineRunUntil, which steps both clients until the condition holds or the time
// limit passes.
TEST(OnlineProcess, TwoClientsShareALobbyAndAThousandPacketsThroughTheServiceProgram) {
  OnlineServiceProcess service;
  ASSERT_TRUE(service.start());
  auto a = onlineEnetClient(21, "Ann", service.port());
  auto b = onlineEnetClient(22, "Ben", service.port());
  ASSERT_TRUE(a->loggedOn());
  ASSERT_TRUE(b->loggedOn());
  OnlineRecorder ra, rb;
  a->registerCallResult(&ra, a->createLobby(kPlLobbyPublic, 2));
  ASSERT_TRUE(onlineRunUntil(*a, *b, [&] { return ra.count(kPlOnlineLobbyCreated) == 1; }));
  const PlOnlineId lobby = ra.last<PL_ONLINE_LOBBY_CREATED>(kPlOnlineLobbyCreated).lobby;
  // The lobby gets the value that Ben's filter asks for: "mode" equal to 1. The filter is added
  // before requestLobbyList() so that it applies to that request.
  a->setLobbyData(lobby, "mode", "1");
  b->addListNumericFilter("mode", 1, kPlLobbyCmpEqual);
  b->registerCallResult(&rb, b->requestLobbyList());
  ASSERT_TRUE(onlineRunUntil(*a, *b, [&] { return rb.count(kPlOnlineLobbyList) == 1; }));
  ASSERT_EQ(b->lobbyByIndex(0), lobby);
  b->registerCallResult(&rb, b->joinLobby(lobby));
  ASSERT_TRUE(onlineRunUntil(*a, *b, [&] { return rb.count(kPlOnlineLobbyEnter) == 1; }));
  EXPECT_EQ(rb.last<PL_ONLINE_LOBBY_ENTER>(kPlOnlineLobbyEnter).response, uint32_t(kPlEnterSuccess));
  // Ben's enter result says nothing about what Ann's client has heard, so her member count is
  // waited for separately before her view of Ben's name is checked.
  ASSERT_TRUE(onlineRunUntil(*a, *b, [&] { return a->lobbyMemberCount(lobby) == 2; }));
  EXPECT_STREQ(a->friendPersonaName(plOnlineUserId(22)), "Ben");
  // The program takes invitations on its standard input.
  b->registerCallback(&rb, kPlOnlineLobbyJoinRequested);
  // The inviter comes first and the invited account second: 21 invites 22, as the inviter check
  // below confirms.
  ASSERT_TRUE(service.command("invite 21 22\n"));
  ASSERT_TRUE(onlineRunUntil(*a, *b, [&] { return b->offeredInvite(nullptr); }));
  // An offered invitation alone raises no join request; the callback comes only after
  // answerInvite(true).
  EXPECT_EQ(rb.count(kPlOnlineLobbyJoinRequested), 0u);
  ASSERT_TRUE(b->answerInvite(true));
  ASSERT_TRUE(onlineRunUntil(*a, *b, [&] { return rb.count(kPlOnlineLobbyJoinRequested) == 1; }));
  EXPECT_EQ(rb.last<PL_ONLINE_JOIN_REQUESTED>(kPlOnlineLobbyJoinRequested).inviter, plOnlineUserId(21));

  constexpr int kPackets = 1000;
  int got = 0;
  bool inOrder = true;
  for (int i = 0; i < kPackets; ++i) {
    // The packet number is split over two bytes, low byte first, since one byte would repeat after
    // 256 packets: 999 is sent as 231, 3 and read back as 231 | 3 << 8.
    uint8_t bytes[64] = {uint8_t(i), uint8_t(i >> 8)};
    ASSERT_TRUE(a->sendP2P(plOnlineUserId(22), bytes, sizeof bytes, kPlP2PReliable, 0));
  }
  ASSERT_TRUE(onlineRunUntil(*a, *b, [&] {
    uint32_t size = 0;
    while (b->p2pAvailable(&size, 0)) {
      uint8_t buf[64];
      PlOnlineId from = 0;
      b->readP2P(buf, sizeof buf, &size, &from, 0);
      // `got` is both the count so far and the number expected next. A mismatch leaves inOrder
      // false for good, but counting goes on, so a wrong order and missing packets fail
      // separately.
      inOrder = inOrder && (buf[0] | buf[1] << 8) == got && from == plOnlineUserId(21) && size == 64;
      ++got;
    }
    return got == kPackets;
  })) << got << " arrived";
  EXPECT_TRUE(inOrder);

  // Without the service both are signed out.
  service.kill();
  EXPECT_TRUE(onlineRunUntil(*a, *b, [&] { return !a->loggedOn() && !b->loggedOn(); }));
}

TEST(OnlineProcess, AGameProcessHostsTheServiceOnAThread) {
  PL_ONLINE_CONFIG saved = plOnlineConfig();
  // Port 0 lets the system pick, so the guest must use the port that plOnlineHostedPort() reports.
  plOnlineConfig().hostPort = 0;
  plOnlineConfig().account = 31;
  plOnlineConfig().name = "Host";
  ASSERT_TRUE(plOnlineInit());
  const uint16_t port = plOnlineHostedPort();
  ASSERT_NE(port, 0);
  EXPECT_TRUE(plOnlineLoggedOn());
  auto guest = onlineEnetClient(32, "Guest", port);
  ASSERT_TRUE(guest->loggedOn());
  PlOnlineClient& host = *plOnlineCurrentClient();
  OnlineRecorder rh, rg;
  plOnlineRegisterCallResult(&rh, plOnlineCreateLobby(kPlLobbyPrivate, 2));
  ASSERT_TRUE(onlineRunUntil(host, *guest, [&] { return rh.count(kPlOnlineLobbyCreated) == 1; }));
  const PlOnlineId lobby = rh.last<PL_ONLINE_LOBBY_CREATED>(kPlOnlineLobbyCreated).lobby;
  guest->registerCallResult(&rg, guest->joinLobby(lobby));
  ASSERT_TRUE(onlineRunUntil(host, *guest, [&] { return rg.count(kPlOnlineLobbyEnter) == 1; }));
  // The lobby has two places and only the host in it, so the refusal comes from its being private,
  // not full. It arrives as an ordinary enter result with its own response code.
  EXPECT_EQ(rg.last<PL_ONLINE_LOBBY_ENTER>(kPlOnlineLobbyEnter).response, uint32_t(kPlEnterNotAllowed));
  guest.reset();
  plOnlineShutdown();
  EXPECT_FALSE(plOnlineLoggedOn());
  plOnlineConfig() = saved;
}

}  // namespace
