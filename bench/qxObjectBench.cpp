// A 100-node skinned model walked and drawn 1,000 times on the headless
// device with recording off, against the same walk without drawing. The
// model has 25 meshes of 16 bones each over four materials, every mesh two
// strips; the permutations are built, so every mesh goes through the real
// per-mesh set-up, permutation selection, constants and strip draws. Items
// are nodes: items per second / 1e6 is nodes per microsecond.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "graphics/qxCamera.h"
#include "graphics/qxDevice.h"
#include "graphics/qxMeshSetup.h"
#include "graphics/qxModelBuffers.h"
#include "graphics/qxObject.h"
#include "graphics/qxShaderMesh.h"
#include "graphics/qxShaderTable.h"
#include "platform/plDeviceRecord.h"
#include "tests/support/writers/graphics/modelRecordWriter.h"

namespace {

// Sets up one device, shader table and skinned model, then times the node walk with and without
// drawing. ObjectSetUp does the costly preparation once, and both benchmarks share it through
// setUp(). walk fills the palette and the per-node state that qxDrawObject then reads, so the walk
// must come first in each repeat. Subtracting the first benchmark's time from the second's gives
// an estimate of the drawing cost.
constexpr int kNodes = 100;
constexpr int kMeshes = 25;
constexpr int kBones = 16;
constexpr int kRepeats = 1000;
constexpr uint32_t kFormat = 0x7403;  // position, float3 weights, indices, normal
constexpr uint32_t kStride = 40;

RecordObjectDesc skinnedModel() {
  RecordObjectDesc d;
  d.radius = 10;
  for (int i = 0; i < kNodes; ++i) {
    // Nodes 1 to 9 form a chain below node 0, and later nodes hang from i / 10: node 10 has parent
    // 1 and node 95 has parent 9. A parent is always numbered below its child.
    const int16_t parent = i == 0 ? -1 : static_cast<int16_t>(i < 10 ? i - 1 : i / 10);
    d.nodes.push_back({.flags = static_cast<uint32_t>((i % 3) << 8), .matrix = static_cast<int16_t>(i),
                       .parent = parent, .t = {0.5f, 0.25f, 0}, .r = {i * 97, i * 131, i * 211},
                       .radius = 2});
  }
  for (int k = 0; k < 4; ++k) d.materials.push_back({});
  for (int k = 0; k < kMeshes; ++k) {
    RecordVertexListDesc v{.format = kFormat, .stride = kStride, .count = 64};
    // Each mesh starts four nodes after the last, so neighbours share 12 of 16 bones. The modulo
    // wraps the final mesh: k = 24 uses nodes 96 to 99 and then 0 to 11.
    for (int b = 0; b < kBones; ++b) v.bones.push_back((k * 4 + b) % kNodes);
    d.vertexLists.push_back(v);
  }
  RecordPrimListDesc p;
  // The two strip lengths add up to the 64 indices below, which in turn address the 64 vertices of
  // a list; change these together.
  p.strips = {32, 32};
  for (int i = 0; i < 64; ++i) p.indices.push_back(static_cast<uint16_t>(i));
  d.primLists.push_back(p);
  RecordSubobjectDesc s{.passBits = 0x101};
  for (int k = 0; k < kMeshes; ++k) s.meshes.push_back({.node = k * 4, .slot = -1, .material = k % 4, .vertexList = k});
  d.subobjects.push_back(s);
  return d;
}

struct ObjectSetUp {
  ObjectSetUp() : model(skinnedModel()) {
    plHeadlessConfigReset();
    plHeadlessConfig().checkThreads = false;
    PlPresentParams params{};
    params.backBufferWidth = 1280;
    params.backBufferHeight = 720;
    params.windowed = true;
    plDeviceCreate(0, PL_DEVTYPE_HAL, 0, &params, &device);
    qxInit(device, &params, 4, 4);
    QX_SHADER_CONFIG config{};
    config.MAX_PARALLEL_LIGHT = 2;
    // Converts a byte count to 64-bit words and adds one so the division's remainder is covered:
    // 100 bytes would give 13 words, or 104 bytes. The table is a member, so its storage outlasts
    // qxShaderReleaseAll in the destructor.
    table.assign(qxShaderCacheSize(64) / 8 + 1, 0);
    qxShaderInit(&config, table.data(), 64);
    const std::string src =
        "uniform float4x4 u_ModelViewProjectionMatrix; uniform float4x4 u_ModelViewBoneMatrix[16];\n"
        "float4 main() {\n  use(u_ModelViewProjectionMatrix);\n  use(u_ModelViewBoneMatrix);\n  return 0;\n}\n";
    // The object's permutations are requested first, so that they are pending when the compile
    // call runs and ready before the object is prepared and drawn.
    qxShaderRequestObject(model.object(), 0, 0);
    qxShaderCompilePending(src.c_str(), src.size(), src.c_str(), src.size());
    qxObjectPrepare(model.object(), model.object(), 0);
    qxMeshHooksInstall();
    QX_MATRIX proj;
    qxMatrixPerspective(&proj, 0x3000, 16.0f / 9.0f, 1.0f, 10000.0f);
    qxSetProjection(&proj, QX_PROJ_PERSPECTIVE);
    qxMatrixStackInit(&stack, levels, 32);
    qxMatrixTranslation(&base, 0, 0, -60);
    plHeadlessSetRecording(device, false);
  }
  // Buffers and shaders are released while the device still exists, and the device goes last.
  ~ObjectSetUp() {
    qxObjectReleaseBuffers(model.object());
    qxShaderReleaseAll();
    plDeviceRelease(device);
  }
  ModelRecordBlock model;
  PlDevice* device = nullptr;
  std::vector<uint64_t> table;
  QX_MATRIX levels[32];
  QX_MATRIX_STACK stack;
  QX_MATRIX base;
  QX_MATRIX palette[kNodes];
  uint32_t state[kNodes];
};

// The static is built on the first call, outside the timed loops, and destroyed at program exit.
// Later calls return the same object, device and model.
ObjectSetUp& setUp() {
  static ObjectSetUp s;
  return s;
}

void walk(ObjectSetUp& s) {
  // Clears the state so that nothing carries over from the previous walk; this cost is counted in
  // both benchmarks.
  std::memset(s.state, 0, sizeof s.state);
  qxObjectCalcNodeMatrices(s.palette, s.state, s.model.object(), &s.base, &s.stack, 1);
}

void BM_WalkOnly(benchmark::State& st) {
  ObjectSetUp& s = setUp();
  for (auto _ : st) {
    for (int i = 0; i < kRepeats; ++i) walk(s);
    benchmark::DoNotOptimize(s.palette[kNodes - 1]);
  }
  st.SetItemsProcessed(st.iterations() * kRepeats * kNodes);
}
BENCHMARK(BM_WalkOnly)->Unit(benchmark::kMillisecond);

void BM_WalkAndDraw(benchmark::State& st) {
  ObjectSetUp& s = setUp();
  for (auto _ : st) {
    for (int i = 0; i < kRepeats; ++i) {
      walk(s);
      qxDrawObject(s.model.object(), s.palette, s.state, 0x305, 0, 0);
    }
  }
  st.SetItemsProcessed(st.iterations() * kRepeats * kNodes);
  // This is the shared device's running total, not a count per iteration, so it grows with the
  // number of repeats run.
  st.counters["draws"] = static_cast<double>(plDeviceRecord(s.device).unrecordedDraws);
  // Permutations built: the meshes draw with their own shaders, not the fallback.
  st.counters["built"] = static_cast<double>(qxShaderBuiltCount());
}
BENCHMARK(BM_WalkAndDraw)->Unit(benchmark::kMillisecond);

}  // namespace
