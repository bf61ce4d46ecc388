/*
 * Runs a state machine in which hopperFrame, the object's second main, sets the map box and then
 * calls the current stateFn. On the ground the cycle is wait, crouch, jump, fall, land and wait
 * again; a ceiling start goes through drop and drop-land into the same cycle. gmEneHopperSees
 * gates both the hop and the drop, and it reads the ceiling flag that hopperDrop clears on
 * landing. Most changes go through hopperEnter, so that state, function and motion change
 * together.
 */
#include "game/enemies/gmEneHopper.h"

#include <cstdlib>

#include "game/manager/base/gmDepth.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/scenery/gmWater.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmRand.h"

namespace {

constexpr uint16_t kHopperCeiling = 0x2;
constexpr uint16_t kHopperRandomWait = 0x4;
constexpr uint16_t kHopperWide = 0x8;
constexpr uint16_t kHopperNeverHops = 0x10;
constexpr float kHopperGravity = 0.1640625f;
constexpr int32_t kHopperSplashEffect = 44;

// Motions by state, facing left / facing right.
struct HopperMotion {
  uint32_t left, right;
};
// Indexed by GM_ENE_HOPPER_STATE, so the rows must keep the enum's order. Left is right plus 7,
// except in the ceiling wait, which takes the ground wait's pair swapped.
constexpr HopperMotion kHopperMotions[8] = {{7, 0},  {10, 3}, {12, 5}, {13, 6},
                                             {11, 4}, {0, 7},  {9, 2},  {8, 1}};

// The cast relies on e being the first member and on gmEneHopperCreate asking for
// sizeof(GM_ENE_HOPPER).
GM_ENE_HOPPER* hopper(GM_OBJ_WORK* o) { return reinterpret_cast<GM_ENE_HOPPER*>(o); }

uint32_t hopperMotion(GM_OBJ_WORK* o, uint8_t state) {
  return gmEneFacesLeft(o) ? kHopperMotions[state].left : kHopperMotions[state].right;
}

void hopperMotionSpeed(GM_OBJ_WORK* o, float s) {
  if (o->model) o->model->motionSpeed[0] = o->model->motionSpeed[1] = s;
}
void hopperFade(GM_OBJ_WORK* o, float step) {
  if (o->model) o->model->blendStep = step;
}

void hopperEnter(GM_OBJ_WORK* o, uint8_t state, GM_OBJ_FUNC fn, bool loop) {
  GM_ENE_HOPPER* h = hopper(o);
  h->state = state;
  h->stateFn = fn;
  gmEneBlendMotion(o, hopperMotion(o, state), loop);
}

// Feet in the water (the line at or above y + 30): a splash.
void hopperSplash(GM_OBJ_WORK* o) {
  if (gmWaterLevel == kGmWaterNone || float(gmWaterLevel) > o->pos.y + 30.0f) return;
  if (GM_EFF_WORK* eff = gmEffSpawn(kHopperSplashEffect, o)) gmEffSetOffset(eff, 0.0f, 18.0f, 0.0f);
}

void hopperGroundWait(GM_OBJ_WORK* o);
void hopperCrouch(GM_OBJ_WORK* o);
void hopperJump(GM_OBJ_WORK* o);
void hopperFall(GM_OBJ_WORK* o);
void hopperLand(GM_OBJ_WORK* o);
void hopperCeilingWait(GM_OBJ_WORK* o);
void hopperDrop(GM_OBJ_WORK* o);
void hopperDropLand(GM_OBJ_WORK* o);

void hopperGroundWaitEnter(GM_OBJ_WORK* o) {
  GM_ENE_HOPPER* h = hopper(o);
  hopperEnter(o, kGmHopperGroundWait, hopperGroundWait, true);
  // Only a Hopper placed on the ground may look for a player at once; one that came off the
  // ceiling had firstWait cleared and waits 60, or a random 0 to 99, first.
  if (h->firstWait) {
    h->wait = 0.0f;
    h->firstWait = 0;
  } else {
    h->wait = (h->flags & kHopperRandomWait) ? float(gmRand() % 100) : 60.0f;
  }
}

void hopperGroundWait(GM_OBJ_WORK* o) {
  GM_ENE_HOPPER* h = hopper(o);
  if (h->flags & kHopperNeverHops) return;
  h->wait -= gmObjSys.timeStep;
  if (h->wait > 0.0f) return;
  // The wait is held at 0, so the check below runs again on each later frame until a player is
  // seen.
  h->wait = 0.0f;
  if (!gmEneHopperSees(o)) return;
  hopperEnter(o, kGmHopperCrouch, hopperCrouch, false);
  hopperMotionSpeed(o, 25.0f);
}

void hopperCrouch(GM_OBJ_WORK* o) {
  if (!gmEneMotionEnded(o)) return;
  GM_ENE_HOPPER* h = hopper(o);
  hopperEnter(o, kGmHopperJump, hopperJump, false);
  o->speed.y = 0.0f;
  // Zero gravity keeps it in place while jumpTimer runs and also tells hopperJump that the launch
  // is still to come.
  o->gravity = 0.0f;
  h->jumpTimer = 0.16f;
  hopperMotionSpeed(o, 25.0f);
  hopperSplash(o);
}

void hopperJump(GM_OBJ_WORK* o) {
  GM_ENE_HOPPER* h = hopper(o);
  if (h->jumpTimer > 0.0f) {
    h->jumpTimer -= gmObjSys.timeStep;
    if (h->jumpTimer < 0.0f) h->jumpTimer = 0.0f;
  }
  // Launches once, since setting the gravity makes this test fail from then on. The upward 5.15 is
  // used up after about 32 gravity steps (5.15 / 0.1640625 = 31.4); then speed.y turns positive
  // and the fall begins.
  if (h->jumpTimer == 0.0f && o->gravity == 0.0f) {
    o->speed.y = -5.15f;
    o->gravity = kHopperGravity;
  }
  if (o->speed.y > 0.0f) {
    hopperEnter(o, kGmHopperFall, hopperFall, false);
    hopperMotionSpeed(o, 1.0f);
    hopperFade(o, 0.035f);
  }
}

void hopperFall(GM_OBJ_WORK* o) {
  if (!(o->moveFlags & kGmMoveGround)) return;
  hopperEnter(o, kGmHopperLand, hopperLand, false);
  o->speed.y = 0.0f;
  hopperFade(o, 0.25f);
  hopperSplash(o);
}

void hopperLand(GM_OBJ_WORK* o) {
  if (gmEneMotionEnded(o)) hopperGroundWaitEnter(o);
}

void hopperCeilingWait(GM_OBJ_WORK* o) {
  if (!gmEneHopperSees(o)) return;
  GM_ENE_HOPPER* h = hopper(o);
  h->state = kGmHopperDrop;
  h->stateFn = hopperDrop;
  gmObjSetMotion(o, hopperMotion(o, kGmHopperDrop));  // the drop starts afresh
  // Undoes the hanging set-up of gmEneHopperCreate: gravity back on, angle back to 0.
  o->moveFlags |= kGmMoveGravity;
  o->gravity = kHopperGravity;
  o->speed.y = 0.0f;
  o->angle[0] = 0;
  h->firstWait = 0;
}

void hopperDrop(GM_OBJ_WORK* o) {
  if (!(o->moveFlags & kGmMoveGround)) return;
  GM_ENE_HOPPER* h = hopper(o);
  hopperEnter(o, kGmHopperDropLand, hopperDropLand, false);
  // From here on gmEneHopperSees uses the rectangle of a ground Hopper.
  h->flags &= ~kHopperCeiling;
  o->speed.y = 0.0f;
  hopperSplash(o);
}

void hopperDropLand(GM_OBJ_WORK* o) {
  if (gmEneMotionEnded(o)) hopperGroundWaitEnter(o);
}

// The second main: the map box for the state, then the state.
void hopperFrame(GM_OBJ_WORK* o) {
  GM_ENE_HOPPER* h = hopper(o);
  o->mapBox[0] = -14;
  // The jump's box reaches 12 units higher. The state function runs after this, so a newly entered
  // state gets its box on the next frame.
  o->mapBox[1] = h->state == kGmHopperJump ? -30 : -18;
  o->mapBox[2] = 14;
  o->mapBox[3] = 18;
  o->moveFlags &= ~kGmMoveNoMap;
  if (h->stateFn) h->stateFn(o);
}

const GM_ENE_STATE_NAME kHopperStates[] = {{hopperFrame, "Hopper"}};

}  // namespace

