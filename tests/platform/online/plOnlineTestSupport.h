// What the online tests share: a receiver that keeps every callback and call
// result it gets, a world of signed-in clients on one in-memory service, raw
// connections a test signs in and drives message by message (sealed as a
// client seals them), and the service as configured, driven directly.
#pragma once
#include <chrono>
#include <cstdint>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/online/plOnlineClient.h"
#include "platform/online/plOnlineMemHub.h"
#include "platform/online/plOnlineSignIn.h"
#include "platform/plClock.h"
#include "tests/support/harness/wallWait.h"

// Keeps a copy of every record it receives.
class OnlineRecorder final : public PlOnlineHandler {
 public:
  struct Got {
    int id;
    bool ioFailure;
    std::vector<uint8_t> record;
  };
  void onOnline(int id, const void* data, bool ioFailure) override {
    Got g{id, ioFailure, {}};
    const size_t n = recordSize(id);
    if (data && n) g.record.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + n);
    got.push_back(std::move(g));
  }
  size_t count(int id) const {
    size_t n = 0;
    for (const Got& g : got) n += g.id == id;
    return n;
  }
  // The last record of the id (zeros when none came).
  template <typename T>
  T last(int id) const {
    T t{};
    for (const Got& g : got) {
      if (g.id == id && g.record.size() == sizeof(T)) std::memcpy(&t, g.record.data(), sizeof(T));
    }
    return t;
  }
  bool lastFailed(int id) const {
    bool f = false;
    for (const Got& g : got) {
      if (g.id == id) f = g.ioFailure;
    }
    return f;
  }
  std::vector<Got> got;

 private:
  static size_t recordSize(int id) {
    switch (id) {
      case kPlOnlineLobbyJoinRequested: return sizeof(PL_ONLINE_JOIN_REQUESTED);
      case kPlOnlineLobbyEnter: return sizeof(PL_ONLINE_LOBBY_ENTER);
      case kPlOnlineLobbyMemberChange: return sizeof(PL_ONLINE_MEMBER_CHANGE);
      case kPlOnlineLobbyList: return sizeof(PL_ONLINE_LOBBY_LIST);
      case kPlOnlineLobbyCreated: return sizeof(PL_ONLINE_LOBBY_CREATED);
      case kPlOnlineAchievementStored: return sizeof(PL_ONLINE_ACHIEVEMENT_STORED);
      case kPlOnlineBoardFound: return sizeof(PL_ONLINE_BOARD_FOUND);
      case kPlOnlineEntriesDownloaded: return sizeof(PL_ONLINE_ENTRIES);
      case kPlOnlineScoreUploaded: return sizeof(PL_ONLINE_SCORE_UPLOADED);
      default: return 0;
    }
  }
};

// One in-memory service and its clients, each with a receiver registered
// for the three callbacks. The platform clock is manual while it lives.
class OnlineWorld {
 public:
  explicit OnlineWorld(const PL_ONLINE_SERVICE_CONFIG& config = {}) {
    plClockSetManual(true, 1000);
    hub = std::make_unique<PlOnlineMemHub>(config);
  }
  ~OnlineWorld() {
    clients.clear();
    recorders.clear();
    hub.reset();
    plClockSetManual(false);
  }
  // Signs in a new client; returns its index.
  size_t add(uint32_t account, const char* name, uint32_t inviteAccount = 0) {
    PL_ONLINE_CLIENT_CONFIG c;
    c.account = account;
    c.name = name;
    c.inviteAccount = inviteAccount;
    clients.push_back(std::make_unique<PlOnlineClient>(c, hub->connect()));
    recorders.push_back(std::make_unique<OnlineRecorder>());
    for (int id : {kPlOnlineLobbyJoinRequested, kPlOnlineLobbyMemberChange, kPlOnlineAchievementStored}) {
      clients.back()->registerCallback(recorders.back().get(), id);
    }
    return clients.size() - 1;
  }
  PlOnlineClient& c(size_t i) { return *clients[i]; }
  OnlineRecorder& rec(size_t i) { return *recorders[i]; }
  void pump() {
    for (auto& c : clients) {
      if (c) c->runCallbacks();
    }
  }
  // Makes the call's result go to client i's receiver and runs every client.
  PlOnlineCall await(size_t i, PlOnlineCall call) {
    clients[i]->registerCallResult(recorders[i].get(), call);
    pump();
    return call;
  }
  // Client i makes a lobby of the type; returns its id.
  PlOnlineId makeLobby(size_t i, int type = kPlLobbyPublic, int limit = 2) {
    await(i, clients[i]->createLobby(type, limit));
    return recorders[i]->last<PL_ONLINE_LOBBY_CREATED>(kPlOnlineLobbyCreated).lobby;
  }
  int join(size_t i, PlOnlineId lobby) {
    await(i, clients[i]->joinLobby(lobby));
    return int(recorders[i]->last<PL_ONLINE_LOBBY_ENTER>(kPlOnlineLobbyEnter).response);
  }

