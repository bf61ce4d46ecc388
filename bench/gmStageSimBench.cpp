// A whole stage's logic at a busy act's load: the synthetic stage of the
// test suite started through the real stage start (lead and offline
// partner, the lead on one scripted input pattern), filled with enemies of
// mixed kinds, gimmicks with collision, moving solids, rings, effects and
// movers taking map collision steps (the argument: the objects in all; 400
// is a busy act, and a busier stage scales every kind with it, on the same
// stretch of ground). Sizes run from 128 to 4 096: above 1 024 the build
// needs more object slots than the game has (make bench builds 4 096).
// BM_StageSimFrame packs every size onto one stretch, so a busier stage is
// also a denser one; BM_StageSimSpread keeps the 128-object stretch's
// density and lays n / 128 such stretches side by side on a map as long,
// so its cost per object shows how the frame grows with the count alone.
// The game's caps hold in both: 64 placed objects (the enemies and
// gimmicks) and 144 solids taking part in a frame, so past them a bigger
// stage has more movers than its mix asks for and solids that no probe
// finds.
// Drawing is recorded but not carried out; the render side only runs its
// requests. One frame's logic is the task pass and the list swap; the
// figures are the fastest, median and 90th-percentile frame of 3 000, the
// median's multiple of real time (16.667 ms a frame); the same median and
// 90th percentile in the thread's CPU time (frame_cpu_*), which a loaded
// machine's waits for a core leave out, and the CPU median's cost per live
// object, which stays flat while the frame grows in step with the objects.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "framework/kyEffectParticle.h"
#include "game/enemies/gmEne.h"
#include "game/enemies/gmEneHopper.h"
#include "game/enemies/gmEneKama.h"
#include "game/enemies/gmEneKani.h"
#include "game/enemies/gmEneMogu.h"
#include "game/enemies/gmEneMotora.h"
#include "game/enemies/gmEneShune.h"
#include "game/enemies/gmEneShy.h"
#include "game/enemies/gmEneSting.h"
#include "game/enemies/gmEneUnides.h"
#include "game/enemies/gmEneUri.h"
#include "game/gimmicks/casino/gmGmkBumper.h"
#include "game/gimmicks/wiring/gmGmkTypes.h"
#include "game/manager/play/gmRing.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmObjMove.h"
#include "game/objects/gmObjTypeTable.h"
#include "game/objects/gmSolid.h"
#include "tests/game/player/gmPlyStageFixture.h"

namespace {

constexpr int kFrames = 3000;
// KY_BENCH_FRAMES=N runs fewer frames (a profiler's run: the set-up and the
// first frames are the same, and the counts stay repeatable).
int framesToRun() {
  const char* v = std::getenv("KY_BENCH_FRAMES");
  const int n = v ? std::atoi(v) : 0;
  return n > 0 ? std::min(n, kFrames) : kFrames;
}
// The counts of each kind at 400 objects.
constexpr int kEnemies = 60;
constexpr int kGimmicks = 30;
constexpr int kSolids = 100;
constexpr int kRings = 80;
constexpr int kMovers = 210;  // the rest of a 400-object mix (rings are no objects)
constexpr int kBaseObjects = 400;
constexpr int kFloorY = 704;
// A spread stage's stretches: one per 128 objects, 24 blocks apart, on a map
// with 8 blocks clear at either end (one stretch: the fixture's 40 blocks).
constexpr int kStretchObjects = 128;
constexpr int kStretchBlocks = 24;
constexpr float kStretchUnits = kStretchBlocks * 64.0f;

// An object carrying a solid it registers every frame, moving back and forth.
struct SimSolidObj {
  GM_OBJ_WORK obj;
  GM_SOLID solid;
  float home;
};

void simSolidMain(GM_OBJ_WORK* o) {
  auto* s = reinterpret_cast<SimSolidObj*>(o);
  o->speed.x = (o->pos.x > s->home + 48.0f) ? -1.0f : (o->pos.x < s->home - 48.0f ? 1.0f : o->speed.x);
  gmSolidRegister(&s->solid);
}

// A mover that bounces along the floor between two marks of its stretch.
struct SimMoverObj {
  GM_OBJ_WORK obj;
  float stretchX;
};

void simMoverMain(GM_OBJ_WORK* o) {
  const float x = o->pos.x - reinterpret_cast<SimMoverObj*>(o)->stretchX;
  if (x < 600.0f || x > 2000.0f) o->speed.x = -o->speed.x;
}

double threadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

// The median and the 90th percentile of a set of frame times.
struct FrameStats {
  double min, median, p90;
};
FrameStats frameStats(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return {v.front(), v[v.size() / 2], v[v.size() * 9 / 10]};
}

class StageSim : public gmtest::PlyStageTest {
 public:
  StageSim(int objects, bool spread)
      : objects_(objects), spread_(spread), stretches_(spread ? std::max(1, objects / kStretchObjects) : 1) {}
  void TestBody() override {}
  bool start() {
    const int size = std::max(objects_, kBaseObjects);
    uitest::gHarnessHeapBytes = uint32_t((uint64_t{64} << 20) * uint64_t(size) / kBaseObjects);
    uitest::gHarnessPoolTasks = 1024 * size / kBaseObjects;
    SetUp();
    if (::testing::Test::HasFatalFailure()) return false;
    kyEffectParticleKindsInstall();
    stageStart(1200.0f, float(kFloorY - 14));
    floorLoad();
    gmEneTypesRegister();
    gmGmkTypesRegister();
    populate();
    return gmPlyOfSlot(0) && gmPlyOfSlot(1);
  }
  void stop() {
    stageEnd();
    gmObjTypeReset();
    TearDown();
  }

