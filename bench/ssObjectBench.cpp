// The special stage's course objects over one frame with 256 live objects:
// the placement step, both players' hit tests and the objects' draws, the
// rings and damage objects batched from a model's rest palette.
#include <benchmark/benchmark.h>

#include <vector>

#include "framework/kyDraw.h"
#include "framework/kyMalloc.h"
#include "framework/kyMatrixStack.h"
#include "platform/plRegion.h"
#include "special_stage/course/ssCourseObject.h"
#include "special_stage/course/ssEventMgr.h"
#include "special_stage/course/ssMapCourse.h"
#include "special_stage/course/ssMapState.h"
#include "special_stage/course/ssTypeModels.h"
#include "framework/kyModel.h"
#include "tests/support/writers/graphics/modelWriter.h"
#include "tests/support/writers/common/regionBytes.h"
#include "tests/support/writers/special_stage/ssCourseWriter.h"

namespace {

constexpr int kEntries = 60;
constexpr int kPerEntry = 32;  // eight sections ahead: 256 objects

std::vector<uint8_t>& objectWorld() {
  static std::vector<uint8_t>* block = nullptr;
  if (block) return *block;
  plRegionInit();
  kyHeapInit(16u << 20);
  kyMatrixStacksInit();
  kyDrawMemInit(0x20000, 0x100000, 0x300000);
  kyDrawRingReset();
  SsCourseDesc d;
  d.sections = {{.kind = 0}, {.kind = 1, .bendDir = 0x1000, .bend = 0x2000, .twist = 0x400, .rollStep = 300}};
  SsCoursePath path;
  for (int i = 0; i < kEntries; ++i) {
    SsCourseEntry e{.section = uint16_t(i % 2)};
    for (int k = 0; k < kPerEntry; ++k)
      e.objects.push_back({.type = uint16_t(k % 8 == 7 ? 5 : 0), .angle = int16_t(k * 600 - 9000),
                           .distance = uint16_t(k * 15), .height = 0});
    path.entries.push_back(e);
  }
  d.paths = {path};
  block = new std::vector<uint8_t>(ssCourseWrite(d));
  ssMapStateCreate();
  ssMapCourseBuild(ssMapStateInst, block->data(), uint32_t(block->size()));
  ssMapStateSwitchPath(0);
  ssEventMgrCreate();
  for (int32_t t = 0; t < kSsObjectTypes; ++t)
    if (ssTypeCreators[t]) {
      ssEventMgrInst->contexts[t] = ssTypeCreators[t]();
      ssEventMgrInst->contexts[t]->state = kSsTypeReady;
    }
  // No device here: the parsed model object stands in for the rings' and
  // damage objects' device records, which is all the game thread's batching
  // reads.
  static RegionBytes* file = new RegionBytes(modelWrite(modelSampleDesc()));
  QX_OBJECT* object = nullptr;
  kyModelParse(file->data(), uint32_t(file->size()), &object, nullptr);
  for (int32_t t : {0, 5}) {
    auto* ctx = static_cast<ssModelContext*>(ssEventMgrInst->contexts[t]);
    ctx->ctrl[0].record = object;
    if (t == 5) ctx->ctrl[1].record = object;
  }
  return *block;
}

void BM_SsObjectFrame(benchmark::State& state) {
  objectWorld();
  int frame = 0;
  const QX_VECTOR eye{0.0f, 0.0f, 0.0f};
  ss::CLightEnv env;
  uint32_t live = 0;
  for (auto _ : state) {
    const int32_t s = (frame / 25) % (kEntries - 10);
    ssEventMgrPlace(s, 0);
    live = ssEventMgrInst->live;
    const float d = float(s * 500 + (frame % 25) * 20);
    for (int32_t player = 0; player < 2; ++player) {
      const QX_VECTOR p{float(player * 10 - 5), -35.0f, 0.0f};
      ssEventMgrHitTest(player, d, d + 20.0f, d, &p, &p, 0, 0, 0);
      ssEventMgrHitTest2(player, d, d + 20.0f, d, &p, &p);
    }
    kyDrawRingReset();
    ssEventMgrDraw(&eye, &env, &env);
    ++frame;
  }
  state.counters["live objects"] = double(live);
}
BENCHMARK(BM_SsObjectFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