  std::unique_ptr<PlOnlineMemHub> hub;
  std::vector<std::unique_ptr<PlOnlineClient>> clients;
  std::vector<std::unique_ptr<OnlineRecorder>> recorders;
};

// A raw connection to the service that a test drives message by message,
// as a client would: once it has signed in (onlineRawSignIn), what the test
// sends is sealed with the sign-in's keys and what it polls is opened (a
// message that does not open comes as it arrived, and `unopened` counts it).
class OnlineSealedLink final : public PlOnlineLink {
 public:
  explicit OnlineSealedLink(std::unique_ptr<PlOnlineLink> inner) : inner_(std::move(inner)) {}
  bool up() const override { return inner_ && inner_->up(); }
  void send(int channel, const std::vector<uint8_t>& bytes) override {
    if (inner_) inner_->send(channel, seal.active() ? seal.seal(channel, bytes) : bytes);
  }
  bool poll(int* channel, std::vector<uint8_t>* bytes) override {
    if (!inner_ || !inner_->poll(channel, bytes)) return false;
    std::vector<uint8_t> plain;
    if (!seal.active()) return true;
    if (seal.open(*channel, bytes->data(), bytes->size(), &plain)) {
      *bytes = std::move(plain);
    } else {
      ++unopened;
    }
    return true;
  }
  void close() override {
    if (inner_) inner_->close();
  }
  // Sends bytes as they are, unsealed.
  void sendRaw(int channel, const std::vector<uint8_t>& bytes) {
    if (inner_) inner_->send(channel, bytes);
  }
  PlOnlineSeal seal;
  PL_SIGNIN_EXCHANGE exchange;  // of its sign-in (the public half is its nonce)
  size_t unopened = 0;

 private:
  std::unique_ptr<PlOnlineLink> inner_;
};

inline std::unique_ptr<OnlineSealedLink> onlineRaw(std::unique_ptr<PlOnlineLink> link) {
  return std::make_unique<OnlineSealedLink>(std::move(link));
}

