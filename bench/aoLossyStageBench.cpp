// A whole stage of lockstep frames (36 280) between two peers over a poor
// link: the lobby service on its own thread behind a UDP proxy that loses 5 %
// of the datagrams each way and delays the rest by 20 to 40 ms. The peers
// run at the game's 60 frames a second (a frame the input channel is not
// ready for is not advanced) and exchange their pads through input channels
// of the delay the round trip gives on such a link.
//
// Counters: frames (advanced by the slower peer), identical (frames whose
// running digest of both pads is equal on both peers, from the start),
// wrong (pads that were not the ones sent), fps (frames advanced per second
// of wall time), stalled (frames a peer's input channel was not ready),
// recovered (inputs taken from a later payload than their lost or overtaken
// first carrier), lost / passed
// (datagrams of the proxy), delay (the input delay in frames). A lost
// session stops the run with an error.
//
// Environment: KY_LOSSY_FRAMES (default 36280), KY_LOSSY_DELAY (12),
// KY_LOSSY_LOSS (5 percent).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "framework/kyHeap_local.h"
#include "framework/kyMalloc.h"
#include "framework/kyTask.h"
#include "platform/plOnline.h"
#include "tests/online/aoLossyPeers.h"

namespace {

long lossyEnv(const char* name, long fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::strtol(v, nullptr, 10) : fallback;
}

void BM_LossyStage(benchmark::State& state) {
  const size_t frames = size_t(lossyEnv("KY_LOSSY_FRAMES", 36280));
  const int32_t delay = int32_t(lossyEnv("KY_LOSSY_DELAY", 12));
  PL_LOSSY_LINK link;
  link.lossPercent = uint32_t(lossyEnv("KY_LOSSY_LOSS", 5));
  kyHeapInit(16u << 20);
  kyTaskManagerCreate(64, 64);
  plOnlineConfig() = PL_ONLINE_CONFIG{};
  plOnlineInit();
  for (auto _ : state) {
    LossyPeers peers(link);
    const std::string why = peers.open(delay, std::chrono::seconds(60));
    if (!why.empty()) {
      state.SkipWithError(why.c_str());
      break;
    }
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const bool up = peers.run(frames, Clock::time_point::max());
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const size_t done = std::min(peers.advanced(0), peers.advanced(1));
    state.counters["frames"] = double(done);
    state.counters["identical"] = double(peers.identical());
    state.counters["wrong"] = double(peers.wrong());
    state.counters["fps"] = double(done) / seconds;
    state.counters["stalled"] = double(peers.stalledFrames());
    state.counters["recovered"] = double(peers.recoveredInputs());
    state.counters["lost"] = double(peers.proxy().lost());
    state.counters["passed"] = double(peers.proxy().passed());
    state.counters["delay"] = double(delay);
    if (!up) state.SkipWithError("the session was lost");
  }
  plOnlineShutdown();
  kyTaskManagerDestroy(kyDefaultTaskManager);
  kyHeapTerm();
}
BENCHMARK(BM_LossyStage)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
