/*
 * Runs a wall port that opens its door, blows a water jet or shoots out a plug, then closes and
 * waits again. wallMain fits the solid to the door and calls the current state once a frame: wait,
 * charge, fire, then the jet states or the plug wait, then close and reset. An untimed jet stays
 * in its jetting state for good. The states share one timer, so a state sets it for the one that
 * follows. ride.scaleMode holds the phase, which the effects read through their parent handle to
 * know when to stop emitting. A plug, once spawned, runs its own chain of states.
 */
#include "game/gimmicks/zone/gmGmkJetWall.h"

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "framework/gsSnd.h"
#include "game/gimmicks/zone/gmGmkJet.h"
#include "game/gimmicks/common/gmGmkNodePos.h"
#include "game/gimmicks/common/gmGmkPly.h"
#include "game/gimmicks/common/gmGmkSolidProfile.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/scenery/gmWater.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEffInst.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmRand.h"
#include "game/objects/gmResTable.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"

namespace {

using WALL = GM_GMK_JETWALL;
using PLUG = GM_GMK_JETWALL_PLUG;

// One row per blow direction (0 up, 1 left, 2 down, 3 right), in world units with y down. The
// trigger is stored as start and size per axis, but plugBox as left, top, right, bottom. The Col
// fields are the effect columns handed to gmEffSpawnZone.
struct DirRow {
  uint16_t zAngle, yAngle;
  float ejectX, ejectY;
  float modelShift[3];
  int16_t trigX, trigW, trigY, trigH;
  float plugStartX, plugStartY;
  int16_t plugBox[4];
  int32_t baseCol, tipCol, launchCol, launchWaterCol;
  float effOffset[3];
};
constexpr DirRow kDirs[4] = {
    {0xC000, 0xC000, 0, -3, {0, -6, 0}, -64, 120, -128, 128, 0, 14, {-2, -8, 2, 8}, 13, 9, 17, 75, {0, 0, -1}},
    {0, 0x4000, -3, 0, {6, 0, 0}, -128, 128, -64, 120, 14, 0, {-8, -2, 8, 2}, 12, 8, 16, 78, {2, 0, 0}},
    {0xC000, 0x4000, 0, 3, {0, 6, 0}, -64, 120, 0, 128, 0, -14, {-2, -8, 2, 8}, 15, 11, 19, 76, {0, 0, 1}},
    {0, 0xC000, 3, 0, {-6, 0, 0}, 0, 128, -64, 120, -14, 0, {-8, -2, 8, 2}, 14, 10, 18, 77, {-2, 0, 0}},
};

// The value at or below which wTimerDone takes a timer as run out.
constexpr float kFrame = 0.0f;
constexpr uint32_t kWallNoRideCarry = 0x4000;
constexpr uint32_t kPlugDispFade = 0x8000000;

GM_OBJ_WORK* wObj(WALL* w) { return gmGmkJetWallObj(w); }
uint8_t wDir(const WALL* w) { return uint8_t(w->ride.blowDir & 3u); }
float& wTimer(WALL* w) { return wObj(w)->word[2].f; }
bool wTimerDone(WALL* w) {
  // Asking also counts the timer down, so a state may call this only once a frame.
  wTimer(w) = gmTimerDec(wTimer(w));
  return wTimer(w) <= kFrame;
}

void wallBlend(WALL* w, int32_t motion, bool loop) {
  GM_OBJ_WORK* o = wObj(w);
  // Drops the ended flag of the previous motion, which gmGmkJetWallCloseWait would otherwise take
  // for the end of the closing motion.
  o->dispFlags &= ~(kGmDispLoop | 0x8u);
  if (o->model) gmModelBlendMotion(o->model, uint32_t(motion));
  if (loop) o->dispFlags |= kGmDispLoop;
}

// Where the wall's effects sit: 2 the door node, 3 and 4 the wall (or plug)
// and the direction's offset, 5 the jet's tip.
void effPlace(GM_OBJ_WORK* e, WALL* w, int mode, GM_OBJ_WORK* at = nullptr) {
  if (!e) return;
  const uint8_t d = wDir(w);
  if (mode == 2) {
    // Node positions are y up and object positions y down, hence the sign change.
    e->pos = GM_VEC3{w->door[0], -w->door[1], w->door[2]};
  } else if (mode == 3 || mode == 4) {
    const GM_OBJ_WORK* base = at ? at : wObj(w);
    e->pos = GM_VEC3{base->pos.x + kDirs[d].effOffset[0], base->pos.y + kDirs[d].effOffset[1],
                     base->pos.z + kDirs[d].effOffset[2]};
    // 0x7FFF is just under half of the 0x10000 full turn, so the effect points down for a wall
    // that blows down.
    if (d == 2) e->angle[2] = 0x7FFF;
  } else if (mode == 5) {
    GM_VEC3 tip{};
    // Without a segment out, the effect keeps its last position.
    if (gmGmkJetTipPos(w, &tip)) e->pos = tip;
  }
}

WALL* effWall(GM_OBJ_WORK* e) {
  GM_OBJ_WORK* parent = gmObjGet(e->parent);
  return parent ? gmGmkJetWallOf(parent) : nullptr;
}

// Every effect of the wall: released when its animation ends; stops
// emitting when its condition says so; follows its place.
template <int Mode>
void wallEffFollow(GM_OBJ_WORK* e, bool stop) {
  WALL* w = effWall(e);
  // Must come before the placement, which needs a wall; an effect whose wall has vanished is
  // killed here.
  if (!w || (e->dispFlags & 0x8u)) {
    e->flags |= kGmObjKill;
    return;
  }
  // A stopped effect is not killed yet: it goes on following its place until its animation ends.
  if (stop) gmObjEffectStop(e);
  effPlace(e, w, Mode);
}
void openEffFollow(GM_OBJ_WORK* e) {
  WALL* w = effWall(e);
  const uint8_t ph = w ? w->ride.scaleMode : 0;
  // The range relies on the order of the phase values and covers opening to closing. A missing
  // wall gives phase 0, but wallEffFollow kills the effect in that case anyway.
  wallEffFollow<2>(e, ph < kGmJetPhaseOpening || ph > kGmJetPhaseClosing);
}
void closedEffFollow(GM_OBJ_WORK* e) {
  WALL* w = effWall(e);
  wallEffFollow<2>(e, !w || w->ride.scaleMode != kGmJetPhaseClosed);
}
void baseEffFollow(GM_OBJ_WORK* e) {
  WALL* w = effWall(e);
  wallEffFollow<3>(e, !w || gmGmkJetIsGone(w));
}
void tipEffFollow(GM_OBJ_WORK* e) {
  WALL* w = effWall(e);
  wallEffFollow<5>(e, !w || gmGmkJetIsGone(w));
}

GM_OBJ_WORK* wallEffect(WALL* w, int32_t column, GM_OBJ_FUNC follow, int mode) {
  GM_EFF_WORK* e = gmEffSpawnZone(column, wObj(w), 0);
  if (!e) return nullptr;
  e->obj.main2 = follow;
  // Placed at once, so the effect does not wait for its first follow step to reach its position.
  // Mode 0 places nothing and leaves that to the caller.
  effPlace(&e->obj, w, mode);
  return &e->obj;
}

void wallReset(WALL* w);
void wallClose(WALL* w);

void wallFireStart(WALL* w) {
  wallEffect(w, 27, openEffFollow, 2);
  w->ride.scaleMode = kGmJetPhaseOpening;
  const bool first = w->firstFire != 0;
  w->firstFire = 0;
  // An untimed jet skips the 60-frame charge on its first firing. The flag is read before it is
  // cleared, because the choice depends on the old value.
  wTimer(w) = (first && gmGmkJetWallMode(w) == 1) ? 0.0f : 60.0f;
  w->state = gmGmkJetWallCharge;
}

// ---- the plug ----

void plugMoveIn(PLUG* p);
void plugHold(PLUG* p);

float& pTimer(PLUG* p) { return p->so.obj.word[2].f; }

// Turns a flying plug into tumbling debris. It bounces back against its flight: one shot left gets
// x speed 0.75 to the right, one shot up is sent down.
void plugKnockLoose(PLUG* p) {
  GM_OBJ_WORK* o = &p->so.obj;
  GM_HIT_BOX& b = p->so.box[1];
  // With the box off and the callback gone, the plug cannot be struck a second time.
  b.flags &= ~kGmHitActive;
  b.onAttack = nullptr;
  switch (p->dir) {
    case 0: o->speed = GM_VEC3{0.0f, 1.225f, 0.0f}; break;
    case 2: o->speed = GM_VEC3{0.0f, -1.225f, 0.0f}; break;
    case 1: o->speed = GM_VEC3{0.75f, -1.225f, 0.0f}; break;
    default: o->speed = GM_VEC3{-0.75f, -1.225f, 0.0f}; break;
  }
  if (p->dir == 0 || p->dir == 2) o->speed.x = (gmRand() & 1u) ? -0.75f : 0.75f;
  // Comes last so that a hit overrides both the table speed and the random side: the plug flies
  // away from whoever struck it.
  if (p->hit == 1) o->speed.x = p->hitterSide == 1 ? 0.75f : -0.75f;
  o->gravity = 0.1640625f;
  o->dispFlags |= kPlugDispFade;
  p->spin = o->speed.x >= 0.0f ? 45.0f : -45.0f;
  o->mapBox[0] = -1;
  o->mapBox[1] = -1;
  o->mapBox[2] = 1;
  o->mapBox[3] = 1;
  o->moveFlags = (o->moveFlags & ~0x1F00u) | 0x4090u;
  p->fade = 1.0f;
  p->state = gmGmkJetPlugTumble;
}

void plugHit(GM_HIT_BOX* self, GM_HIT_BOX* other) {
  if (!self->owner || !other || !other->owner) return;
  PLUG* p = gmGmkWork<PLUG>(self->owner);
  // 1 when the plug is to the right of the hitter. Equal positions count as 0 and send it left.
  p->hitterSide = self->owner->pos.x > other->owner->pos.x ? 1 : 0;
  p->hit = 1;
  plugKnockLoose(p);
}

void plugLaunchEffect(PLUG* p) {
  GM_OBJ_WORK* o = &p->so.obj;
  const DirRow& d = kDirs[p->dir & 3u];
  // y grows downwards, so with the level at 500 a plug at y 520 is under water. 0xFFFF means there
  // is no water.
  const bool under = gmWaterLevel != 0xFFFF && float(gmWaterLevel) <= o->pos.y;
  GM_EFF_WORK* e = gmEffSpawnZone(under ? d.launchWaterCol : d.launchCol, o, 0);
  if (!e) return;
  // The plug's parent is the wall, so the same lookup as for effects works here; with the wall
  // gone the effect stays where it was spawned.
  if (WALL* w = effWall(o)) effPlace(&e->obj, w, 4, o);
}

void plugMoveIn(PLUG* p) {
  pTimer(p) = gmTimerDec(pTimer(p));
  if (pTimer(p) > 0.0f) return;
  // By now the 10 frames of plugSpawn's speed have carried the plug from its start offset to the
  // wall's position.
  p->so.obj.speed = GM_VEC3{};
  pTimer(p) = 20.0f;
  p->state = plugHold;
}

void plugHold(PLUG* p) {
  pTimer(p) = gmTimerDec(pTimer(p));
  if (pTimer(p) > 0.0f) return;
  const DirRow& d = kDirs[p->dir & 3u];
  p->so.obj.speed = GM_VEC3{d.ejectX, d.ejectY, 0.0f};
  // For gmGmkJetPlugFly, which drops the 0x1F00 move flags when this runs out.
  pTimer(p) = 20.0f;
  plugLaunchEffect(p);
  gsSndPlayCue(nullptr, "Jetwall04", 0);
  p->state = gmGmkJetPlugFly;
}

void plugSpawn(WALL* w) {
  GM_OBJ_WORK* wo = wObj(w);
  const uint8_t params[4] = {};
  GM_OBJ_WORK* o = gmEvtSpawnObj(kGmGmkJetPlugType, wo->pos.x, wo->pos.y, 0, params, 0);
  // The wall does not depend on the plug: its eject wait runs on the timer alone.
  if (!o) return;
  PLUG* p = gmGmkWork<PLUG>(o);
  const uint8_t dir = wDir(w);
  const DirRow& d = kDirs[dir];
  o->parent = wo->handle;
  o->angle[2] = d.zAngle;
  o->angle[1] = d.yAngle;
  o->pos.x += d.plugStartX;
  o->pos.y += d.plugStartY;
  GM_HIT_BOX& b = p->so.box[1];
  gmHitBoxInit(&b, d.plugBox[0], d.plugBox[1], d.plugBox[2], d.plugBox[3]);
  b.flags |= kGmHitActive;
  b.onAttack = plugHit;
  for (int i = 0; i < 4; ++i) o->mapBox[i] = d.plugBox[i];
  o->moveFlags = (o->moveFlags & ~0x80000u) | 0x1F40u;
  p->dir = dir;
  // Covers the start offset in the 10 frames set below: a start 14 below the wall gives a y speed
  // of -1.4.
  o->speed = GM_VEC3{-d.plugStartX / 10.0f, -d.plugStartY / 10.0f, 0.0f};
  pTimer(p) = 10.0f;
  p->state = plugMoveIn;
}

void wallMain(GM_OBJ_WORK* o) {
  WALL* w = gmGmkJetWallOf(o);
  // The solid is refitted before it is lent, so the lent solid matches the door as last posed.
  gmGmkJetWallSolidSize(w);
  gmGmkSolidLend(o);
  if (w->state) w->state(w);
}

// The model's node hook (game thread, every posed draw).
void wallNodes(KY_MOTION* motion, QX_OBJECT* obj, void* arg) {
  gmGmkNodePos(static_cast<WALL*>(arg)->door, motion, obj, 6);
}

void wallReset(WALL* w) {
  wallBlend(w, 8, true);
  w->ride.scaleMode = kGmJetPhaseWaiting;
  // The first wait is skipped; later ones last waitTime frames.
  wTimer(w) = w->firstFire ? 0.0f : float(w->waitTime);
  w->state = gmGmkJetWallWait;
}

void wallClose(WALL* w) {
  // Not looped, because the next state waits for this motion to end.
  wallBlend(w, 7, false);
  w->ride.scaleMode = kGmJetPhaseClosing;
  gsSndPlayCue(nullptr, w->kind == 0 ? "Jetwall03" : "Jetwall06", 0);
  w->state = gmGmkJetWallCloseWait;
}

}  // namespace