// Signs a raw link in as the account, as a client would: the Hello, then
// the proof for the challenge (sealed, as everything after it). The
// challenge's message lands in *challenge when asked. False when none came
// within the wall-time bound of asynchronous work (the link then holds what
// came instead).
inline bool onlineRawSignIn(OnlineSealedLink& link, uint32_t account, const std::string& name,
                            const PL_ONLINE_SECRET& secret = {}, std::vector<uint8_t>* challenge = nullptr,
                            const std::string& service = "") {
  if (!plSignInExchange(&link.exchange)) return false;
  link.send(kPlWireControl, plSignInHello(account, name, link.exchange.pub));
  const testwait::Deadline deadline;
  int channel = 0;
  std::vector<uint8_t> bytes;
  while (!link.poll(&channel, &bytes)) {
    if (deadline.passed() || !link.up()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (bytes.empty() || bytes[0] != kPlMsgChallenge) return false;
  if (challenge) *challenge = bytes;
  PlWireReader r(bytes.data() + 1, bytes.size() - 1);
  PL_SIGNIN_CHALLENGE c;
  PL_SEAL_KEYS keys;
  if (!plSignInReadChallenge(r, &c) || !plSignInClientKeys(link.exchange, c.challenge, &keys)) return false;
  link.seal.start(keys);
  link.send(kPlWireControl, plSignInProof(c, link.exchange.pub, account, secret, service));
  return true;
}

// The service as configured (no limit lifted, unlike the in-memory hub),
// driven by the test: each connection comes from an address of the test's
// choosing, and the service's clock moves only by tick(). What the service
// sends waits for the connection's link to poll it; its commits are made at
// each tick.
class OnlineDirectHub {
 public:
  explicit OnlineDirectHub(const PL_ONLINE_SERVICE_CONFIG& config)
      : service(
            config,
            [this](uint32_t conn, int channel, const std::vector<uint8_t>& bytes) {
              auto it = pipes_.find(conn);
              if (it != pipes_.end() && it->second->up) it->second->inbox.emplace_back(channel, bytes);
            },
            [this](uint32_t conn) {
              auto it = pipes_.find(conn);
              if (it != pipes_.end()) it->second->up = false;
            }) {
    service.tick(now);
  }
  ~OnlineDirectHub() {
    for (auto& [conn, pipe] : pipes_) pipe->hub = nullptr;
  }
  // A new connection from `address`; its link is down at once when the
  // service turned it away (what it said still arrives).
  std::unique_ptr<PlOnlineLink> connect(const std::string& address) {
    auto pipe = std::make_shared<Pipe>();
    pipe->hub = this;
    pipe->conn = nextConn_++;
    pipes_[pipe->conn] = pipe;
    service.connected(pipe->conn, address);
    return std::make_unique<Link>(pipe);
  }
  // Moves the clock by `ms` and lets the service step (commits included).
  void tick(uint64_t ms = 0) {
    now += ms;
    service.tick(now);
  }
  PlOnlineService service;
  uint64_t now = 1000;

 private:
  struct Pipe {
    OnlineDirectHub* hub = nullptr;
    uint32_t conn = 0;
    bool up = true;
    std::deque<std::pair<int, std::vector<uint8_t>>> inbox;
  };
  class Link final : public PlOnlineLink {
   public:
    explicit Link(std::shared_ptr<Pipe> pipe) : pipe_(std::move(pipe)) {}
    ~Link() override { close(); }
    bool up() const override { return pipe_->up && pipe_->hub; }
    void send(int channel, const std::vector<uint8_t>& bytes) override {
      if (up()) pipe_->hub->service.received(pipe_->conn, channel, bytes.data(), bytes.size());
    }
    bool poll(int* channel, std::vector<uint8_t>* bytes) override {
      if (pipe_->inbox.empty()) return false;
      *channel = pipe_->inbox.front().first;
      *bytes = std::move(pipe_->inbox.front().second);
      pipe_->inbox.pop_front();
      return true;
    }
    void close() override {
      if (pipe_->up && pipe_->hub) pipe_->hub->service.disconnected(pipe_->conn);
      pipe_->up = false;
    }

   private:
    std::shared_ptr<Pipe> pipe_;
  };
  std::map<uint32_t, std::shared_ptr<Pipe>> pipes_;
  uint32_t nextConn_ = 1;
};

// A store file in a folder of its own, removed afterwards.
class OnlineTempDir {
 public:
  OnlineTempDir() {
    char tmpl[] = "/tmp/ky_online_XXXXXX";
    const char* made = mkdtemp(tmpl);
    path_ = made ? made : "/tmp";
  }
  ~OnlineTempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string file(const char* name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};
