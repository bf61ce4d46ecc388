// The render thread's own cost of a frame: one render pass over a full draw
// list (8189 commands of the built-in executors) on the headless device with
// recording off, and the sorted list filled to its 512 entries and flushed.
// The draw backend is left empty, so the graphics library's work is not in
// the figures: what is measured is the framework around it.
#include <benchmark/benchmark.h>

#include <cstring>

#include "framework/kyDevice.h"
#include "framework/kyDraw.h"
#include "framework/kyMatrixStack.h"
#include "framework/kyRender.h"
#include "framework/kyRenderState.h"
#include "framework/kyRenderTarget.h"
#include "platform/plDeviceRecord.h"
#include "platform/plRegion.h"

namespace {

struct RenderSetUp {
  RenderSetUp() {
    plRegionInit();
    kyRenderTargetRegistryClear();
    kyDisplayInitConfig(KY_DISPLAY_CONFIG{});
    const PlFormat formats[1] = {PL_FMT_A16B16G16R16F};
    kyRenderTargetSetup(&kyMainTarget, 1280, 720, 1, formats, PL_FMT_D24S8, 0x4031);
    plHeadlessSetRecording(kyDevice(), false);
    kyMatrixStacksInit();
    kyDrawMemInit(0x20000, 0x100000, 0x300000);
    kyRenderInit(0);
    kyRenderExecutorsInstall();
  }
  ~RenderSetUp() {
    kyRenderTerm();
    kyDrawMemTerm();
    kyMatrixStacksTerm();
    kyRenderTargetDestroy(&kyMainTarget);
    kyDisplayTerm();
  }
};

int emptyTask(KY_TCB*) {
  return 0;
}
void emptyCall(void*, uint32_t, uint32_t) {}
void flushSorted(void*, uint32_t, uint32_t) {
  kyDrawSortedFlush();
}

// A frame's list: state changes, calls, DRAW tasks, blended 3D batches that
// go through the sorted list, spread over the render thread's three keys.
uint32_t recordFullList() {
  static const float vertices[12] = {};
  KY_PRIM_BATCH batch{};
  batch.vertices = vertices;
  batch.kind = 2;
  batch.count = 3;
  batch.texIndex = -1;
  batch.blend = 1;
  const uint32_t keys[3] = {kKyDrawKeyFirst, kKyDrawKeyLate, kKyDrawKeyLast};
  const uint32_t capacity = kyDrawCommandCapacity();
  uint32_t n = 0;
  kyDrawPushCall(kKyDrawKeyLast, flushSorted, nullptr, 0);
  ++n;
  for (uint32_t i = 0; n < capacity; ++i, ++n) {
    uint32_t key = keys[i % 3];
    switch (i % 8) {
      case 0: {
        auto* c = static_cast<KY_COLOR_OVR*>(kyDrawAlloc(sizeof(KY_COLOR_OVR)));
        *c = KY_COLOR_OVR{3, 1.0f, 0.5f, 0.25f};
        kyDrawPush(key, -KY_EXEC_DIFFUSE, c);
        break;
      }
      case 1: {
        auto* a = static_cast<KY_ALPHA_BLOCK*>(kyDrawAlloc(sizeof(KY_ALPHA_BLOCK)));
        *a = KY_ALPHA_BLOCK{3, 0.5f};
        kyDrawPush(key, -KY_EXEC_ALPHA, a);
        break;
      }
      case 2: kyDrawPushFogEnable(key, i & 1); break;
      case 3: kyDrawPushFogRange(key, 10.0f, 1000.0f); break;
      case 4: {
        auto* d = static_cast<KY_DEPTH_BLOCK*>(kyDrawAlloc(sizeof(KY_DEPTH_BLOCK)));
        *d = KY_DEPTH_BLOCK{1, 1, 515};
        kyDrawPush(key, -KY_EXEC_DEPTH, d);
        break;
      }
      case 5: kyDrawPushCall(key, emptyCall, nullptr, 0); break;
      case 6:
        if (i % 64 == 6) {
          kyDrawTaskPush(emptyTask, static_cast<uint16_t>(i), i);
        } else {
          kyDrawPushFogColor(key, 0.1f, 0.2f, 0.3f);
        }
        break;
      default:
        // One batch in two is blended and goes through the sorted list (511
        // of them, as many as the list takes).
        batch.blend = (i % 16) == 7;
        batch.depth = static_cast<float>((i * 7919u) % 1000u);
        kyDrawPushMatrixBlock(key, &batch);
        break;
    }
  }
  kyDrawListSwap();
  return n;
}

void BM_RenderPassFullList(benchmark::State& state) {
  RenderSetUp setUp;
  const uint32_t commands = recordFullList();
  kyRenderPassRun();  // the copy shaders are made in the first pass
  for (auto _ : state) {
    benchmark::DoNotOptimize(kyRenderPassRun());
  }
  state.counters["commands"] = commands;
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * commands);
}
BENCHMARK(BM_RenderPassFullList)->Unit(benchmark::kMicrosecond);

void noteSorted(const KY_DRAW_CMD* cmd, uint32_t, uint32_t) {
  benchmark::DoNotOptimize(cmd);
}

void BM_SortedList512(benchmark::State& state) {
  RenderSetUp setUp;
  kyDrawExecutorSet(KY_EXEC_SORTED_PRIM_3D, noteSorted);
  static KY_DRAW_CMD cmds[kKyDrawSortedMax];
  int32_t priority[kKyDrawSortedMax];
  uint32_t seed = 12345;
  for (uint32_t i = 0; i < kKyDrawSortedMax; ++i) {
    cmds[i] = KY_DRAW_CMD{0, kKySortedPrim3D, nullptr};
    seed = seed * 1664525u + 1013904223u;
    priority[i] = static_cast<int32_t>(seed >> 16) % 100000;
  }
  for (auto _ : state) {
    kyRenderFrameReset();
    for (uint32_t i = 0; i < kKyDrawSortedMax; ++i) kyDrawSortedAdd(&cmds[i], priority[i], 0);
    kyDrawSortedFlush();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kKyDrawSortedMax);
}
BENCHMARK(BM_SortedList512)->Unit(benchmark::kMicrosecond);

}  // namespace