GM_GMK_JETWALL* gmGmkJetWallOf(GM_OBJ_WORK* obj) {
  // The cast is valid only while the object stays at the very start of the wall, which these
  // offsets guard. The object's type is not checked, so callers must pass a wall.
  static_assert(offsetof(GM_GMK_JETWALL, ride) == 0 && offsetof(GM_JET_WALL, stage) == 0);
  return obj ? reinterpret_cast<GM_GMK_JETWALL*>(obj) : nullptr;
}

// 1 fires at once, 2 fires when the wait timer runs out, 3 also needs a player near. So an untimed
// jet gives 1, an untimed plug 3, and either one timed gives 2.
int32_t gmGmkJetWallMode(const GM_GMK_JETWALL* w) {
  const bool timed = (w->ride.flags & 0x1u) != 0;
  if (w->kind == 0) return timed ? 2 : 1;
  if (w->kind == 1) return timed ? 2 : 3;
  return 0;
}

int gmGmkJetWallPlayerNear(const GM_PLY_WORK* p, const GM_GMK_JETWALL* w) {
  if (!p || !w) return 0;
  const GM_HIT_BOX& b = p->box[kGmPlyBoxBody];
  const int32_t pl = int32_t(p->obj.pos.x + float(b.xMin));
  const int32_t pt = int32_t(p->obj.pos.y + float(b.yMin));
  const int32_t pw = std::abs(int32_t(b.xMin)) + std::abs(int32_t(b.xMax));
  const int32_t ph = std::abs(int32_t(b.yMin)) + std::abs(int32_t(b.yMax));
  const DirRow& d = kDirs[w->ride.blowDir & 3u];
  const GM_OBJ_WORK& o = w->ride.stage.obj;
  // For a wall at (1000, 500) blowing left, the area is x 872 to 1000 and y 436 to 556. Touching
  // edges count as inside.
  const int32_t al = int32_t(float(d.trigX)) + int32_t(o.pos.x);
  const int32_t at = int32_t(float(d.trigY)) + int32_t(o.pos.y);
  return pl <= al + d.trigW && al <= pl + pw && pt <= at + d.trigH && at <= pt + ph;
}

