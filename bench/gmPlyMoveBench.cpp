// The player's movement on a course of slopes: two players, a lead and a
// partner, run, turn and jump to a scripted pad for 10,000 frames, headless,
// through the whole object frame (status, state control, the movement step,
// the map collision and the post). Items are player-frames.
#include <benchmark/benchmark.h>

#include "framework/kyMalloc.h"
#include "framework/kyPad.h"
#include "framework/kyTask.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/base/gmObjHooks.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmMapCollide.h"
#include "game/objects/gmObjSys.h"
#include "game/player/moves/gmPlyAir.h"
#include "game/player/wiring/gmPlyCreate.h"
#include "game/player/base/gmPlyState.h"
#include "platform/plInput.h"
#include "platform/plRegion.h"
#include "tests/support/worlds/courseStage.h"

namespace {

constexpr int kFrames = 10000;

// Slopes either side of the 0x2000 threshold, up and down, over 6 screens.
collfix::Course benchCourse() {
  collfix::Course c(64, 24);
  c.floorAt(0, 800).flatTo(800);
  const uint16_t angles[] = {0x1000, 0xf000, 0x2800, 0xd800, 0x1800, 0xe800};
  for (int lap = 0; lap < 2; ++lap) {
    for (uint16_t a : angles) c.slope(a, 128).flatTo(c.endX() + 64);
  }
  c.flatTo(64 * 64);
  return c;
}

struct BenchPlayers {
  collfix::CourseStage stage;
  GM_PLY_WORK* ply[2] = {};
};

BenchPlayers& benchPlayers() {
  static BenchPlayers* world = nullptr;
  if (world) return *world;
  world = new BenchPlayers;
  plRegionInit();
  kyHeapInit(32u << 20);
  kyTaskManagerCreate(512, 64);
  gmObjSysCreate(960, 720, 4, 0xEFFB, 0.0f, 100.0f);
  gmMapCollServicesInstall();
  // The stage start's map collision of every moving object.
  gmObjSys.hookMapCollide = gmHookMapCollide;
  gmObjSys.sysFlags |= kGmSysMapCollide;
  gmObjSys.timeStep = 1.0f;
  gmStageNo = 0;
  world->stage.load(benchCourse(), 0);
  kyPadInit(kyPads, kKyPadCount);
  gmPlyStartPosition = GM_VEC3{900.0f, 700.0f, 0.0f};
  for (int slot = 0; slot < 2; ++slot) {
    GM_OBJ_WORK* o = gmPlyCreate(slot, slot, slot);
    world->ply[slot] = o ? gmPlyWork(o) : nullptr;
  }
  return *world;
}

// The pad of a frame: runs right and left over the slopes in turn, with
// short coasts and jumps.
PlPadState benchPad(int frame, int slot) {
  PlPadState pad{};
  const int t = (frame + 37 * slot) % 480;
  pad.buttons = t < 200 ? 0x8 : t < 240 ? 0 : t < 440 ? 0x4 : 0;
  if (frame % 97 == 40) pad.buttons |= 0x1000;
  return pad;
}

// Walking on the ground (state 1) and jumping (state 17) until the floor
// is met again: the states' own frame functions come with the action
// checks, so the bench switches them itself.
void benchSteer(GM_PLY_WORK* p, int frame) {
  if (!p) return;
  const bool grounded = (p->obj.moveFlags & kGmMoveGround) != 0;
  if (p->state == 17) {
    if (grounded && p->obj.speed.y >= 0.0f) {
      gmPlyLand(p, 0);
      gmPlyChangeState(p, 1);
      p->obj.moveFlags |= kGmMoveGroundSpeed;
    }
  } else if (frame % 97 == 41 && grounded) {
    gmPlyChangeState(p, 17);
    p->obj.moveFlags = (p->obj.moveFlags & ~(kGmMoveGround | kGmMoveGroundSpeed)) | 0x10;
    p->obj.speed.x = p->obj.groundSpeed;
    p->obj.speed.y = -p->jumpSpeed;
  } else if (p->state != 1) {
    gmPlyChangeState(p, 1);
    p->obj.moveFlags |= kGmMoveGroundSpeed;
  }
}

void BM_PlayerMoveOnSlopes(benchmark::State& state) {
  BenchPlayers& w = benchPlayers();
  for (auto _ : state) {
    state.PauseTiming();
    for (int slot = 0; slot < 2; ++slot) {
      if (!w.ply[slot]) continue;
      w.ply[slot]->obj.pos = GM_VEC3{900.0f - 24.0f * float(slot), 700.0f, 0.0f};
      w.ply[slot]->obj.speed = GM_VEC3{};
      w.ply[slot]->obj.groundSpeed = 0.0f;
    }
    state.ResumeTiming();
    for (int f = 0; f < kFrames; ++f) {
      for (int slot = 0; slot < 2; ++slot) {
        const PlPadState pad = benchPad(f, slot);
        plInputHeadlessSetPad(slot, &pad);
        benchSteer(w.ply[slot], f);
      }
      kyPadUpdate(kyPads, kKyPadCount);
      kyTaskManagerRun(kyDefaultTaskManager);
    }
    benchmark::DoNotOptimize(w.ply[0]->obj.pos.x);
  }
  state.SetItemsProcessed(state.iterations() * kFrames * 2);
  state.counters["x0"] = w.ply[0] ? w.ply[0]->obj.pos.x : 0.0f;
  state.counters["y0"] = w.ply[0] ? w.ply[0]->obj.pos.y : 0.0f;
}
BENCHMARK(BM_PlayerMoveOnSlopes)->Unit(benchmark::kMillisecond);

}  // namespace
