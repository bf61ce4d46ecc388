// Two peers of online play in one process over a poor link: the lobby
// service on a thread of its own (ENet over loopback), a lossy proxy in front
// of it (tests/platform/online/plOnlineLossyProxy.h), and a client and an
// online context per peer. open() meets the peers in a lobby, starts the game
// and opens input channels of a given delay; frame() then runs one frame of
// both peers as the game's lockstep does: the sync pumps, and when the
// channel is ready, the own pad in and both members' pads out, folded into a
// running digest kept per frame; run() paces frames as the game does.
// Every wait is bounded by the wall clock.
// The caller owns the framework heap and the default task pool.
#pragma once
#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/kyTask.h"
#include "online/net/aoContext.h"
#include "online/net/aoLobbySession.h"
#include "online/net/aoSession.h"
#include "online/net/aoSync.h"
#include "platform/online/plOnlineApi.h"
#include "platform/online/plOnlineClient.h"
#include "platform/online/plOnlineEnet.h"
#include "platform/plOnline.h"
#include "tests/platform/online/plOnlineLossyProxy.h"
#include "tests/support/harness/wallWait.h"

class LossyPeers {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr AO_LOBBY_SETTINGS kHostLobby = {0, 1, 0, 12, 2, 0, 0};
  static constexpr AO_LOBBY_SETTINGS kGuestLobby = {1, 1, 0, 12, 2, 0, 0};

  // The pad member m holds on its n-th lockstep frame.
  static uint32_t pad(int m, uint32_t n) {
    uint32_t x = n * 2654435761u + uint32_t(m + 1) * 0x9E3779B9u;
    x ^= x >> 15;
    return x * 0x85EBCA6Bu;
  }

  explicit LossyPeers(const PL_LOSSY_LINK& link) {
    started_ = service_.start(PL_ONLINE_SERVICE_CONFIG{}, "127.0.0.1", 0);
    if (!started_) return;
    proxy_ = std::make_unique<OnlineLossyProxy>(service_.port(), 2, link);
    for (int i = 0; i < 2; ++i) {
      PL_ONLINE_CLIENT_CONFIG c;
      c.account = uint32_t(21 + i);
      c.name = i ? "Guest" : "Host";
      for (uint8_t& b : c.secret.bytes) b = uint8_t(0x40 + i);
      client_[i] = std::make_unique<PlOnlineClient>(c, plOnlineEnetConnect("127.0.0.1", proxy_->port(i), 10000));
      ctx_[i].client = client_[i].get();
      ctx_[i].pool = kyDefaultTaskManager;
    }
  }
  ~LossyPeers() {
    for (int i = 0; i < 2; ++i) {
      use(i);
      aoSyncDropChannels();
      aoSyncManagerDelete();
      aoSessionDelete();
    }
    aoContextUse(nullptr);
    plOnlineUseClient(nullptr);
    for (auto& c : client_) c.reset();
    proxy_.reset();
  }
  LossyPeers(const LossyPeers&) = delete;
  LossyPeers& operator=(const LossyPeers&) = delete;

  // Meets, starts the game and opens the input channels; "" when done, else
  // what did not happen within the time (stretched by the time scale).
  std::string open(int32_t delay, std::chrono::seconds limit) {
    if (!started_ || !client_[0] || !client_[1] || !client_[0]->loggedOn() || !client_[1]->loggedOn()) {
      return "the service or a client did not start";
    }
    const auto deadline = Clock::now() + testwait::scaled(limit);
    use(0);
    aoSessionOpen(kHostLobby);
    aoSessionCreateLobby(0);
    if (!pumpUntil(deadline, [&] { return state(0) == aoLobbySession::kInLobby; })) return "the host made no lobby";
    // The host's lobby data may reach the service after a listing: the
    // guest searches again.
    bool found = false;
    while (!found && Clock::now() < deadline) {
      use(1);
      aoSessionDelete();
      aoSessionOpen(kGuestLobby);
      aoSessionSearch();
      pumpUntil(deadline, [&] { return use(1), aoSessionSearchDone(); });
      found = (use(1), aoSessionFoundCount() > 0);
    }
    if (!found) return "the guest found no lobby";
    use(1);
    aoSessionJoinFound(0);
    // The host starts once it sees the guest in its lobby.
    if (!pumpUntil(deadline, [&] {
          return state(1) == aoLobbySession::kInLobby && (use(0), aoSessionLobbyInfo()->memberCount == 2);
        })) {
      return "the guest did not join";
    }
    for (int i = 0; i < 2; ++i) {
      use(i);
      aoSessionStartGame();
    }
    if (!pumpUntil(deadline, [&] { return (use(0), aoSessionInGame()) && (use(1), aoSessionInGame()); })) {
      return "the game did not start";
    }
    for (int i = 0; i < 2; ++i) {
      use(i);
      aoSyncCreate();
      aoSyncSetPhase(6);
      aoSyncOpenInput(delay, 16);
    }
    delay_ = delay;
    return "";
  }