// Stretches the solid with the sliding door while its other edge stays put. With the door at the
// wall's own position b is 14, so direction 0 gets width 70 from -44 to 26; with b = 24 it is
// width 80 from -54 to 26.
int32_t gmGmkJetWallSolidSize(GM_GMK_JETWALL* w) {
  GM_OBJ_WORK* o = wObj(w);
  const uint8_t d = wDir(w);
  const float raw = (d == 0 || d == 2) ? w->door[0] - o->pos.x + 14.8f : -w->door[1] - o->pos.y + 14.8f;
  const int32_t b = int32_t(std::fabs(raw));
  GM_SOLID& s = w->ride.stage.solid;
  const uint16_t along = uint16_t(56 + b);
  switch (d) {
    case 0: s.width = along, s.height = 22, s.boxLeft = int16_t(-30 - b), s.boxTop = -7; break;
    case 1: s.width = 22, s.height = along, s.boxLeft = -7, s.boxTop = int16_t(-30 - b); break;
    case 2: s.width = along, s.height = 22, s.boxLeft = int16_t(-26 - b), s.boxTop = -7; break;
    default: s.width = 22, s.height = along, s.boxLeft = -15, s.boxTop = int16_t(-30 - b); break;
  }
  return b;
}

void gmGmkJetWallWait(GM_GMK_JETWALL* w) {
  switch (gmGmkJetWallMode(w)) {
    case 1: wallFireStart(w); break;
    case 2:
      if (wTimerDone(w)) wallFireStart(w);
      break;
    case 3: {
      // Once run out, the timer no longer holds this back and the players are tested every frame
      // until one is near.
      if (!wTimerDone(w)) break;
      GM_PLY_WORK* a = gmPlyOfSlot(0);
      GM_PLY_WORK* b = gmPlyOfSlot(1);
      if (gmGmkJetWallPlayerNear(a, w) || gmGmkJetWallPlayerNear(b, w)) wallFireStart(w);
      break;
    }
    default: break;
  }
}