  // One frame: pad 0 from the pattern, then the logic, timed in wall and
  // in the thread's CPU time (ms).
  double frame(int f, double* cpuMs) {
    PlPadState pad{};
    if ((f / 40) % 3 == 1) pad.buttons = 0x8;  // right
    if ((f / 40) % 3 == 2) pad.leftX = -30000;
    if (f % 90 == 10) pad.buttons |= 0x1000;  // jump
    // Hits cost rings, never a life, and a player pushed out of the level
    // comes back: the run stays in the stage.
    gmRingCount = std::max<int32_t>(gmRingCount, 20);
    for (int k = 0; k < 2; ++k) {
      GM_PLY_WORK* p = gmPlyOfSlot(k);
      if (p && (p->obj.pos.y > float(kFloorY) || (p->obj.flags & kGmObjDefeated))) revive(p, 1200.0f, float(kFloorY - 100));
    }
    plInputHeadlessSetPad(0, &pad);
    kyPadUpdate(kyPads, kKyPadCount);
    if (f % 4 == 0) {
      // Effects at the players' feet, as dust and sparks come.
      if (GM_PLY_WORK* p = gmPlyOfSlot(f % 8 == 0 ? 0 : 1)) gmEffSpawn53At(p->obj.pos.x, p->obj.pos.y);
    }
    kyFileUpdate();
    const double c0 = threadCpuMs();
    const auto t0 = std::chrono::steady_clock::now();
    kyTaskManagerRun(kyDefaultTaskManager);
    kyDrawListSwap();
    const auto t1 = std::chrono::steady_clock::now();
    *cpuMs = threadCpuMs() - c0;
    // The render side: requests only, the draws stay recorded.
    kyDrawListAcquire();
    uitest::renderPassReset();
    kyRenderRequestsRun();
    return std::chrono::duration<double, std::milli>(t1 - t0).count();
  }

