// One frame of the object system with 400 objects that move (speed, gravity,
// ride on a carrier), run their main and collide callbacks, and register 160
// hit boxes in 8 groups that the hit pass tests against each other: the task
// pass over the objects and the object task (hit pass, draw walk, frame end).
#include <benchmark/benchmark.h>

#include "framework/kyMalloc.h"
#include "framework/kyTask.h"
#include "game/objects/gmHitBox.h"
#include "game/objects/gmObjMove.h"
#include "game/objects/gmObjSys.h"
#include "platform/plRegion.h"

namespace {

constexpr int kObjects = 400;
constexpr int kBoxes = 160;

int gHits;

void benchMain(GM_OBJ_WORK* o) {
  if ((o->pos.x > 600.0f && o->speed.x > 0.0f) || (o->pos.x < -600.0f && o->speed.x < 0.0f)) o->speed.x = -o->speed.x;
  if (o->pos.y > 300.0f) o->pos.y = -300.0f;
}

// The marks of the last hits are cleared, as object kinds do, so boxes keep
// hitting every frame.
void benchCollide(GM_OBJ_WORK* o) {
  for (uint32_t i = 0; i < o->boxCount; ++i) {
    o->boxes[i].flags &= ~(kGmHitWasHit | kGmHitHasHit);
    gmHitBoxRegister(&o->boxes[i]);
  }
}

void benchHit(GM_HIT_BOX*, GM_HIT_BOX*) {
  ++gHits;
}

void objectFrame(benchmark::State& state) {
  plRegionInit();
  gHits = 0;
  kyHeapInit(32u << 20);
  kyTaskManagerCreate(512, 64);
  gmObjSysCreate(960, 720, 4, 0xEFFB, 0.0f, 100.0f);
  gmObjSys.sysFlags = kGmSysHitPass | kGmSysNoCull;
  GM_OBJ_WORK* prev = nullptr;
  for (int i = 0; i < kObjects; ++i) {
    GM_OBJ_WORK* o = gmObjCreate(0x1500, 4, 0, sizeof(GM_OBJ_WORK));
    o->main = benchMain;
    o->move = gmObjMove;
    o->pos = {float((i * 37) % 1200 - 600), float((i * 53) % 600 - 300), 0.0f};
    o->speed = {float(i % 7) * 0.5f - 1.5f, 0.0f, 0.0f};
    o->moveFlags = kGmMoveGravity;
    o->gravity = 0.25f;
    o->fallSpeedMax = 4.0f;
    if (i % 2 && prev) o->rideOn = prev->handle;  // every other object rides the one before
    if (i < kBoxes) {
      // The boxed objects crowd the middle of the view, so many boxes touch.
      o->pos = {float((i * 37) % 200 - 100), float((i * 53) % 100 - 50), 0.0f};
      o->moveFlags = 0;
      o->speed = {};
      gmObjSetHitBoxes(o, nullptr, 1);
      GM_HIT_BOX& b = o->boxes[0];
      gmHitBoxInit(&b, -16, -16, 16, 16);
      b.owner = o;
      b.flags = kGmHitActive | kGmHitStay;
      b.group = uint8_t(i % 8);
      b.hitGroups = uint8_t(1u << ((i + 1) % 8));
      b.attackMask = 1;
      b.onAttack = benchHit;
      o->collide = benchCollide;
    }
    prev = o;
  }
  for (auto _ : state) kyTaskManagerRun(kyDefaultTaskManager);
  state.SetItemsProcessed(state.iterations() * kObjects);
  state.counters["hits/frame"] = benchmark::Counter(double(gHits) / double(state.iterations()));
  gmObjSysKillAll();
  for (int i = 0; i < 4 && gmObjSysTask(); ++i) kyTaskManagerRun(kyDefaultTaskManager);
  kyTaskManagerDestroy(kyDefaultTaskManager);
  kyHeapTerm();
}
BENCHMARK(objectFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