void gmGmkJetWallCharge(GM_GMK_JETWALL* w) {
  if (!wTimerDone(w)) return;
  gsSndPlayCue(nullptr, w->kind == 0 ? "Jetwall02" : "Jetwall05", 0);
  // Used by the plug only: gmGmkJetWallFire adds 30 more, while a timed jet overwrites it with its
  // run time.
  wTimer(w) = 30.0f;
  w->ride.scaleMode = kGmJetPhaseFiring;
  w->state = gmGmkJetWallFire;
}

void gmGmkJetWallFire(GM_GMK_JETWALL* w) {
  wallBlend(w, 6, false);
  if (w->kind == 1) {
    plugSpawn(w);
    // Makes 60 frames in all. The plug needs 10 to move in and 20 to hold, so the wall starts to
    // close about 30 frames after the shot.
    wTimer(w) += 30.0f;
    w->state = gmGmkJetWallEjectWait;
    return;
  }
  // Must come before the tip effect, which takes its position from the segments built here.
  gmGmkJetBuild(w);
  const DirRow& d = kDirs[wDir(w)];
  wallEffect(w, d.baseCol, baseEffFollow, 3);
  GM_OBJ_WORK* tip = wallEffect(w, d.tipCol, tipEffFollow, 0);
  if (tip && gmObjGet(w->holder)) effPlace(tip, w, 5);
  gsSndPlayCue(nullptr, "Jetwall01", 0);
  if (gmGmkJetWallMode(w) == 2) {
    wTimer(w) = float(w->runTime);
    w->state = gmGmkJetWallJettingTimed;
  } else {
    w->state = gmGmkJetWallJetting;
  }
}