  // Every live object's place, motion and state folded into a digest, after
  // each frame and outside its timing: a change that keeps the game the
  // same, frame for frame, keeps the digest.
  static uint64_t digest(uint64_t h) {
    const auto fold = [&h](const void* p, size_t n) {
      for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<const uint8_t*>(p)[i]) * 0x100000001b3ull;
    };
    for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next) {
      fold(&o->pos, sizeof o->pos);
      fold(&o->speed, sizeof o->speed);
      fold(&o->groundSpeed, sizeof o->groundSpeed);
      fold(&o->angle, sizeof o->angle);
      fold(&o->moveFlags, sizeof o->moveFlags);
      fold(&o->mapHits, sizeof o->mapHits);
      // What an object rides or pushes, by that object's place: a handle's
      // number depends on the slots earlier runs in the process used.
      for (GM_OBJ_HANDLE h : {o->rideOn, o->rideX}) {
        const GM_OBJ_WORK* linked = gmObjGet(h);
        const GM_VEC3 at = linked ? linked->pos : GM_VEC3{-1.0f, -1.0f, -1.0f};
        fold(&at, sizeof at);
      }
    }
    return h;
  }

  static int liveObjects() {
    int n = 0;
    for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next) ++n;
    return n;
  }

 private:
  // n of a kind at 400 objects, scaled to the stage's size.
  int scaled(int n) const { return n * objects_ / kBaseObjects; }
  // The i-th object of a kind goes into stretch i % stretches_ as the
  // (i / stretches_)-th of that stretch: its place in the stretch, and the
  // stretch's offset along x.
  int inStretch(int i) const { return i / stretches_; }
  float stretchX(int i) const { return float(i % stretches_) * kStretchUnits; }

  // The fixture's floor, on a map long enough for every stretch.
  void floorLoad() {
    if (stretches_ == 1) {
      floorAt(kFloorY);
      return;
    }
    collfix::Map m(uint16_t(16 + kStretchBlocks * stretches_), 20);
    const uint16_t solid = collfix::blockRef(m.add(collfix::blockFull()));
    for (int layer = 0; layer < 2; ++layer) m.fill(layer, 0, kFloorY / 64, m.w - 1, 19, solid);
    mapLoad(m);
  }

  void populate() {
    static const uint16_t kEnemyTypes[] = {kGmEneKaniType,  kGmEneMoguType,  kGmEneMotoraType, kGmEneHopperType,
                                           kGmEneKamaType,  kGmEneStingType, kGmEneShuneType,  kGmEneShyType,
                                           kGmEneUniuniType, kGmEneUriType};
    const uint8_t param[4] = {0, 0, 0, 0};
    for (int i = 0; i < scaled(kEnemies); ++i) {
      const int j = inStretch(i);
      const uint16_t type = kEnemyTypes[j % (sizeof kEnemyTypes / sizeof kEnemyTypes[0])];
      if (GM_OBJ_WORK* o = gmEvtSpawnObj(type, float(640 + (j * 23) % 1360) + stretchX(i), float(kFloorY - 24), 0, param, 0)) {
        o->flags |= kGmObjNoCull;
      }
    }
    // Springs, bumpers, spikes and item boxes: gimmicks whose boxes and
    // solids the players meet.
    static const uint16_t kGimmickTypes[] = {148, 149, kGmGmkBumperType, 84, 63};
    for (int i = 0; i < scaled(kGimmicks); ++i) {
      const int j = inStretch(i);
      const uint16_t type = kGimmickTypes[j % (sizeof kGimmickTypes / sizeof kGimmickTypes[0])];
      if (GM_OBJ_WORK* o = gmEvtSpawnObj(type, float(660 + (j * 47) % 1320) + stretchX(i), float(kFloorY - 16), 0, param, 0)) {
        o->flags |= kGmObjNoCull;
      }
    }
    profile = collfix::profileHeights(std::vector<collfix::Cell>(8, collfix::cellFull()));
    for (int i = 0; i < scaled(kSolids); ++i) {
      GM_OBJ_WORK* o = gmObjCreate(0x1500, 4, 0, sizeof(SimSolidObj));
      if (!o) break;
      auto* s = reinterpret_cast<SimSolidObj*>(o);
      o->flags |= kGmObjNoCull;
      o->moveFlags |= kGmMoveNoMap;
      const int j = inStretch(i);
      o->pos = {float(600 + (j * 83) % 1400) + stretchX(i), float(kFloorY - 40 - (j * 37) % 200), 0.0f};
      o->speed.x = (j & 1) ? 1.0f : -1.0f;
      o->prevPos = o->pos;
      o->move = gmObjMove;
      s->home = o->pos.x;
      s->solid.owner = o;
      s->solid.boxLeft = -16;
      s->solid.boxTop = -8;
      s->solid.width = 32;
      s->solid.height = 16;
      if (j % 4 == 0) {
        s->solid.heights = profile.data();
        s->solid.flags = kGmSolidHeightsBorrowed;
      }
      o->mapColl = &s->solid;
      o->main = simSolidMain;
    }
    ringEntries.assign(size_t(scaled(kRings)), 0);
    for (int i = 0; i < scaled(kRings); ++i) {
      const int j = inStretch(i);
      gmRingAdd(&ringEntries[size_t(i)], float(700 + (j * 16) % 1280 + 8 * (j * 16 / 1280)) + stretchX(i),
                float(kFloorY - 40 - (j % 5) * 16), 0.0f);
    }
    // Movers with map collision: packed, up to the object count asked for
    // (none at 128, which the stage's own objects and the kinds above
    // fill); spread, the 400-object mix's share of them on every stretch.
    const int first = spread_ ? 0 : liveObjects();
    const int last = spread_ ? scaled(kMovers) : objects_;
    for (int i = first; i < last; ++i) {
      GM_OBJ_WORK* o = gmObjCreate(0x1500, 4, 0, sizeof(SimMoverObj));
      if (!o) break;
      const int j = inStretch(i);
      reinterpret_cast<SimMoverObj*>(o)->stretchX = stretchX(i);
      o->flags |= kGmObjNoCull;
      gmObjSetMapBox(o, -6, -12, 6, 13);
      o->pos = {float(620 + (j * 97) % 1360) + stretchX(i), float(kFloorY - 60 - (j * 13) % 40), 0.0f};
      o->moveFlags = kGmMoveGroundSpeed | kGmMoveGravity;
      o->gravity = 0.1640625f;
      o->fallSpeedMax = 15.0f;
      o->speed = {float(j % 9) - 4.0f, 0.0f, 0.0f};
      o->prevPos = o->pos;
      o->move = gmObjMove;
      o->main = simMoverMain;
    }
  }

  int objects_;
  bool spread_;
  int stretches_;
  std::vector<uint16_t> profile;
  std::vector<uint8_t> ringEntries;
};

