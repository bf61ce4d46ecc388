// One frame of map collision: 200 objects each taking four collision steps
// on a 32 x 16-block map of ground, slopes, steps and walls, among 100
// active solids (plain boxes and height profiles) spread over the map, some
// of them in the movers' way.
#include <benchmark/benchmark.h>

#include <vector>

#include "framework/kyMalloc.h"
#include "framework/kyTask.h"
#include "game/objects/gmMapColl.h"
#include "game/objects/gmMapCollide.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmSolid.h"
#include "platform/plRegion.h"
#include "tests/support/writers/stages/collBlockWriter.h"

namespace {

constexpr int kMovers = 200;
constexpr int kSolids = 100;
constexpr int kSteps = 4;

collfix::Block benchSlope() {
  collfix::Block b;
  for (int i = 0; i < 64; ++i) {
    const int row = i / 8;
    const int col = i % 8;
    // Cells below the diagonal are solid, those on it are cut, and those above stay empty. Column
    // 0 has only its cut cell in row 7, while column 7 is cut in row 0 and full beneath, so the
    // slope rises to the right.
    if (row > 7 - col) b.cells[i] = collfix::cellFull();
    // At qx 0 only qy 31 is solid and at qx 31 the whole column is, so the edge runs on unbroken
    // into the next diagonal cell.
    if (row == 7 - col) b.cells[i] = collfix::cellFrom([](int qx, int qy) { return qy >= 31 - qx; });
    b.angle[i] = 0xE0;
  }
  return b;
}

// Owns the storage that the collision source and the solids point into, so these vectors must not
// be resized once benchWorld() has handed out their addresses.
struct BenchWorld {
  std::vector<uint8_t> files[5];
  std::vector<uint16_t> profile;
  std::vector<GM_SOLID> solids;
  std::vector<GM_OBJ_WORK*> movers;
};

// Made once: the benchmark function runs several times.
BenchWorld& benchWorld() {
  // The world is kept for the whole process and never freed. Movers therefore start a later run
  // from wherever the previous one left them.
  static BenchWorld* world = nullptr;
  if (world) return *world;
  world = new BenchWorld;
  BenchWorld& w = *world;
  plRegionInit();
  kyHeapInit(32u << 20);
  kyTaskManagerCreate(512, 64);
  gmObjSysCreate(960, 720, 4, 0xEFFB, 0.0f, 100.0f);
  gmMapCollServicesInstall();

  collfix::Map m(32, 16);
  const uint16_t full = m.add(collfix::blockFull());
  const uint16_t slope = m.add(benchSlope());
  collfix::Block step;
  for (int i = 32; i < 64; ++i) step.cells[i] = collfix::cellFull();
  const uint16_t half = m.add(step);
  for (int x = 0; x < 32; ++x) {
    m.fill(0, x, 10, x, 15, collfix::blockRef(full));
    // Row 9 repeats every six columns: open, slope, full block, slope again with its last argument
    // true, open, half block. Columns 7, 8 and 9 thus hold slope, full block and slope.
    const int kind = x % 6;
    if (kind == 1) m.set(0, x, 9, collfix::blockRef(slope));
    if (kind == 2) m.set(0, x, 9, collfix::blockRef(full));
    if (kind == 3) m.set(0, x, 9, collfix::blockRef(slope, 0, true));
    if (kind == 5) m.set(0, x, 9, collfix::blockRef(half));
  }
  auto& files = w.files;
  files[0] = m.layerFile(0);
  files[1] = m.layerFile(1);
  files[2] = m.attrFile();
  files[3] = m.heightFile();
  files[4] = m.angleFile();
  GM_MAP_COLL_SOURCE src{};
  src.layer[0] = {files[0].data(), uint32_t(files[0].size())};
  src.layer[1] = {files[1].data(), uint32_t(files[1].size())};
  src.attrs = {files[2].data(), uint32_t(files[2].size())};
  src.heights = {files[3].data(), uint32_t(files[3].size())};
  src.angles = {files[4].data(), uint32_t(files[4].size())};
  gmMapCollSetup(&gmMapColl, src, 30);
  gmMapCollAttach();

  w.profile = collfix::profileHeights(std::vector<collfix::Cell>(8, collfix::cellFull()));
  auto& profile = w.profile;
  auto& solids = w.solids;
  // Sized before the loop, since gmSolidRegister gets the address of each element and growth would
  // move them.
  solids.resize(kSolids);
  for (int i = 0; i < kSolids; ++i) {
    GM_OBJ_WORK* owner = gmObjCreate(0x1500, 4, 0, sizeof(GM_OBJ_WORK));
    owner->pos = {float(64 + (i * 83) % 1900), float(100 + (i * 97) % 900), 0.0f};
    GM_SOLID& s = solids[size_t(i)];
    s.owner = owner;
    s.boxLeft = -16;
    s.boxTop = -8;
    s.width = 32;
    s.height = 16;
    // Every fourth solid, 25 of the 100, uses the one height profile held by the world. The flag
    // marks the heights as borrowed, not the solid's own.
    if (i % 4 == 0) {
      s.heights = profile.data();
      s.flags = kGmSolidHeightsBorrowed;
    }
    gmSolidRegister(&s);
  }
  // Comes after the last registration. The timed loop registers and swaps nothing, so the solids
  // stay the same from frame to frame.
  gmSolidListSwap();

  auto& movers = w.movers;
  for (int i = 0; i < kMovers; ++i) {
    GM_OBJ_WORK* o = gmObjCreate(0x1500, 4, 0, sizeof(GM_OBJ_WORK));
    gmObjSetMapBox(o, -6, -12, 6, 13);
    o->pos = {float(100 + (i * 97) % 1800), float(560 + (i * 13) % 40), 0.0f};
    o->moveFlags = kGmMoveGroundSpeed | kGmMoveBoundsWall | ((i & 1) ? kGmMoveWholeEdge : 0u);
    // Horizontal speeds run from -4 to 4, and every ninth mover, from i = 4, has none and only
    // presses down.
    o->speed = {float(i % 9) - 4.0f, 2.0f, 0.0f};
    movers.push_back(o);
  }
  return w;
}

void mapCollisionFrame(benchmark::State& state) {
  auto& movers = benchWorld().movers;
  for (auto _ : state) {
    for (GM_OBJ_WORK* o : movers) {
      for (int s = 0; s < kSteps; ++s) {
        // Each step moves a quarter of the frame's speed, so 0.25 has to follow kSteps: a speed of
        // 4 gives four steps of 1. The position moves before the collision call, which works from
        // the new place and the step just taken.
        o->moveDisp = {o->speed.x * 0.25f, o->speed.y * 0.25f, 0.0f};
        o->pos.x += o->moveDisp.x;
        o->pos.y += o->moveDisp.y;
        gmMapCollide(o);
      }
      // Tested once a frame, after all four steps, to turn movers back near the ends of the map.
      if (o->pos.x < 80.0f || o->pos.x > 1960.0f) o->speed.x = -o->speed.x;
      // The fall speed is set again each frame, so whatever the collision did to it, the mover
      // presses down on the ground in the next one.
      o->speed.y = 2.0f;
    }
    benchmark::DoNotOptimize(movers.front()->pos);
  }
  state.counters["collide_steps"] = double(kMovers * kSteps);
}
BENCHMARK(mapCollisionFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