void gmGmkJetWallJetting(GM_GMK_JETWALL* w) {
  // The follow comes first so that the catch tests the segments where they are on this frame. This
  // state sets no successor, which is why an untimed jet keeps running.
  gmGmkJetFollow(w);
  gmGmkJetExtendStep(w);
  gmGmkJetCatchPlayers(w);
}

void gmGmkJetWallJettingTimed(GM_GMK_JETWALL* w) {
  gmGmkJetWallJetting(w);
  if (wTimerDone(w)) gmGmkJetRetractStart(w);
}

void gmGmkJetWallRetracting(GM_GMK_JETWALL* w) {
  gmGmkJetFollow(w);
  gmGmkJetRetractStep(w);
  gmGmkJetCatchPlayers(w);
  if (!gmGmkJetIsGone(w)) return;
  for (int slot = 0; slot < 2; ++slot) {
    // A handle that no longer leads to an object is only cleared; a player still held is put back
    // to state 0 so the ride does not outlast the jet.
    if (!gmObjGet(w->held[slot])) {
      w->held[slot] = {};
      continue;
    }
    w->held[slot] = {};
    if (GM_PLY_WORK* p = gmPlyOfSlot(slot)) gmGmkPly().changeState(p, 0);
  }
  if (GM_GMK_JET_HOLDER* h = gmGmkJetHolderOf(w)) {
    h->column = GM_JET_COLUMN{};
    h->so.obj.flags |= kGmObjKill;
  }
  w->holder = {};
  // The pointer leads into the holder just marked for killing, so it must not outlive this step.
  w->ride.column = nullptr;
  wTimer(w) = float(w->waitTime);
  wallClose(w);
}

