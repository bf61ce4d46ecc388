// A frame of the layout player for a screen of 200 animated quads: advance
// (evaluate every channel), collect, sort by depth and submit, plus the draw
// list swap. 10,000 frames per run, which walks the looping channels through
// all their keys many times.
#include <benchmark/benchmark.h>

#include <vector>

#include "framework/kyDraw.h"
#include "framework/kyMalloc.h"
#include "framework/kyMatrixStack.h"
#include "platform/plRegion.h"
#include "tests/support/writers/graphics/kyaWriter.h"
#include "tests/support/writers/common/regionBytes.h"
#include "ui/dmLayout.h"

namespace {

constexpr int kItems = 200;

// Object 0 (with a child-transform block) and its 199 children, each showing
// a track of its own whose channels all animate and loop.
KyaFile screenOf200(bool shuffledDepths) {
  KyaFile f;
  for (int i = 0; i < kItems; ++i) {
    const float fi = float(i);
    const float z = shuffledDepths ? float((i * 37) % kItems) : float(kItems - i);
    KyaSegment s;
    s.length = 240;
    s.left = -16, s.top = -16, s.right = 16, s.bottom = 16;
    s.anchor = uint32_t(i % 4);
    std::vector<KyaKey> path;
    for (uint32_t k = 0; k < 6; ++k)
      path.push_back({k * 20, 2, kyaPos(fi * 4 + float(k * 10), float(k * 7), z, 0.5f)});
    s.transform = KyaBlock{3, {KyaChannel{90, {{0, 1, kyaScale(1, 1, 0, 0.5f)}, {30, 1, kyaScale(1.5f, 0.5f, 45)},
                                               {60, 1, kyaScale(0.8f, 1.2f, -30)}}},
                               KyaChannel{120, path}}};
    s.appearance = KyaBlock{3, {KyaChannel{60, {{0, 1, kyaTex(0, 0, 0, 0, 0.5f, 0.5f)}, {30, 1, kyaTex(0, 0, 0.5f, 0.5f, 1, 1)}}},
                                KyaChannel{50, {{0, 1, kyaColour(0xFF8040FF, 0)}, {25, 1, kyaColour(0x4080FF80, 0x20)}}}}};
    if (i == 0)
      s.childTransform = KyaBlock{7, {KyaChannel{100, {{0, 1, kyaChildScale(1, 1, 1, 1, 0)}, {50, 1, kyaChildScale(1.1f, 1.1f, 1, 1, 5)}}},
                                      KyaChannel{100, {{0, 1, kyaPos(0, 0, 0)}, {50, 1, kyaPos(10, 5, 0)}}},
                                      KyaChannel{100, {{0, 1, kyaColour(0xFFFFFFFF)}, {50, 1, kyaColour(0xFFFFFF80)}}}}};
    f.tracks.push_back(s);
    KyaObject o;
    o.track = i;
    if (i == 0) o.child = 1;
    if (i > 0 && i + 1 < kItems) o.sibling = i + 1;
    f.objects.push_back(o);
  }
  return f;
}

struct Setup {
  Setup() {
    plRegionInit();
    kyHeapInit(16u << 20);
    kyMatrixStacksInit();
    kyDrawMemInit(0x20000, 0x100000, 0x100000);
    kyDrawRingReset();
    dmLayoutPoolsCreate(512, 768, 256, 32);
  }
  ~Setup() {
    dmLayoutPoolsFree();
    kyDrawMemTerm();
    kyMatrixStacksTerm();
    kyHeapTerm();
  }
};

void BM_LayoutFrame200(benchmark::State& state) {
  Setup setup;
  RegionBytes file(kyaWrite(screenOf200(state.range(0) != 0)));
  dmLayoutRelocate(file.data(), file.size());
  dmLayoutCommandMode = static_cast<int32_t>(state.range(1));
  dmLayoutCommandKey = 71;
  DM_LAYOUT_NODE* root = dmLayoutCreateObj(file.as<DM_LAYOUT_FILE>(), 0, 0);
  if (!root) {
    state.SkipWithError("no instance");
    return;
  }
  for (auto _ : state) {
    dmLayoutAdvance(root, 1.0f);
    dmLayoutCollect(root);
    dmLayoutSortDrawList();
    benchmark::DoNotOptimize(dmLayoutSubmit());
    dmLayoutDrawCount = 0;
    kyDrawListSwap();
    kyDrawListAcquire();
  }
  state.SetItemsProcessed(state.iterations() * kItems);
  dmLayoutCommandMode = 0;
  dmLayoutDestroy(root);
}
// Arguments: depths shuffled against the collection order (0: in order),
// command mode (0: one DRAW task with item copies; 1: batches and vertices).
BENCHMARK(BM_LayoutFrame200)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Iterations(10000)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