// Facing right on the ground at (100, 200), the narrow rectangle spans x 100 to 196 and y 92 to
// 220; from the ceiling y runs from 180 to 308. Edges that only touch do not count.
int gmEneHopperSees(GM_OBJ_WORK* o) {
  GM_ENE_HOPPER* h = hopper(o);
  const bool wide = (h->flags & kHopperWide) != 0;
  const float w = wide ? 128.0f : 96.0f, hgt = wide ? 192.0f : 128.0f;
  const bool left = gmEneFacesLeft(o);
  const bool ceiling = (h->flags & kHopperCeiling) != 0;
  const int32_t x0 = int32_t(o->pos.x + (left ? -w : 0.0f));
  const int32_t x1 = int32_t(o->pos.x + (left ? 0.0f : w));
  const int32_t y0 = int32_t(o->pos.y + (ceiling ? -20.0f : 20.0f - hgt));
  const int32_t y1 = int32_t(o->pos.y + (ceiling ? hgt - 20.0f : 20.0f));
  for (GM_OBJ_WORK* p : gmPlayerObjects) {
    if (!p || !p->boxes) continue;
    const GM_HIT_BOX& b = p->boxes[0];
    const int32_t bx = int32_t(p->pos.x) + b.xMin, by = int32_t(p->pos.y) + b.yMin;
    const int32_t bw = std::abs(b.xMin) + std::abs(b.xMax), bh = std::abs(b.yMin) + std::abs(b.yMax);
    if (bx < x1 && x0 < bx + bw && by < y1 && y0 < by + bh) return 1;
  }
  return 0;
}

