// One frame of the input channel for two members: the send step, the
// receive of both queues, the ready test, the own write and both gets.
// BM_InputChannelFrame carries the staged payloads between the peers' rows
// by hand (the channel's own cost); BM_InputFrameOnService runs the whole
// per-frame pump over the in-memory lobby service. Time is per peer frame.
#include <benchmark/benchmark.h>

#include <cstring>

#include "framework/kyHeap_local.h"
#include "framework/kyMalloc.h"
#include "framework/kyTask.h"
#include "online/net/aoContext.h"
#include "online/net/aoLobbySession.h"
#include "online/net/aoSession.h"
#include "online/net/aoSync.h"
#include "platform/online/plOnlineApi.h"
#include "platform/plOnline.h"
#include "tests/platform/online/plOnlineTestSupport.h"

namespace {

constexpr AO_LOBBY_SETTINGS kHostSettings = {0, 1, 0, 12, 2, 0, 0};
constexpr AO_LOBBY_SETTINGS kGuestSettings = {1, 1, 0, 12, 2, 0, 0};

// Two peers met in a lobby, in game, with input channels of delay 4 open.
struct Peers {
  OnlineWorld world;
  AO_CONTEXT ctx[2];

  Peers() {
    kyHeapInit(16u << 20);
    kyTaskManagerCreate(64, 64);
    plOnlineConfig() = PL_ONLINE_CONFIG{};
    plOnlineInit();
    world.add(11, "Alice");
    world.add(12, "Bob");
    for (int i = 0; i < 2; ++i) {
      ctx[i].client = &world.c(size_t(i));
      ctx[i].pool = kyDefaultTaskManager;
    }
    use(0);
    aoSessionOpen(kHostSettings);
    aoSessionCreateLobby(0);
    frames(2);
    use(1);
    aoSessionOpen(kGuestSettings);
    aoSessionSearch();
    frames(2);
    use(1);
    aoSessionJoinFound(0);
    frames(3);
    for (int i = 0; i < 2; ++i) {
      use(i);
      aoSessionStartGame();
    }
    frames(3);
    for (int i = 0; i < 2; ++i) {
      use(i);
      aoSyncCreate();
      aoSyncSetPhase(6);
      aoSyncOpenInput(4, 16);
    }
  }
  ~Peers() {
    for (int i = 0; i < 2; ++i) {
      use(i);
      aoSyncDropChannels();
      aoSyncManagerDelete();
      aoSessionDelete();
    }
    aoContextUse(nullptr);
    plOnlineShutdown();
    kyTaskManagerDestroy(kyDefaultTaskManager);
    kyHeapTerm();
  }
  void use(int i) { aoContextUse(&ctx[i]); }
  void frames(int n) {
    for (int k = 0; k < n; ++k) {
      for (int i = 0; i < 2; ++i) {
        use(i);
        aoSessionStep();
        aoSessionRun();
      }
    }
  }
  // The lockstep's logic of one frame.
  static void logic(uint32_t frame) {
    if (!aoSyncInputReady()) return;
    uint8_t own[4] = {uint8_t(frame), 1, 2, 3};
    aoSyncInputWrite(own);
    benchmark::DoNotOptimize(aoSyncInputGet(0));
    benchmark::DoNotOptimize(aoSyncInputGet(1));
  }
};

void BM_InputChannelFrame(benchmark::State& state) {
  Peers peers;
  aoLobbySession* session[2];
  for (int i = 0; i < 2; ++i) {
    peers.use(i);
    session[i] = aoSessionGet();
  }
  // What each peer sent in its last frame, per queue.
  static AO_NET_PACKET outbox[2][2];
  for (auto& peer : outbox) peer[0].length = peer[1].length = 0;
  uint32_t frame = 0;
  for (auto _ : state) {
    for (int i = 0; i < 2; ++i) {
      peers.use(i);
      aoSyncSendStep();
      // The transport: the staged payloads loop back into the own row; the
      // peer's last ones arrive in its row.
      for (int q = 0; q < 2; ++q) {
        AO_NET_QUEUE* own = q ? &session[i]->Reliable() : &session[i]->Unreliable();
        AO_NET_PACKET& out = outbox[i][q];
        out.length = own->stagedLength;
        if (out.length > 0) std::memcpy(out.bytes, own->staged, size_t(out.length));
        aoNetQueueFlush(i, own);
        const AO_NET_PACKET& in = outbox[1 - i][q];
        if (in.length > 0) aoNetQueuePush(1 - i, in.bytes, own, in.length);
      }
      aoSyncReceive();
      Peers::logic(frame);
    }
    ++frame;
  }
  state.SetItemsProcessed(state.iterations() * 2);
  peers.use(0);
  if (aoNetModeGet() < 2) state.SkipWithError("the session was lost");
}
BENCHMARK(BM_InputChannelFrame);

void BM_InputFrameOnService(benchmark::State& state) {
  Peers peers;
  uint32_t frame = 0;
  for (auto _ : state) {
    for (int i = 0; i < 2; ++i) {
      peers.use(i);
      aoSyncSendStep();
      aoSessionStep();
      aoSessionRun();
      aoSyncReceive();
      Peers::logic(frame);
    }
    ++frame;
  }
  state.SetItemsProcessed(state.iterations() * 2);
  peers.use(0);
  if (aoNetModeGet() < 2) state.SkipWithError("the session was lost");
}
BENCHMARK(BM_InputFrameOnService);

}  // namespace
