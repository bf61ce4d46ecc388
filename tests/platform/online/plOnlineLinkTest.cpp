// How a link to the lobby service program holds up on a poor network: a
// reliable message that is lost over and over while the rest of the traffic
// comes through does not end the link, and a handshake that a poor link
// holds up for seconds is still finished and signs in.
#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/platform/online/plOnlineAddressSupport.h"
#include "tests/platform/online/plOnlineLossyProxy.h"
#include "tests/platform/online/plOnlineProcessSupport.h"

namespace {

TEST(OnlineLink, AReliableMessageLostOverAndOverDoesNotEndALinkThatCarriesTheRest) {
  OnlineServiceProcess service;
  ASSERT_TRUE(service.start());
  OnlineLossyProxy proxy(service.port(), 1, PL_LOSSY_LINK{0, 20, 40, 1});
  ASSERT_NE(proxy.port(0), 0);
  PL_ONLINE_CLIENT_CONFIG config;
  config.account = 90;
  config.name = "Far";
  auto client = std::make_unique<PlOnlineClient>(config, plOnlineEnetConnect("127.0.0.1", proxy.port(0), 5000));
  ASSERT_TRUE(testwait::stepUntil([&] {
    client->runCallbacks();
    return client->signedIn();
  }, [] { usleep(1000); }));
  // Every sending of one request is lost for twelve seconds (a resend
  // interval left to double would pass the transport's give-up time after
  // five of them); what the service sends, and the client's
  // acknowledgements of it, still come through.
  proxy.loseReliableUp(true);
  client->requestLobbyList();
  const auto held = OnlineClock::now();
  bool up = true;
  while (up && OnlineClock::now() - held < std::chrono::seconds(12)) {
    client->runCallbacks();
    up = client->loggedOn();
    usleep(2000);
  }
  // Sent again all along, about once a second: an interval left to double
  // would leave seconds between two sendings.
  const std::chrono::milliseconds gap = proxy.longestReliableGap();
  proxy.loseReliableUp(false);
  const auto after = std::chrono::duration_cast<std::chrono::milliseconds>(OnlineClock::now() - held);
  EXPECT_TRUE(up) << "lost after " << after.count() << " ms";
  EXPECT_LT(gap, std::chrono::seconds(3)) << "the lost request was sent again only after " << gap.count() << " ms";
  // The link carries requests again at once.
  OnlineRecorder r;
  client->registerCallResult(&r, client->requestLobbyList());
  EXPECT_TRUE(testwait::stepUntil([&] {
    client->runCallbacks();
    return r.count(kPlOnlineLobbyList) == 1;
  }, [] { usleep(1000); }, std::chrono::seconds(5)));
  EXPECT_FALSE(r.lastFailed(kPlOnlineLobbyList));
  EXPECT_TRUE(client->loggedOn());
}

// A link on which nothing at all comes any more (the far end or the path to
// it gone) is given up five seconds after the last datagram, not after the
// transport's own half minute.
TEST(OnlineLink, ALinkThatFallsSilentIsGivenUpAfterFiveSeconds) {
  OnlineServiceProcess service;
  ASSERT_TRUE(service.start());
  OnlineLossyProxy proxy(service.port(), 1, PL_LOSSY_LINK{0, 20, 40, 1});
  ASSERT_NE(proxy.port(0), 0);
  PL_ONLINE_CLIENT_CONFIG config;
  config.account = 92;
  config.name = "Cut";
  auto client = std::make_unique<PlOnlineClient>(config, plOnlineEnetConnect("127.0.0.1", proxy.port(0), 5000));
  ASSERT_TRUE(testwait::stepUntil([&] {
    client->runCallbacks();
    return client->signedIn();
  }, [] { usleep(1000); }));
  proxy.setLossPercent(100);
  const auto cut = OnlineClock::now();
  const bool down = testwait::stepUntil([&] {
    client->runCallbacks();
    return !client->loggedOn();
  }, [] { usleep(2000); }, std::chrono::seconds(40));
  const auto after = std::chrono::duration_cast<std::chrono::milliseconds>(OnlineClock::now() - cut);
  ASSERT_TRUE(down) << "still up " << after.count() << " ms after the link fell silent";
  EXPECT_GE(after, std::chrono::milliseconds(4900)) << "given up while it was still heard";
  EXPECT_LT(after, std::chrono::seconds(12)) << "given up only after " << after.count() << " ms";
}

TEST(OnlineLink, AHandshakeAPoorLinkHoldsUpForSecondsIsFinishedAndSignsIn) {
  OnlineServiceProcess service;
  ASSERT_TRUE(service.start());
  // The client starts a handshake and hears nothing of it for 2.6 s (as if
  // the service's answers and its own acknowledgements were lost): the
  // handshakes its address left unfinished are far below the limit and the
  // service has slots to spare, so it is kept.
  ENetHost* host = onlineHalfOpen("127.0.0.2", service.port(), 1);
  ASSERT_NE(host, nullptr);
  usleep(2600000);
  ENetEvent ev;
  bool connected = false;
  bool challenged = false;
  const auto until = OnlineClock::now() + testwait::scaled(std::chrono::seconds(5));
  while (!challenged && OnlineClock::now() < until) {
    if (enet_host_service(host, &ev, 10) <= 0) continue;
    if (ev.type == ENET_EVENT_TYPE_CONNECT) {
      connected = true;
      PL_SIGNIN_EXCHANGE nonce;
      ASSERT_TRUE(plSignInExchange(&nonce));
      const std::vector<uint8_t> hello = plSignInHello(91, "Late", nonce.pub);
      ENetPacket* p = enet_packet_create(hello.data(), hello.size(), ENET_PACKET_FLAG_RELIABLE);
      if (enet_peer_send(ev.peer, kPlWireControl, p) != 0) enet_packet_destroy(p);
      enet_host_flush(host);
    } else if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
      challenged = ev.channelID == kPlWireControl && ev.packet->dataLength > 0 && ev.packet->data[0] == kPlMsgChallenge;
      enet_packet_destroy(ev.packet);
    }
  }
  enet_host_destroy(host);
  EXPECT_TRUE(connected);
  EXPECT_TRUE(challenged);  // the service took the sign-in
}

}  // namespace
