// One frame of a busy effect scene on the game thread: 128 instances, each
// one emitter feeding one group, stepped and recorded with the particle pool
// full (128 emitter states and 2432 live particles). The particle kind here
// is a stand-in billboard (ages, moves, writes one quad per particle and one
// primitive batch per group), so the figure is the system's own cost plus a
// plain quad writer.
#include <benchmark/benchmark.h>

#include <cstring>

#include "framework/kyDraw.h"
#include "framework/kyEffect.h"
#include "framework/kyRand.h"
#include "framework/kyRender.h"
#include "framework/kyRenderState.h"
#include "platform/plRegion.h"
#include "tests/support/writers/graphics/kyeWriter.h"
#include "tests/support/writers/common/regionBytes.h"
#include "framework/kyArchive.h"

namespace {

struct Vertex {
  float x, y, z;
  uint32_t color;
  float u, v;
};

void benchInit(KY_EFFECT_SPAWN* sp) {
  auto* p = static_cast<KY_EFFECT_PARTICLE*>(sp->record);
  for (int i = 0; i < 3; ++i) {
    p->pos[i] = sp->position[i] + sp->origin[i];
    p->vel[i] = sp->baseVel[i];
  }
}
void benchUpdate(KY_EFFECT_EMITTER* g) {
  const float h = kyEffectFrameStep(), ts = kyEffectTimeScale(), life = g->node->f(72);
  KY_EFFECT_PARTICLE* tail = g->live.tail();
  for (KY_EFFECT_PARTICLE* p = g->live.headNext; p != tail;) {
    KY_EFFECT_PARTICLE* next = p->next;
    p->time += ts;
    if (p->time >= life) {
      kyEffectParticleKill(g, p);
    } else {
      for (int i = 0; i < 3; ++i) p->pos[i] += p->vel[i] * h;
    }
    p = next;
  }
}
void benchDraw(KY_EFFECT_EMITTER* g) {
  const uint32_t n = static_cast<uint32_t>(g->liveCount) * 6;
  auto* v = static_cast<Vertex*>(kyDrawAlloc(n * sizeof(Vertex)));
  if (!v) return;
  const KY_EFFECT_VIEW* view = kyEffectView();
  const float* m = view->view.m;
  for (KY_EFFECT_PARTICLE* p = g->live.headNext; p != g->live.tail(); p = p->next) {
    const float rx = m[0], ry = m[4], rz = m[8], ux = m[1], uy = m[5], uz = m[9];
    const float s = 0.5f;
    const float cx[6] = {-1, 1, 1, -1, 1, -1}, cy[6] = {-1, -1, 1, -1, 1, 1};
    uint32_t alpha = static_cast<uint32_t>(255 * g->instance->fade) >> 8;
    for (int k = 0; k < 6; ++k) {
      v->x = p->pos[0] + (rx * cx[k] + ux * cy[k]) * s;
      v->y = p->pos[1] + (ry * cx[k] + uy * cy[k]) * s;
      v->z = p->pos[2] + (rz * cx[k] + uz * cy[k]) * s;
      v->color = 0xFFFFFF00u | alpha;
      v->u = cx[k] > 0 ? 1.0f : 0.0f;
      v->v = cy[k] > 0 ? 1.0f : 0.0f;
      ++v;
    }
  }
  KY_PRIM_BATCH batch{};
  batch.vertices = v - n;
  batch.kind = 2;
  batch.count = static_cast<int32_t>(n);
  batch.texIndex = -1;
  batch.blend = 1;
  kyBlendPreset(1, &batch);
  kyDrawPushMatrixBlock(g->instance->quadKey, &batch);
}
const KY_EFFECT_PARTICLE_KIND kBenchKinds[] = {{benchInit, benchUpdate, benchDraw, 80}};

void BM_Step128InstancesFullPool(benchmark::State& state) {
  plRegionInit();
  kyDrawMemInit(0x20000, 0x100000, 0x300000);
  kyDrawRingReset();
  kyEffectParticleKindsSet(kBenchKinds, 1);
  kyEffectInit();
  kySrand(7);
  KY_MATRIX identity{};
  identity.m[0] = identity.m[5] = identity.m[10] = identity.m[15] = 1.0f;
  kyEffectSetView(&identity);
  // One particle per frame, each aged out on its 20th step (the group steps
  // after the emitter, so a newborn ages in its first step): 19 live per
  // group between frames, 20 while the emitter runs.
  KyeEmitterParams ep{.distMin = 1, .distRange = 1, .speedMin = 1, .speedRange = 1, .limit = 20, .rate = 1};
  KyeNode g = kyeGroup(0, 48);
  g.f(72, 20.0f);
  RegionBytes data(kyeWrite({kyeEmitter(0, ep).child(g)}));
  kyDataRelocate(data.data(), data.size());
  KY_EFFECT* fx[kKyEffectInstances];
  for (int i = 0; i < kKyEffectInstances; ++i) fx[i] = kyEffectCreate(data.as<KY_EFFECT_DATA>(), 0, i);
  for (int warm = 0; warm < 40; ++warm)
    for (KY_EFFECT* e : fx) kyEffectUpdate(e);
  for (auto _ : state) {
    for (KY_EFFECT* e : fx) {
      kyEffectUpdate(e);
      kyEffectDraw(e, nullptr, 0x1000000);
    }
    kyDrawListSwap();
    benchmark::DoNotOptimize(kyDrawListAcquire());
  }
  KY_EFFECT_POOL_STATS s = kyEffectPoolStats();
  state.counters["particleBlocks"] = s.particles;
  state.counters["liveParticles"] = s.particles - kKyEffectInstances;
  kyDrawMemTerm();
}
BENCHMARK(BM_Step128InstancesFullPool)->Iterations(1000)->Repetitions(5)->Unit(benchmark::kMicrosecond);

}  // namespace