GM_OBJ_WORK* gmEneHopperCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  gmEneStateNamesAdd(kHopperStates, 1);
  GM_ENE_WORK* e = gmEneCreateKind(rec, x, y, sizeof(GM_ENE_HOPPER), {kGmEneHopperMotionSlot, 0});
  if (!e) return nullptr;
  GM_OBJ_WORK* o = gmEneObj(e);
  GM_ENE_HOPPER* h = hopper(o);
  o->pos.z = gmDepthLayer(6);
  gmEneBoxesStd(o, 17, -18, 10, 24, -30, 30);
  e->so.box[kGmEneBoxBody].flags |= 0x400;
  e->so.box[kGmEneBoxSearch].flags |= 0x400;
  o->mapBox[0] = -14;
  o->mapBox[1] = -18;
  o->mapBox[2] = 14;
  o->mapBox[3] = 18;
  o->gravity = kHopperGravity;
  o->moveFlags = (o->moveFlags | kGmMoveGravity | kGmMoveGroundSpeed) & ~kGmMoveNoMap;
  h->flags = rec ? rec->flags : 0;
  h->wait = 0.0f;
  h->firstWait = 1;
  h->facing = (h->flags & 0x1) ? 1 : 0;
  gmEneSetFacesLeft(o, !(h->flags & 0x1));
  o->main2 = hopperFrame;
  if (h->flags & kHopperCeiling) {
    // Without gravity it stays up until hopperCeilingWait switches it on.
    o->moveFlags &= ~(kGmMoveNoMap | kGmMoveGravity);
    o->angle[0] = 0x7FFF;
    h->state = kGmHopperCeilingWait;
    h->stateFn = hopperCeilingWait;
    gmEneSetMotionLoop(o, hopperMotion(o, kGmHopperCeilingWait));
  } else {
    hopperGroundWaitEnter(o);
  }
  return o;
}
