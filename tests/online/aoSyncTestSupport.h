// Two peers of the sync layer in one process: the session peers of
// aoOnlineTestSupport.h met and in game, a sync manager each. tick(i) runs
// one frame of peer i in the calling order every user keeps (send step,
// session step, session run, receive, then the phase logic given); sent()
// answers what the peer staged in that frame (its own rows, filled by
// loopback).
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "online/net/aoLobbySession.h"
#include "online/net/aoSync.h"
#include "tests/online/aoOnlineTestSupport.h"

class SyncPeers : public OnlinePeers {
 protected:
  explicit SyncPeers(const PL_ONLINE_SERVICE_CONFIG& config = {}) : OnlinePeers(config) {}
  void SetUp() override {
    OnlinePeers::SetUp();
    meet();
    startGame();
    for (int i = 0; i < 2; ++i) {
      use(i);
      ASSERT_TRUE(aoSessionInGame()) << i;
      aoSyncCreate();
    }
  }
  void TearDown() override {
    for (int i = 0; i < 2; ++i) {
      use(i);
      aoSyncDropChannels();
      aoSyncManagerDelete();
    }
    OnlinePeers::TearDown();
  }
  void tick(int i, const std::function<void()>& logic = {}) {
    use(i);
    aoSyncSendStep();
    aoSessionStep();
    aoSessionRun();
    aoSyncReceive();
    if (logic) logic();
  }
  void ticks(int n) {
    for (int k = 0; k < n; ++k) {
      tick(0);
      tick(1);
    }
  }
  // Runs f with each peer's context current.
  void both(const std::function<void()>& f) {
    for (int i = 0; i < 2; ++i) {
      use(i);
      f();
    }
  }
  // The payloads peer i staged on the queue (0 unreliable, 1 reliable) in its
  // last frame.
  std::vector<std::string> sent(int i, int queue) {
    use(i);
    std::vector<std::string> out;
    aoLobbySession* s = aoSessionGet();
    if (!s) return out;
    const AO_NET_QUEUE* q = queue ? &s->Reliable() : &s->Unreliable();
    const int32_t own = s->OwnIndex();
    for (int32_t k = 0; k < aoNetQueueCount(q, own); ++k) {
      const AO_NET_PACKET* p = aoNetQueueAt(q, own, k);
      out.emplace_back(reinterpret_cast<const char*>(p->bytes), size_t(p->length));
    }
    return out;
  }
};
