// The stage environment's three passes (tint, light colours, directional
// light) for 400 objects with a full pool of 32 areas of every kind.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "game/gimmicks/scenery/gmGmkEnv.h"

namespace {

std::unique_ptr<GM_GMK_ENV> envBenchPool() {
  auto env = std::make_unique<GM_GMK_ENV>();
  for (int32_t i = 0; i < kGmGmkEnvAreas; ++i) {
    GM_GMK_ENV_AREA& a = env->area[i];
    a.used = 1;
    // The kinds cycle through 0 to 6. Over 32 areas, kinds 0 to 3 come up five times and kinds 4
    // to 6 four times.
    a.kind = uint32_t(i % 7);
    // Origins are 96 apart in x while the boxes are 320 wide, so neighbours overlap and one point
    // can fall in several areas.
    a.origin[0] = float(i * 96);
    a.origin[1] = float((i % 5) * 64);
    a.left = -160.0f, a.top = -120.0f, a.right = 160.0f, a.bottom = 120.0f;
    a.slot = uint32_t(i % kGmGmkEnvSlots);
    a.light = uint32_t(i & 1);
    a.edges = a.kind == kGmGmkEnvDirection ? 0x20u : uint32_t(i % 3);
    a.fade = 32.0f;
    a.refZ = -64.0f;
  }
  // One bit for each of the 32 areas, in step with the used marks set above.
  env->inUse = 0xffffffffu;
  for (GM_GMK_ENV_SLOT& s : env->slot) s = GM_GMK_ENV_SLOT{{0.5f, 0.6f, 0.7f, 1.0f, 0.0f, 0.0f}};
  return env;
}

void BM_GmkEnvPasses400(benchmark::State& state) {
  const auto env = envBenchPool();
  std::vector<GM_VEC3> at;
  // The x positions run from 0 to 3192. The last area ends at 2976 + 160 = 3136, so the last seven
  // objects lie beyond every box.
  for (int i = 0; i < 400; ++i) at.push_back(GM_VEC3{float(i * 8), float((i % 40) * 8), float(i % 64) - 32.0f});
  for (auto _ : state) {
    float sink = 0.0f;
    float l1 = 0.0f, l2 = 0.0f;
    float tint[4];
    gmGmkEnvPlayerTint(env.get(), at[0], 0.5f, 0.5f, tint, &l1, &l2);
    for (const GM_VEC3& p : at) {
      gmGmkEnvTint(env.get(), p, tint);
      sink += tint[0];
    }
    for (const GM_VEC3& p : at) {
      float mul[2][4], add[2][4];
      gmGmkEnvLightColors(env.get(), p, mul, add);
      sink += mul[1][2] + add[0][1];
    }
    for (const GM_VEC3& p : at) {
      float colour[4], dir[3];
      gmGmkEnvAreaDirection(env.get(), p, colour, dir);
      sink += dir[2];
    }
    // The sums use results from every pass, so the compiler cannot drop the calls.
    benchmark::DoNotOptimize(sink + l1 + l2);
  }
}
BENCHMARK(BM_GmkEnvPasses400)->Unit(benchmark::kMicrosecond);

}  // namespace