void gmGmkJetWallEjectWait(GM_GMK_JETWALL* w) {
  if (wTimerDone(w)) wallClose(w);
}

void gmGmkJetWallCloseWait(GM_GMK_JETWALL* w) {
  GM_OBJ_WORK* o = wObj(w);
  // Without a model (or its motions) there is no end to wait for.
  if (o->model && o->model->motion && !(o->dispFlags & 0x8u)) return;
  // Set before the effect is spawned, as closedEffFollow stops the emission in any other phase.
  w->ride.scaleMode = kGmJetPhaseClosed;
  wallEffect(w, 28, closedEffFollow, 2);
  w->state = gmGmkJetWallClosedEnd;
}

// Runs one frame after the closing ends, so the closed phase lasts until this step and the reset
// then ends the effect's emission.
void gmGmkJetWallClosedEnd(GM_GMK_JETWALL* w) { wallReset(w); }

void gmGmkJetPlugFly(GM_GMK_JETWALL_PLUG* p) {
  GM_OBJ_WORK* o = &p->so.obj;
  pTimer(p) = gmTimerDec(pTimer(p));
  // The flags go after 20 frames of flight, or earlier in plugKnockLoose.
  if (pTimer(p) <= 0.0f) o->moveFlags &= ~0x1F00u;
  if (o->moveFlags & 0xFu) {
    // Marks the plug as not struck, so it rebounds by direction and not away from a hitter.
    p->hit = 0;
    plugKnockLoose(p);
  }
}

void gmGmkJetPlugTumble(GM_GMK_JETWALL_PLUG* p) {
  GM_OBJ_WORK* o = &p->so.obj;
  // 182.04443 is 65536 / 360, turning degrees into angle units: a spin of 45 adds about 8192, an
  // eighth of a turn, per frame. The 16-bit cast wraps at a full turn.
  o->angle[2] = uint16_t(o->angle[2] + int32_t(p->spin * 182.04443f));
  if (o->moveFlags & kGmMoveGround) {
    p->landed = 1;
    o->speed.x *= 0.75f;
    // Each frame on the ground reverses and halves the fall, so a y speed of 2 becomes -1 and the
    // bounces die out.
    o->speed.y *= -0.5f;
    p->spin *= 0.85f;
  }
  if (!p->landed) return;
  // About 1/75 per frame, so the plug is removed some 75 frames after it first lands; in the air
  // before that it does not fade.
  p->fade -= 0.013333334f;
  if (p->fade <= 0.0f) o->flags |= kGmObjKill;
}

