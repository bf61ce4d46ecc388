// The special stage's course: the cursor query and the players' motion over
// a 60-entry course of bends, twists and closed tubes, and the recording of
// a window of sections.
#include <benchmark/benchmark.h>

#include <vector>

#include "framework/kyDraw.h"
#include "framework/kyMalloc.h"
#include "framework/kyMatrixStack.h"
#include "graphics/qxModelFormat.h"
#include "platform/plRegion.h"
#include "special_stage/course/ssMapCourse.h"
#include "special_stage/course/ssMapMotion.h"
#include "special_stage/course/ssMapState.h"
#include "tests/support/writers/special_stage/ssCourseWriter.h"

namespace {

// Times three parts of the course code over one generated course. courseWorld builds the heap,
// draw memory and course on its first call, and the benchmarks then work on the shared
// ssMapStateInst, so each must call it before touching that state. One benchmark sweeps the
// distance cursor, one steps two motions with opposed steering, and one records sections for
// drawing.
constexpr int kCalls = 10000;

struct CourseWorld {
  std::vector<uint8_t> block;
  QX_OBJECT parts[kSsMapPartSlots]{};
};

CourseWorld& courseWorld() {
  // The world is never deleted, so the course block and part records stay in place until the
  // process ends, and the early return keeps the framework from being initialised twice.
  static CourseWorld* world = nullptr;
  if (world) return *world;
  world = new CourseWorld;
  plRegionInit();
  kyHeapInit(16u << 20);
  kyMatrixStacksInit();
  kyDrawMemInit(0x20000, 0x100000, 0x300000);
  kyDrawRingReset();
  SsCourseDesc d;
  d.sections = {{.kind = 0},
                {.kind = 1, .bendDir = 0x1000, .bend = 0x2000, .twist = 0x400, .rollStep = 300},
                {.kind = 2, .bendDir = -0x3000, .bend = -0x1800, .twist = -0x200, .rollStep = -100},
                {.kind = 4, .bendDir = 0x2000, .bend = 0x1000}};
  SsCoursePath path;
  // The entries cycle through the four sections, so each section is used 15 times.
  for (int i = 0; i < 60; ++i) path.entries.push_back({.section = uint16_t(i % 4)});
  d.paths = {path};
  world->block = ssCourseWrite(d);
  ssMapStateCreate();
  ssMapCourseBuild(ssMapStateInst, world->block.data(), uint32_t(world->block.size()));
  ssMapStateSwitchPath(0);
  for (int i = 0; i < kSsMapPartSlots; ++i) {
    // Stand-alone records with only a node count are attached to the part slots, so no model file
    // has to be loaded.
    world->parts[i].nodeCount = 11;
    ssMapStateInst->parts[i].record = &world->parts[i];
  }
  return *world;
}

void BM_SsCourseSetDistance(benchmark::State& state) {
  courseWorld();
  const float window = float(ssMapStateInst->windowLength);
  for (auto _ : state) {
    // The step spreads the calls evenly over the window: distances start at 0 and the last is
    // window * 9999 / 10000, just short of the end.
    for (int i = 0; i < kCalls; ++i) ssMapStateSetDistance(float(i) * (window / kCalls));
    benchmark::DoNotOptimize(ssMapStateInst->driftAngle);
  }
  state.SetItemsProcessed(state.iterations() * kCalls);  // per call
}
BENCHMARK(BM_SsCourseSetDistance)->Unit(benchmark::kMillisecond);

void BM_SsCourseTwoPlayers(benchmark::State& state) {
  courseWorld();
  for (auto _ : state) {
    // Fresh motions in every iteration keep the starting position and steering from depending on
    // the iteration before.
    SS_MAP_MOTION a, b;
    ssMapMotionInit(&a);
    ssMapMotionInit(&b);
    for (int f = 0; f < kCalls; ++f) {
      // The sign flips every 40 frames: frames 0 to 39 steer a by -1, frames 40 to 79 by 1, and b
      // always gets the opposite.
      a.steering = (f / 40) % 2 ? 1.0f : -1.0f;
      b.steering = -a.steering;
      a.speedMode = 1;
      // Tested before the steps, so both motions return to the start together once a comes within
      // one unit of the window's end.
      if (a.distance >= float(ssMapStateInst->windowLength - 1)) a.distance = b.distance = 0;
      ssMapMotionStep(&a);
      ssMapMotionStep(&b);
    }
    benchmark::DoNotOptimize(a.angle + b.angle);
  }
  state.SetItemsProcessed(state.iterations() * kCalls);  // per frame
}
BENCHMARK(BM_SsCourseTwoPlayers)->Unit(benchmark::kMillisecond);

void BM_SsCourseDrawWindow(benchmark::State& state) {
  courseWorld();
  for (auto _ : state) {
    ssMapDrawSections(0, 10, 8, nullptr, nullptr, 6, 0.5f);
    // The swap is inside the timed loop, so the figure covers recording one window plus ending its
    // list.
    kyDrawListSwap();
  }
  state.SetItemsProcessed(state.iterations());  // per window
}
BENCHMARK(BM_SsCourseDrawWindow)->Unit(benchmark::kMicrosecond);

}  // namespace
