// The snowfall's frame: both layers generated at the full 512 flakes each
// (1024 a frame), with eight floors under the view, and their vertices
// written.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "game/gimmicks/scenery/gmGmkSnowfall.h"
#include "game/objects/gmEvtLayer.h"

namespace {

void BM_SnowfallBothLayersFull(benchmark::State& state) {
  auto w = std::make_unique<GM_GMK_SNOWFALL>();
  auto ring = std::make_unique<GM_SNOW_RING>();
  auto floors = std::make_unique<GM_SNOW_FLOOR_LIST>();
  w->ring = ring.get();
  w->floors = floors.get();
  for (float& c : w->colour) c = 1.0f;
  for (auto& l : w->layer) l = {1234, 4096};
  std::vector<GM_EVT_REC> recs(8);
  for (int k = 0; k < 8; ++k) {
    recs[size_t(k)].x = 1;
    gmGmkSnowFloorAdd(w.get(), &recs[size_t(k)], -2000.0f + 100.0f * float(k), 300.0f * float(k), 300.0f * float(k) + 500.0f);
  }
  // Wide enough that each layer fills the ring.
  const float view[4] = {0.0f, 3000.0f, -2200.0f, 0.0f};
  std::vector<GM_SNOW_VERT> verts(kGmSnowRingSize * 6);
  for (auto _ : state) {
    uint32_t total = 0;
    for (int n = 0; n < 2; ++n) {
      w->ring->count = 0;
      gmGmkSnowfallGenerate(w.get(), n, view);
      total += gmGmkSnowfallMakeVerts(w->ring, gmSnowLayers[n].size, verts.data());
    }
    benchmark::DoNotOptimize(total);
    benchmark::DoNotOptimize(verts.data());
  }
  state.counters["flakes"] = double(w->ring->count);
}
BENCHMARK(BM_SnowfallBothLayersFull);

}  // namespace