  // One frame of both peers; false once either has lost the session.
  bool frame() {
    for (int i = 0; i < 2; ++i) {
      use(i);
      aoSyncSendStep();
      aoSessionStep();
      aoSessionRun();
      aoSyncReceive();
      if (aoNetModeGet() < 2 || !aoSessionInGame()) return false;
      if (!aoSyncInputReady()) continue;
      const uint32_t n = uint32_t(digests_[i].size());
      const uint32_t own = pad(aoSessionOwnIndex(), n);
      aoSyncInputWrite(&own);
      uint32_t in[2];
      for (int m = 0; m < 2; ++m) {
        std::memcpy(&in[m], aoSyncInputGet(m), sizeof in[m]);
        // The first frames are played with empty input; then member m's pad
        // of `delay` frames before.
        const uint32_t want = n < uint32_t(delay_) ? 0 : pad(m, n - uint32_t(delay_));
        if (in[m] != want) ++wrong_[i];
      }
      digest_[i] = (digest_[i] ^ in[0]) * 0x100000001B3ull;
      digest_[i] = (digest_[i] ^ in[1]) * 0x100000001B3ull;
      digests_[i].push_back(digest_[i]);
    }
    return true;
  }

  // Runs frames at the game's 60 a second (a late frame is not made up)
  // until both peers advanced `frames`, either lost the session (false) or
  // the deadline passed.
  bool run(size_t frames, Clock::time_point deadline) {
    const auto period = std::chrono::nanoseconds(1000000000 / 60);
    auto next = Clock::now();
    while (std::min(advanced(0), advanced(1)) < frames && Clock::now() < deadline) {
      if (!frame()) return false;
      next += period;
      const auto now = Clock::now();
      if (next < now) next = now;
      std::this_thread::sleep_until(next);
    }
    return true;
  }

  // Frames each peer advanced, frames both advanced with equal digests
  // from the start, pads that were not the ones sent.
  size_t advanced(int i) const { return digests_[i].size(); }
  size_t identical() const {
    size_t k = 0;
    while (k < digests_[0].size() && k < digests_[1].size() && digests_[0][k] == digests_[1][k]) ++k;
    return k;
  }
  uint64_t wrong() const { return wrong_[0] + wrong_[1]; }
  // Both peers' frames not ready, and inputs taken from a later payload than
  // their first carrier.
  int32_t stalledFrames() {
    int32_t n = 0;
    for (int i = 0; i < 2; ++i) n += (use(i), aoSyncStalledFrames());
    return n;
  }
  int32_t recoveredInputs() {
    int32_t n = 0;
    for (int i = 0; i < 2; ++i) n += (use(i), aoSyncRecoveredInputs());
    return n;
  }
  const OnlineLossyProxy& proxy() const { return *proxy_; }
  void use(int i) { aoContextUse(&ctx_[i]); }

 private:
  int32_t state(int i) {
    use(i);
    return aoSessionState();
  }
  template <typename Done>
  bool pumpUntil(Clock::time_point deadline, Done done) {
    while (Clock::now() < deadline) {
      for (int i = 0; i < 2; ++i) {
        use(i);
        aoSessionStep();
        aoSessionRun();
      }
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }

  PlOnlineServiceThread service_;
  bool started_ = false;
  std::unique_ptr<OnlineLossyProxy> proxy_;
  std::unique_ptr<PlOnlineClient> client_[2];
  AO_CONTEXT ctx_[2];
  int32_t delay_ = 0;
  uint64_t digest_[2] = {0xCBF29CE484222325ull, 0xCBF29CE484222325ull};
  std::vector<uint64_t> digests_[2];
  uint64_t wrong_[2] = {};
};
