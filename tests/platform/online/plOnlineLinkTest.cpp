// How a link to the lobby service program holds up on a poor network: a
// reliable message that is lost over and over while the rest of the traffic
// comes through does not end the link.
#include <gtest/gtest.h>
#include <unistd.h>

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
  proxy.loseReliableUp(false);
  const auto after = std::chrono::duration_cast<std::chrono::milliseconds>(OnlineClock::now() - held);
  EXPECT_TRUE(up) << "lost after " << after.count() << " ms";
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

}  // namespace
