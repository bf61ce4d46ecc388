// The zone 3 boss's spike (779): pushed up out of the top of its spike block
// while no other block rests on it; its box hurts only while something rides
// its solid.
#include "framework/gsSnd.h"
#include "game/bosses/common/gmBossRes.h"
#include "game/bosses/zone3/gmBossZone3.h"
#include "game/gimmicks/common/gmGmkSolidShape.h"
#include "game/objects/gmHitBox.h"
#include "game/objects/gmModel.h"
#include "game/objects/gmObjHandle.h"

namespace {

// Runs a spike through a loop of six steps, each timed by one countdown, with its height measured
// from the block it belongs to. The create function arms the first wait and hands over to z3pMain,
// which reads the block through the parent handle. That handle must be set before the first step,
// or the spike ends itself. The solid carries a rider, and the rider decides whether the hurting
// box is on.
struct Z3_SPIKE_WORK {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;
  int32_t step;   // 0 retracted, 1 twitch, 2 poised, 3 thrust, 4 out, 5 retreat
  int32_t timer;
};
Z3_SPIKE_WORK* z3pWork(GM_OBJ_WORK* o) { return reinterpret_cast<Z3_SPIKE_WORK*>(o); }

void z3pBox(GM_OBJ_WORK* o, bool on) {
  GM_HIT_BOX& b = gmStageObj(o)->box[1];
  if (on) {
    b.flags |= kGmHitActive;
  } else {
    b.flags &= ~kGmHitActive;
  }
}

void z3pMain(GM_OBJ_WORK* o) {
  GM_OBJ_WORK* block = gmObjGet(o->parent);
  if (!block) {
    o->flags |= kGmObjKill;
    return;
  }
  Z3_SPIKE_WORK* w = z3pWork(o);
  // Smaller y is higher: 24 is half a 48-unit block.
  const float b = block->pos.y - 24.0f;
  const bool ridden = gmObjGet(gmStageObj(o)->solid.rider) != nullptr;
  switch (w->step) {
    case 0:
      o->pos.y = b;
      // A covered block holds the countdown without resetting it; later steps no longer ask.
      if (gmBossZone3BlockCovered(block)) break;
      if (--w->timer <= 0) {
        w->timer = 2;
        w->step = 1;
      }
      break;
    case 1:
      // Timer 2 gives 0 units up, timer 1 gives 5, and the next step stands at 10.
      o->pos.y = b - (10.0f - 5.0f * float(w->timer));
      if (--w->timer <= 0) {
        w->timer = 60;
        w->step = 2;
      }
      break;
    case 2:
      o->pos.y = b - 10.0f;
      if (--w->timer <= 0) {
        gsSndPlayCue(gsSndDefaultCue(), "Spine", 0);
        w->timer = 5;
        w->step = 3;
      }
      break;
    case 3:
      // Timer 5 gives 10 units up and timer 1 gives 21.2, so it joins the heights on either side.
      o->pos.y = b - (24.0f - 2.8f * float(w->timer));
      z3pBox(o, ridden);
      if (--w->timer <= 0) {
        // Out now: its box still only while ridden.
        w->timer = 120;
        z3pBox(o, ridden);
        w->step = 4;
      }
      break;
    case 4:
      o->pos.y = b - 24.0f;
      z3pBox(o, ridden);
      if (--w->timer <= 0) {
        w->timer = 5;
        z3pBox(o, false);
        w->step = 5;
      }
      break;
    default:
      o->pos.y = b - 4.8f * float(w->timer);
      if (--w->timer <= 0) {
        w->timer = 120;
        z3pBox(o, false);
        w->step = 0;
      }
      break;
  }
}

}  // namespace

GM_OBJ_WORK* gmBossZone3SpikeCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_STAGE_OBJ_WORK* so = gmStageObjCreate(rec, x, y, sizeof(Z3_SPIKE_WORK), 0x1500);
  if (!so) return nullptr;
  GM_OBJ_WORK* o = &so->obj;
  Z3_SPIKE_WORK* w = z3pWork(o);
  o->moveFlags |= 0x2100;
  o->dispFlags |= 0x400000;
  o->flags |= kGmObjNoCull;
  int32_t n = 0;
  GM_MODEL* set = gmBossModelSet(&n);
  if (set && n > 7) gmObjAttachModel(&w->model, o, &set[7]);
  so->solid.owner = o;
  so->solid.width = 48;
  so->solid.height = 14;
  so->solid.boxLeft = -24;
  so->solid.boxTop = -14;
  gmGmkSolidBlock(&so->solid);
  gmHitBoxSet(&so->box[1], -23, -23, 23, 23, -23, 23);
  so->box[1].flags &= ~kGmHitActive;
  // The first wait is 240 frames, later ones 120.
  w->timer = 240;
  o->main2 = z3pMain;
  return o;
}
