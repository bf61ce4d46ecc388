// The frame of a boss fight in the boss test world, timed in two halves:
// the game thread's (the task pass and the list swap) and the render
// thread's over that list (the object layer's frame draw on the headless
// device, then the requests). A bench's world derives from BossFrameWorld
// and brings the fight to the moment it times in start(); bossFrameRun
// reports the fastest and the median of 2 000 frames of each half.
#pragma once
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "framework/kyRenderRequest.h"
#include "game/objects/gmDrawExec.h"
#include "tests/support/worlds/gmBossWorld.h"

class BossFrameWorld : public bosstest::BossWorld {
 public:
  void TestBody() override {}
  void stop() { TearDown(); }
  // One frame; the game and the render halves in milliseconds.
  void frame(double* game, double* render) {
    kyInputUpdate();
    kyFileUpdate();
    const auto t0 = std::chrono::steady_clock::now();
    uitest::gameFrame();
    const auto t1 = std::chrono::steady_clock::now();
    kyDrawListAcquire();
    uitest::renderPassReset();
    gmDrawFrameTask();
    kyRenderRequestsRun();
    const auto t2 = std::chrono::steady_clock::now();
    *game = std::chrono::duration<double, std::milli>(t1 - t0).count();
    *render = std::chrono::duration<double, std::milli>(t2 - t1).count();
  }
};

inline double bossFrameMedian(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Runs the world's frames; `notUp` is the error when start() fails.
template <class World>
void bossFrameRun(benchmark::State& state, const char* notUp) {
  constexpr int kFrames = 2000;
  for (auto _ : state) {
    World world;
    if (!world.start()) {
      state.SkipWithError(notUp);
      world.stop();
      return;
    }
    std::vector<double> game(kFrames), render(kFrames);
    for (int f = 0; f < kFrames; ++f) world.frame(&game[size_t(f)], &render[size_t(f)]);
    state.counters["game_min_ms"] = *std::min_element(game.begin(), game.end());
    state.counters["game_median_ms"] = bossFrameMedian(game);
    state.counters["render_min_ms"] = *std::min_element(render.begin(), render.end());
    state.counters["render_median_ms"] = bossFrameMedian(render);
    world.stop();
  }
}
