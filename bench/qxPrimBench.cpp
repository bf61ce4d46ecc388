// 10,000 2D quads through the primitive drawer on the headless device with
// recording off: one 4-vertex strip per quad (how sprites and layouts draw),
// and all quads as one 60,000-vertex triangle list. Every vertex is converted
// and copied into the 1 MB vertex ring, so the figures include the ring's
// locks (the headless device fills a discarded buffer with a pattern, about
// once per 1 MB written) but not the recorder.
#include <benchmark/benchmark.h>

#include <vector>

#include "graphics/qxDevice.h"
#include "graphics/qxPrim.h"
#include "platform/plDeviceRecord.h"

namespace {

constexpr int kQuads = 10000;

struct PrimSetUp {
  PrimSetUp() {
    plHeadlessConfigReset();
    plHeadlessConfig().checkThreads = false;
    PlPresentParams params{};
    params.backBufferWidth = 1280;
    params.backBufferHeight = 720;
    params.windowed = true;
    plDeviceCreate(0, PL_DEVTYPE_HAL, 0, &params, &device);
    qxInit(device, &params, 4, 4);
    qxPrimResourcesCreate();
    plDeviceCreateVertexBuffer(device, 0x100000, PL_USAGE_DYNAMIC | PL_USAGE_WRITEONLY, 0, PL_POOL_DEFAULT, &ring);
    qxVertexRingSet(ring, 0x100000);
    plHeadlessSetRecording(device, false);
  }
  ~PrimSetUp() {
    qxVertexRingSet(nullptr, 0);
    plRelease(ring);
    qxPrimResourcesRelease();
    plDeviceRelease(device);
  }
  PlDevice* device = nullptr;
  PlVertexBuffer* ring = nullptr;
};

PrimSetUp& setUp() {
  static PrimSetUp s;
  return s;
}

// Quads on a 100 x 100 grid of 12-pixel cells, as 4-vertex strips.
std::vector<QX_PRIM2D_VERTEX> stripQuads() {
  std::vector<QX_PRIM2D_VERTEX> v;
  v.reserve(kQuads * 4);
  for (int i = 0; i < kQuads; ++i) {
    const float x = static_cast<float>(i % 100) * 12.0f, y = static_cast<float>(i / 100) * 7.0f;
    const uint32_t c = 0xFF8040FFu - static_cast<uint32_t>(i);
    v.push_back({x, y, c});
    v.push_back({x + 10, y, c});
    v.push_back({x, y + 6, c});
    v.push_back({x + 10, y + 6, c});
  }
  return v;
}

// The same quads as one triangle list (corners 0, 1, 2, 2, 1, 3).
std::vector<QX_PRIM2D_VERTEX> listQuads() {
  const std::vector<QX_PRIM2D_VERTEX> s = stripQuads();
  std::vector<QX_PRIM2D_VERTEX> v;
  v.reserve(kQuads * 6);
  for (int i = 0; i < kQuads; ++i) {
    const QX_PRIM2D_VERTEX* q = &s[static_cast<size_t>(i) * 4];
    v.insert(v.end(), {q[0], q[1], q[2], q[2], q[1], q[3]});
  }
  return v;
}

void clearLog(benchmark::State& state) {
  // The device logs every lock even with recording off; keep it out of the figures.
  state.PauseTiming();
  plDeviceRecordClear(setUp().device);
  state.ResumeTiming();
}

void BM_Prim2DQuadsOneDrawEach(benchmark::State& state) {
  setUp();
  const std::vector<QX_PRIM2D_VERTEX> v = stripQuads();
  for (auto _ : state) {
    qxPrim2DBegin(QX_PRIM2D_COLOR, 1);
    for (int i = 0; i < kQuads; ++i) qxPrim2DDraw(QX_PRIM_MODE_STRIP, &v[static_cast<size_t>(i) * 4], 4, 1.0f);
    qxPrimEnd();
    clearLog(state);
  }
  state.SetItemsProcessed(state.iterations() * kQuads);
}
BENCHMARK(BM_Prim2DQuadsOneDrawEach)->Unit(benchmark::kMicrosecond);

void BM_Prim2DQuadsOneList(benchmark::State& state) {
  setUp();
  const std::vector<QX_PRIM2D_VERTEX> v = listQuads();
  for (auto _ : state) {
    qxPrim2DBegin(QX_PRIM2D_COLOR, 1);
    qxPrim2DDraw(QX_PRIM_MODE_LIST, v.data(), static_cast<int>(v.size()), 1.0f);
    qxPrimEnd();
    clearLog(state);
  }
  state.SetItemsProcessed(state.iterations() * kQuads);
}
BENCHMARK(BM_Prim2DQuadsOneList)->Unit(benchmark::kMicrosecond);

}  // namespace
