// The lobby service over ENet: the service program with two clients, and the
// service hosted on a thread of a game process. Loopback only, on ports the
// system picks; every wait has a wall-clock limit, and what is left running
// is killed.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "platform/online/plOnlineApi.h"
#include "platform/online/plOnlineEnet.h"
#include "platform/plOnline.h"
#include "tests/platform/online/plOnlineTestSupport.h"

namespace {

using OnlineClock = std::chrono::steady_clock;

// ky_lobby_service in a child process, its port read from its first line.
class OnlineServiceProcess {
 public:
  bool start() {
    int out[2], in[2];
    if (pipe(out) != 0) return false;
    if (pipe(in) != 0) return false;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], STDOUT_FILENO);
      dup2(in[0], STDIN_FILENO);
      close(out[0]);
      close(out[1]);
      close(in[0]);
      close(in[1]);
      execl(KY_LOBBY_SERVICE_BINARY, KY_LOBBY_SERVICE_BINARY, "--port=0", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(out[1]);
    close(in[0]);
    fd_ = out[0];
    command_ = in[1];
    std::string line;
    const auto deadline = OnlineClock::now() + std::chrono::seconds(10);
    while (line.find('\n') == std::string::npos && OnlineClock::now() < deadline) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char c[64];
      const ssize_t n = read(fd_, c, sizeof c);
      if (n <= 0) break;
      line.append(c, size_t(n));
    }
    const size_t colon = line.rfind(':');
    if (colon == std::string::npos) return false;
    port_ = uint16_t(std::atoi(line.c_str() + colon + 1));
    return port_ != 0;
  }
  void kill() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
  }
  ~OnlineServiceProcess() {
    kill();
    if (fd_ >= 0) close(fd_);
    if (command_ >= 0) close(command_);
  }
  // A line on the program's standard input.
  bool command(const std::string& line) {
    return write(command_, line.data(), line.size()) == ssize_t(line.size());
  }
  uint16_t port() const { return port_; }

 private:
  pid_t pid_ = -1;
  int fd_ = -1;
  int command_ = -1;
  uint16_t port_ = 0;
};

std::unique_ptr<PlOnlineClient> onlineEnetClient(uint32_t account, const char* name, uint16_t port) {
  PL_ONLINE_CLIENT_CONFIG c;
  c.account = account;
  c.name = name;
  return std::make_unique<PlOnlineClient>(c, plOnlineEnetConnect("127.0.0.1", port, 5000));
}

// Runs both clients until done() holds or the limit passes.
template <typename Done>
bool onlineRunUntil(PlOnlineClient& a, PlOnlineClient& b, Done done, int seconds = 10) {
  const auto deadline = OnlineClock::now() + std::chrono::seconds(seconds);
  while (OnlineClock::now() < deadline) {
    a.runCallbacks();
    b.runCallbacks();
    if (done()) return true;
    usleep(1000);
  }
  return false;
}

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
  a->setLobbyData(lobby, "mode", "1");
  b->addListNumericFilter("mode", 1, kPlLobbyCmpEqual);
  b->registerCallResult(&rb, b->requestLobbyList());
  ASSERT_TRUE(onlineRunUntil(*a, *b, [&] { return rb.count(kPlOnlineLobbyList) == 1; }));
  ASSERT_EQ(b->lobbyByIndex(0), lobby);
  b->registerCallResult(&rb, b->joinLobby(lobby));
  ASSERT_TRUE(onlineRunUntil(*a, *b, [&] { return rb.count(kPlOnlineLobbyEnter) == 1; }));
  EXPECT_EQ(rb.last<PL_ONLINE_LOBBY_ENTER>(kPlOnlineLobbyEnter).response, uint32_t(kPlEnterSuccess));
  ASSERT_TRUE(onlineRunUntil(*a, *b, [&] { return a->lobbyMemberCount(lobby) == 2; }));
  EXPECT_STREQ(a->friendPersonaName(plOnlineUserId(22)), "Ben");
  // The program takes invitations on its standard input.
  b->registerCallback(&rb, kPlOnlineLobbyJoinRequested);
  ASSERT_TRUE(service.command("invite 21 22\n"));
  ASSERT_TRUE(onlineRunUntil(*a, *b, [&] { return rb.count(kPlOnlineLobbyJoinRequested) == 1; }));
  EXPECT_EQ(rb.last<PL_ONLINE_JOIN_REQUESTED>(kPlOnlineLobbyJoinRequested).inviter, plOnlineUserId(21));

  constexpr int kPackets = 1000;
  int got = 0;
  bool inOrder = true;
  for (int i = 0; i < kPackets; ++i) {
    uint8_t bytes[64] = {uint8_t(i), uint8_t(i >> 8)};
    ASSERT_TRUE(a->sendP2P(plOnlineUserId(22), bytes, sizeof bytes, kPlP2PReliable, 0));
  }
  ASSERT_TRUE(onlineRunUntil(*a, *b, [&] {
    uint32_t size = 0;
    while (b->p2pAvailable(&size, 0)) {
      uint8_t buf[64];
      PlOnlineId from = 0;
      b->readP2P(buf, sizeof buf, &size, &from, 0);
      inOrder = inOrder && (buf[0] | buf[1] << 8) == got && from == plOnlineUserId(21) && size == 64;
      ++got;
    }
    return got == kPackets;
  })) << got << " arrived";
  EXPECT_TRUE(inOrder);

  // Without the service both are signed out.
  service.kill();
  EXPECT_TRUE(onlineRunUntil(*a, *b, [&] { return !a->loggedOn() && !b->loggedOn(); }, 15));
}

TEST(OnlineProcess, AGameProcessHostsTheServiceOnAThread) {
  PL_ONLINE_CONFIG saved = plOnlineConfig();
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
  EXPECT_EQ(rg.last<PL_ONLINE_LOBBY_ENTER>(kPlOnlineLobbyEnter).response, uint32_t(kPlEnterNotAllowed));
  guest.reset();
  plOnlineShutdown();
  EXPECT_FALSE(plOnlineLoggedOn());
  plOnlineConfig() = saved;
}

}  // namespace