GM_OBJ_WORK* gmGmkJetWallCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  const uint32_t type = rec ? rec->type : 0;
  // A null record gives type 0 and is turned away here, so the later reads of rec need no check of
  // their own.
  if (type < 466 || type > 473) return nullptr;
  GM_GMK_CREATE c;
  c.moveSet = 0x3F40;
  c.dispSet = 0x800000;
  GM_STAGE_OBJ_WORK* so = gmGmkCreateObj(rec, x, y, sizeof(WALL), c);
  if (!so) return nullptr;
  WALL* w = gmGmkJetWallOf(&so->obj);
  GM_OBJ_WORK* o = &so->obj;
  w->kind = type >= 470 ? 0 : 1;
  // Types 466 to 469 are plug walls and 470 to 473 jet walls, each in direction order: 471 is a
  // jet blowing left.
  const uint8_t dir = uint8_t(type >= 470 ? type - 470 : type - 466);
  w->ride.blowDir = dir;
  int32_t count = 0;
  const GM_MODEL* set = gmModelSetKept(kGmGmkJetWallModelSlot, &count);
  GM_MODEL* m = gmGmkAttachModel(o, &w->model, set, count, 0, 22);
  o->pos.z = gmDepthEntry(22);
  GM_RES_SLOT* motions = gmResSlot(kGmGmkJetWallMotionSlot);
  if (m && motions && motions->data) gmModelLoadMotion(nullptr, m, 0, 1, motions, nullptr, 0, 64, 16);
  if (m) {
    m->preDrawCb = wallNodes;
    m->preDrawArg = w;
  }
  o->angle[2] = kDirs[dir].zAngle;
  o->angle[1] = kDirs[dir].yAngle;
  GM_SOLID& s = so->solid;
  s.flags |= kGmSolidNoOwnerAngle;
  s.owner = o;
  s.baseAngle = 0;
  so->stageFlags |= kWallNoRideCarry;
  for (int i = 0; i < 3; ++i) gmGmkBoxOff(o, i);
  w->ride.flags = rec->flags;
  // The parameter bytes are seconds, turned into frames: 3 gives 180. They are read as signed, so
  // 0x80 and above come out negative; the largest, 127, gives 7620 and fits.
  w->waitTime = int16_t(int8_t(rec->param[0]) * 60);
  w->runTime = int16_t(int8_t(rec->param[1]) * 60);
  for (GM_JET_SLOT& slot : w->ride.slot) {
    slot = GM_JET_SLOT{};
    slot.startSeg = kGmJetNoSegment;
  }
  wTimer(w) = 0.0f;
  w->ride.scaleMode = kGmJetPhaseWaiting;
  w->firstFire = 1;
  // A starting value until the first posed draw; gmGmkJetWallSolidSize below already reads it.
  w->door[0] = x;
  w->door[1] = -y;
  w->door[2] = o->pos.z;
  gmGmkJetWallSolidSize(w);
  if (m) {
    QX_MATRIX t;
    qxMatrixIdentity(&t);
    qxMatrixTranslate(&t, &t, kDirs[dir].modelShift[0], kDirs[dir].modelShift[1], kDirs[dir].modelShift[2]);
    static_assert(sizeof(m->localMatrix) == sizeof(t));
    std::memcpy(&m->localMatrix, &t, sizeof t);
  }
  o->main2 = wallMain;
  // Needs the model and its motions attached and firstFire set, since it starts a motion and picks
  // the first wait from that flag.
  wallReset(w);
  return o;
}

// Makes only the bare object with its model; plugSpawn adds the parent, direction, boxes, speed,
// timer and first state.
GM_OBJ_WORK* gmGmkJetPlugCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  // The plug moves by its speed from the start (the move step stays on);
  // gravity waits until it is knocked loose.
  GM_GMK_CREATE c;
  c.moveSet = 0;
  PLUG* p = gmGmkCreate<PLUG>(rec, x, y, c);
  if (!p) return nullptr;
  GM_OBJ_WORK* o = &p->so.obj;
  int32_t count = 0;
  const GM_MODEL* set = gmModelSetKept(kGmGmkJetWallModelSlot, &count);
  gmGmkAttachModel(o, &p->model, set, count, 1, 22);
  o->pos.z = gmDepthEntry(22);
  o->main2 = gmGmkRunState3<PLUG>;
  return o;
}
