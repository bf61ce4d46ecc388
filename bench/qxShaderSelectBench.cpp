// Selecting permutations: 10,000 draws over a table of 200 built
// permutations. BM_ShaderFind is the lookup alone (binary search over the
// sorted keys); BM_ShaderSelectKey is a mesh selection with a key change on
// every draw, so each draw binds its shaders and sends lights, fog and
// matrices through the constant tables (headless device, recording off).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "graphics/qxDevice.h"
#include "graphics/qxLight.h"
#include "graphics/qxShaderSelect.h"
#include "graphics/qxShaderTable.h"
#include "platform/plDeviceRecord.h"

namespace {

constexpr int kPermutations = 200;
constexpr int kDraws = 10000;

struct SelectSetUp {
  SelectSetUp() {
    plHeadlessConfigReset();
    PlPresentParams params{};
    params.backBufferWidth = 1280;
    params.backBufferHeight = 720;
    params.windowed = true;
    plDeviceCreate(0, PL_DEVTYPE_HAL, 0, &params, &device);
    qxInit(device, &params, 4, 4);
    plHeadlessSetRecording(device, false);
    qxLightsReset();
    qxLightsUpdate();

    QX_SHADER_CONFIG config{};
    config.NORMALIZE_VTX_NORMAL = 1;
    config.MAX_PARALLEL_LIGHT = 2;
    config.FOG_MODEL = 1;
    config.MAX_USER_UNIFORM = 7;
    buffer.resize(qxShaderCacheSize(2048) / 8 + 1);
    qxShaderInit(&config, buffer.data(), 2048);
    // 170 more permutations beside the 30 standard ones, spread over the
    // fields a model's materials vary.
    for (int n = 0; qxShaderTotalCount() < uint32_t(kPermutations); ++n) {
      QX_SHADER_STATE s;
      qxShaderStateInit(&s);
      s.TEX_BASE = 1;
      s.LIGHTING = n & 1;
      s.DECAL_COUNT = (n >> 1) & 3;
      s.VTX_TFM_MODE = (n >> 3) % 3;
      s.USER_PROFILE_DRAWOBJ = n;
      ShaderKey k;
      qxShaderRequest(qxShaderKeyPack(&k, &s));
    }
    const char* decl =
        "struct Light { float4 ambient; float4 diffuse; float4 specular; float4 position; float4 halfVector;"
        " float4 spotDirection; float spotExponent; float spotCutoff; float spotCosCutoff;"
        " float constantAttenuation; float linearAttenuation; float quadraticAttenuation; };"
        "struct Fog { float4 color; float density; float start; float end; float scale; };"
        "uniform float4x4 u_ModelViewMatrix; uniform float4x4 u_NormalMatrix;"
        " uniform float4x4 u_ModelViewProjectionMatrix; uniform Light u_LightSource[2]; uniform Fog u_Fog;"
        " uniform int u_NumParallelLight;\n"
        "float4 main() { use(u_ModelViewMatrix, u_NormalMatrix, u_ModelViewProjectionMatrix, u_LightSource,"
        " u_Fog, u_NumParallelLight); return 0; }\n";
    std::string src = decl;
    qxShaderCompilePending(src.c_str(), src.size(), src.c_str(), src.size());
    // The draws: keys of the built permutations in a scattered order.
    uint32_t x = 12345;
    for (int i = 0; i < kDraws; ++i) {
      x = x * 1103515245u + 12345u;
      draws.push_back(qxShaderEntry((x >> 8) % qxShaderBuiltCount())->key);
    }
  }
  ~SelectSetUp() {
    qxShaderReleaseAll();
    plDeviceRelease(device);
  }
  PlDevice* device = nullptr;
  std::vector<uint64_t> buffer;
  std::vector<ShaderKey> draws;
};

SelectSetUp& setUp() {
  static SelectSetUp s;
  return s;
}

void BM_ShaderFind(benchmark::State& state) {
  SelectSetUp& s = setUp();
  for (auto _ : state) {
    for (const ShaderKey& k : s.draws) benchmark::DoNotOptimize(qxShaderFind(k));
  }
  state.SetItemsProcessed(state.iterations() * kDraws);
  state.counters["built"] = double(qxShaderBuiltCount());
}
BENCHMARK(BM_ShaderFind);

void BM_ShaderSelectKey(benchmark::State& state) {
  SelectSetUp& s = setUp();
  for (auto _ : state) {
    for (const ShaderKey& k : s.draws) benchmark::DoNotOptimize(qxShaderSelectKey(k, 0, nullptr));
  }
  state.SetItemsProcessed(state.iterations() * kDraws);
}
BENCHMARK(BM_ShaderSelectKey)->Unit(benchmark::kMillisecond);

}  // namespace