void stageSimRun(benchmark::State& state, bool spread) {
  for (auto _ : state) {
    StageSim sim(int(state.range(0)), spread);
    if (!sim.start()) {
      state.SkipWithError("the stage did not start with both players");
      sim.stop();
      return;
    }
    const int objectsAtStart = StageSim::liveObjects();
    const int frames = framesToRun();
    std::vector<double> ms, cpu(size_t(frames), 0.0);
    ms.reserve(size_t(frames));
    uint64_t digest = 0xcbf29ce484222325ull;
    for (int f = 0; f < frames; ++f) {
      ms.push_back(sim.frame(f, &cpu[size_t(f)]));
      digest = StageSim::digest(digest);
    }
    const int objectsAtEnd = StageSim::liveObjects();
    int effects = 0;
    for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next) effects += o->kind == kGmEffKind;
    sim.stop();
    double total = 0.0;
    for (double v : ms) total += v;
    state.SetIterationTime(total / 1000.0);
    const FrameStats wall = frameStats(ms);
    const FrameStats onCpu = frameStats(cpu);
    state.counters["frame_min_ms"] = wall.min;
    state.counters["frame_median_ms"] = wall.median;
    state.counters["frame_p90_ms"] = wall.p90;
    state.counters["frame_cpu_median_ms"] = onCpu.median;
    state.counters["frame_cpu_p90_ms"] = onCpu.p90;
    state.counters["x_real_time"] = (1000.0 / 60.0) / wall.median;
    state.counters["us_per_object"] = onCpu.median * 1000.0 / std::max(1, (objectsAtStart + objectsAtEnd) / 2);
    state.counters["objects_start"] = objectsAtStart;
    state.counters["objects_end"] = objectsAtEnd;
    state.counters["effects_end"] = effects;
    state.counters["digest"] = double(uint32_t(digest ^ (digest >> 32)));
  }
}
void BM_StageSimFrame(benchmark::State& state) { stageSimRun(state, false); }
void BM_StageSimSpread(benchmark::State& state) { stageSimRun(state, true); }
BENCHMARK(BM_StageSimFrame)
    ->RangeMultiplier(2)
    ->Range(128, 4096)
    ->Arg(400)
    ->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StageSimSpread)
    ->RangeMultiplier(2)
    ->Range(128, 4096)
    ->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
