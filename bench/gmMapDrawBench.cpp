// The block map's window walk for one frame: the main grid's 13 x 13 cells,
// the back grid against it (occlusion mode 1) and four parallax layers with
// their extra cells, over grids of pieces and anchored pieces. The pieces
// are not built, so this measures the walk, the occlusion and the piece
// matrices, not the model commands.
#include <benchmark/benchmark.h>

#include <vector>

#include "framework/kyMalloc.h"
#include "game/manager/scenery/gmMapDraw.h"
#include "game/manager/scenery/gmMapPieces.h"
#include "game/objects/gmMapColl.h"
#include "platform/plRegion.h"
#include "tests/support/writers/stages/stageMapWriter.h"

namespace {

struct DrawWorld {
  std::vector<std::vector<uint8_t>> files;
  std::vector<GM_MAP_GRID> grids;
};

GM_MAP_GRID drawBenchGrid(DrawWorld& w, uint16_t width, uint16_t height, int seed) {
  std::vector<uint16_t> refs(size_t(width) * height);
  std::vector<uint8_t> anchors(refs.size());
  for (size_t i = 0; i < refs.size(); ++i) {
    const int v = int((i * 7919 + size_t(seed) * 104729) % 11);
    if (v < 7) {
      refs[i] = uint16_t(1 + (i * 31 + size_t(seed)) % 299) | uint16_t((i % 4) << 12);
    } else if (i > 0) {
      anchors[i] = 0x0F;  // covered by the piece to the left
    }
  }
  w.files.push_back(collfix::gridFile(width, height, refs));
  w.files.push_back(collfix::anchorFile(width, height, anchors));
  GM_MAP_GRID g{};
  const auto& gf = w.files[w.files.size() - 2];
  const auto& af = w.files.back();
  gmMapGridOf({gf.data(), uint32_t(gf.size())}, {af.data(), uint32_t(af.size())}, &g);
  return g;
}

DrawWorld& drawWorld() {
  static DrawWorld* world = nullptr;
  if (world) return *world;
  world = new DrawWorld;
  world->files.reserve(32);
  plRegionInit();
  kyHeapInit(16u << 20);
  gmMapAlloc();
  gmMapPieces.built = kGmMapPieceMax;
  for (int p = 1; p < 40; p += 3) gmMapPieces.sets[kGmSetOccluder][p >> 3] |= uint8_t(1u << (p & 7));
  world->grids.push_back(drawBenchGrid(*world, 200, 40, 1));  // main
  world->grids.push_back(drawBenchGrid(*world, 200, 40, 2));  // back
  for (int i = 0; i < 4; ++i) world->grids.push_back(drawBenchGrid(*world, 120, 30, 3 + i));
  return *world;
}

void mapWindowFrame(benchmark::State& state) {
  DrawWorld& w = drawWorld();
  const int32_t extra[4][2] = {{0, 0}, {2, 2}, {2, 2}, {7, 4}};
  for (auto _ : state) {
    gmMapDrawLayer(w.grids[0], 6400, 1200, 0, 0, 16, 13, 13, false, nullptr, 0);
    gmMapDrawLayer(w.grids[1], 6400, 1200, 0, 0, -8, 13, 13, false, &w.grids[0], kGmMapOccludeAny);
    for (int i = 0; i < 4; ++i) {
      gmMapDrawLayer(w.grids[size_t(2 + i)], 3000, 900, 0, 0, -300, 13 + extra[i][0], 13 + extra[i][1], i != 0,
                     nullptr, 0);
    }
    benchmark::ClobberMemory();
  }
}
BENCHMARK(mapWindowFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
