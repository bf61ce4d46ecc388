// What the online tests share: a receiver that keeps every callback and call
// result it gets, and a world of signed-in clients on one in-memory service.
#pragma once
#include <cstdint>
#include <chrono>
#include <cstring>
#include <thread>
#include <filesystem>
#include <memory>
#include <string>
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

// Signs a raw link in as the account, as a client would: the Hello, then the
// reply to the challenge (a claim when the account has no key yet). The
// challenge's message lands in *challenge when asked. False when none came
// within the wall-time bound of asynchronous work (the link then holds what
// came instead).
inline bool onlineRawSignIn(PlOnlineLink& link, uint32_t account, const std::string& name,
                            const PL_ONLINE_SECRET& secret = {}, std::vector<uint8_t>* challenge = nullptr,
                            const std::string& service = "") {
  link.send(kPlWireControl, plWireHello(account, name));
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
  if (!plSignInReadChallenge(r, &c)) return false;
  link.send(kPlWireControl, plSignInReply(c, account, secret, service));
  return true;
}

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
