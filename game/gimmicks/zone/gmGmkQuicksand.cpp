/*
 * Turns the map's sand cells into a slow trap by replacing both players' map collision. The
 * replacement does the ordinary map move first, then hands the player and his record to qsCollide,
 * which decides between entering, standing, sinking and leaving; the record's surface and depth
 * set his height meanwhile. Death is only flagged during collision and is carried out later by the
 * controller's own step. Set-up waits for the controller's first step, and the destroy hands back
 * what set-up took.
 */
#include "game/gimmicks/zone/gmGmkQuicksand.h"

#include <algorithm>
#include <cmath>

#include "framework/gsTask.h"
#include "game/gimmicks/common/gmGmkPly.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmMapColl.h"
#include "game/objects/gmObjMath.h"
#include "game/objects/gmObjMove.h"
#include "game/objects/gmObjSys.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"

namespace {

constexpr int32_t kQsJumpOutEffect = 23, kQsWadeEffect = 24;
constexpr int32_t kQsDeathState = 23;
constexpr float kQsSurfaceScan = 512.0f;
constexpr uint32_t kQsLinkedTouch = 0x40000;
constexpr uint32_t kQsCoop = 0x4;

GM_GMK_ONE<GM_GMK_QUICKSAND> gQuicksand;
// The players' own map collisions, put back when the controller goes.
GM_OBJ_FUNC gQsOwnCollide[2] = {};

int qsLayer(const GM_OBJ_WORK* o) { return (o->flags & kGmObjLayer1) ? 1 : 0; }

bool qsSand(const GM_OBJ_WORK* o, float x, float y) { return gmGmkQuicksandIsSand(x, y, qsLayer(o)); }

// The box's bottom edge is an offset from the position; qsStand subtracts the same value to put
// the feet at a given y.
float qsFeet(const GM_OBJ_WORK* o) { return o->pos.y + float(o->mapBox[3]); }

GM_PLY_WORK* qsPlayer(const GM_GMK_QUICKSAND_REC* r) {
  GM_OBJ_WORK* o = gmObjGet(r->player);
  return o && o->kind == kGmObjKindPlayer ? gmPlyWork(o) : nullptr;
}

void qsStand(GM_PLY_WORK* p, float feet) {
  p->obj.moveFlags |= kGmMoveGround;
  p->obj.pos.y = feet - float(p->obj.mapBox[3]);
}

void qsHeavySteps(GM_PLY_WORK* p) {
  for (float& t : p->runThreshold) t = 15.0f;
}

// Also called for players who are not sinking, so the form is left only if the sinking flag was
// set.
void qsSinkEnd(GM_GMK_QUICKSAND_REC* r, GM_PLY_WORK* p) {
  const bool sinking = (r->flags & kGmGmkQsSinking) != 0;
  r->flags &= ~kGmGmkQsSinking;
  p->extra &= ~kGmGmkQsSinkBits;
  r->slowTimer = 0.0f;
  if (sinking) gmGmkPly().sinkFormLeave(p);
}

void qsSink(GM_GMK_QUICKSAND_REC* r, GM_PLY_WORK* p) {
  r->flags |= kGmGmkQsSinking;
  p->extra |= kGmGmkQsSinkBits;
  // In this mode the player is neither landed nor put in state 0; the other slot's player gets a
  // touch bit instead. Slot 0 has such a partner only below stage 28.
  if (p->mode & kQsCoop) {
    GM_PLY_WORK* other = p->slot == 1 ? gmPlyOfSlot(0) : (gmStageNo < 28 ? gmPlyOfSlot(1) : nullptr);
    if (other) other->mode |= kQsLinkedTouch;
  } else if (!gmPlyOnGround(p) || (p->obj.moveFlags & 0x8010u)) {
    gmGmkPly().land(p);
    gmGmkPly().changeState(p, 0);
  }
  gmGmkPly().sinkFormEnter(p);
  qsHeavySteps(p);
}

void qsEnter(GM_GMK_QUICKSAND_REC* r, GM_PLY_WORK* p, float probeY) {
  const GM_OBJ_WORK* o = &p->obj;
  const float x = o->pos.x + float(o->mapBox[0]);
  // Searches up the left foot's column in steps of 8, at most 512 units. With probeY 1003 it
  // starts at 1000; if 992 and 984 are sand and 976 is not, the surface is 984.
  float top = std::floor(probeY / 8.0f) * 8.0f;
  while (top - 8.0f >= probeY - kQsSurfaceScan && qsSand(o, x, top - 8.0f)) top -= 8.0f;
  r->flags |= kGmGmkQsInSand;
  r->surface = int32_t(top);
  const float prevFeet = o->prevPos.y + float(o->mapBox[3]);
  // Feet at or above the surface last frame came in from above and are set on it. A player coming
  // from the side or below starts to sink at once, from the depth of the probe.
  const bool fromAbove = float(r->surface) >= prevFeet;
  r->depth = fromAbove ? float(r->surface) : probeY;
  r->sinkSpeed = kGmGmkQsSinkStart;
  if (fromAbove) {
    qsStand(p, float(r->surface));
  } else {
    qsSink(r, p);
    // Set after qsSink, whose landing test must see the player as he arrived.
    p->obj.moveFlags |= kGmMoveGround;
  }
}

// Keeps the splash at the player's x while it is his current one and the surface lies between his
// head and feet; otherwise it stays where it was last put.
void qsSplashStep(GM_OBJ_WORK* e) {
  GM_GMK_QUICKSAND* q = gQuicksand.get();
  GM_OBJ_WORK* po = gmObjGet(e->parent);
  if (!q || !po || po->kind != kGmObjKindPlayer) return;
  GM_PLY_WORK* p = gmPlyWork(po);
  if (p->slot > 1) return;
  GM_GMK_QUICKSAND_REC& r = q->rec[p->slot];
  const float s = float(r.surface);
  if (r.splash != e->handle || r.surface < 0 || s <= po->pos.y + float(po->mapBox[1]) || s >= qsFeet(po)) return;
  e->pos.x = po->pos.x;
  e->pos.y = s;
}

void qsSplashDestroy(GS_TASK_HEAD* head) {
  auto* e = static_cast<GM_OBJ_WORK*>(head->extra);
  if (GM_GMK_QUICKSAND* q = gQuicksand.get(); q && e) {
    for (GM_GMK_QUICKSAND_REC& r : q->rec)
      if (r.splash == e->handle) r.splash = {};
  }
  gmGmkEffectDestroy(head);
}

// The effect is spawned from the player but no longer follows him, so it stays at height y while
// he sinks. Null when none could be made.
GM_EFF_WORK* qsEffect(int32_t column, GM_PLY_WORK* p, float y) {
  GM_EFF_WORK* e = gmEffSpawnZone(column, &p->obj, gmEffZone);
  if (!e) return nullptr;
  e->obj.flags &= ~kGmObjFollowParent;
  e->obj.pos = GM_VEC3{p->obj.pos.x, y, p->obj.pos.z};
  return e;
}

void qsWade(GM_GMK_QUICKSAND_REC* r, GM_PLY_WORK* p) {
  const GM_OBJ_WORK* o = &p->obj;
  const float s = float(r->surface);
  if (!(s > o->pos.y + float(o->mapBox[1]) && s < qsFeet(o))) return;
  // One live splash for a player at a time, and no new one while he is carried or in state 0.
  if ((p->status & kGmPlyStCarried) || p->state == 0 || gmObjGet(r->splash)) return;
  GM_EFF_WORK* e = qsEffect(kQsWadeEffect, p, s);
  if (!e) return;
  e->obj.main2 = qsSplashStep;
  e->obj.task->destroy = qsSplashDestroy;
  r->splash = gmObjHandle(&e->obj);
}

// One frame of a player in sand whose two foot cells are sand.
void qsInSand(GM_GMK_QUICKSAND_REC* r, GM_PLY_WORK* p) {
  GM_OBJ_WORK* o = &p->obj;
  const float step = gmObjSys.timeStep;
  if (!(r->flags & kGmGmkQsSinking)) {
    const float v = std::max(std::fabs(o->speed.x), std::fabs(o->groundSpeed));
    if (v <= kGmGmkQsStandSpeed) {
      // With a time step of 1, slow frames 1 to 3 keep him on the surface and the fourth starts
      // the sinking. A fast frame in between restarts the count.
      r->slowTimer += step;
      if (r->slowTimer >= kGmGmkQsSlowFrames) {
        qsSink(r, p);
      } else {
        qsStand(p, float(r->surface));
      }
    } else {
      qsStand(p, float(r->surface));
      r->slowTimer = 0.0f;
    }
  }
  // Tested anew rather than as an else, so the frame that starts the sinking also takes its first
  // step down.
  if (r->flags & kGmGmkQsSinking) {
    qsHeavySteps(p);
    if ((o->moveFlags & 0x10u) && o->speed.y < 0.0f) {
      // Jumping out: the feet never lie deeper than they are now.
      r->depth = std::max(qsFeet(o), float(r->surface));
      r->sinkSpeed = kGmGmkQsSinkStart;
      if (std::fabs(o->speed.x) > p->airLimit) {
        const float over = std::clamp(std::fabs(o->groundSpeed) - p->airLimit, 0.0f, 0.1f);
        o->speed.x = gmDecelZero(o->speed.x, over * step);
      }
    } else if (p->state != 24) {
      // The depth grows by 0.05, 0.06, 0.07 and so on, 0.18 after three frames; the speed reaches
      // its cap of 0.5 after 45 steps.
      r->depth += r->sinkSpeed;
      r->sinkSpeed = std::min(r->sinkSpeed + kGmGmkQsSinkGrow, kGmGmkQsSinkMax);
      qsStand(p, r->depth);
      // Ground speed above runTop is taken off by at most 0.1 a frame, so a fast player slows
      // gradually.
      const float over = std::fabs(o->groundSpeed) - p->runTop;
      if (over > 0.0f) o->groundSpeed = gmDecelZero(o->groundSpeed, std::min(over, 0.1f));
    }
  }
  qsWade(r, p);
}

void qsCollide(GM_GMK_QUICKSAND_REC* r, GM_PLY_WORK* p) {
  GM_OBJ_WORK* o = &p->obj;
  // A carried player stops sinking but keeps his in-sand flag and surface, so if he is let go in
  // the same sand he goes on through qsInSand without entering anew.
  if ((p->status & kGmPlyStCarried) || gmObjGet(p->holder)) {
    if (r->flags & kGmGmkQsInSand) qsSinkEnd(r, p);
    return;
  }
  if (p->state >= 46 && p->state <= 51) return;
  const float left = o->pos.x + float(o->mapBox[0]), right = o->pos.x + float(o->mapBox[2]);
  if (gmPlyOnGround(p)) {
    // The sinking flag has to be read before qsSinkEnd clears it: ground under a player who was
    // not sinking does not kill.
    if (r->flags & kGmGmkQsSinking) {
      const float feet = qsFeet(o);
      if (qsSand(o, left, feet) || qsSand(o, right, feet)) r->flags |= kGmGmkQsDied;
    }
    qsSinkEnd(r, p);
    r->flags &= ~kGmGmkQsInSand;
    r->surface = -1;
    r->slowTimer = 0.0f;
    return;
  }
  // Both lower corners must find sand one unit below the feet. With one corner on sand a player
  // does not enter, and one already in sand leaves.
  const float probe = qsFeet(o) + 1.0f;
  const bool both = qsSand(o, left, probe) && qsSand(o, right, probe);
  if (!(r->flags & kGmGmkQsInSand)) {
    if (both) qsEnter(r, p, probe);
    return;
  }
  if (both) {
    qsInSand(r, p);
    return;
  }
  // Feet at or above the surface mean he left through the top; leaving deeper down shows no
  // effect.
  if (qsFeet(o) <= float(r->surface)) qsEffect(kQsJumpOutEffect, p, float(r->surface));
  qsSinkEnd(r, p);
  r->flags &= ~kGmGmkQsInSand;
  r->surface = -1;
}

// Clears the flag before the state change, so one death is given once, even if the player has
// gone.
void qsRecordStep(GM_GMK_QUICKSAND*, GM_GMK_QUICKSAND_REC* r) {
  if (!(r->flags & kGmGmkQsDied)) return;
  r->flags &= ~kGmGmkQsDied;
  if (GM_PLY_WORK* p = qsPlayer(r)) gmGmkPly().changeState(p, kQsDeathState);
}

void qsMain(GM_OBJ_WORK* o) {
  GM_GMK_QUICKSAND* q = gmGmkWork<GM_GMK_QUICKSAND>(o);
  for (GM_GMK_QUICKSAND_REC& r : q->rec)
    if (r.step) r.step(q, &r);
}

void qsStart(GM_OBJ_WORK* o) {
  GM_GMK_QUICKSAND* q = gmGmkWork<GM_GMK_QUICKSAND>(o);
  for (int s = 0; s < 2; ++s) {
    GM_GMK_QUICKSAND_REC& r = q->rec[s];
    GM_PLY_WORK* p = gmPlyOfSlot(s);
    r = GM_GMK_QUICKSAND_REC{};
    r.player = gmObjHandle(p ? &p->obj : nullptr);
    r.surface = -1;
    r.depth = -1.0f;
    r.sinkSpeed = kGmGmkQsSinkStart;
    r.step = qsRecordStep;
    if (!p) continue;
    // Without this test a player who already has the sand collision would have it saved as his
    // own, and qsDestroy would put it back.
    if (p->obj.mapCollide != gmGmkQuicksandCollide) gQsOwnCollide[s] = p->obj.mapCollide;
    p->obj.mapCollide = gmGmkQuicksandCollide;
  }
  o->main2 = qsMain;
}

void qsDestroy(GS_TASK_HEAD* head) {
  auto* o = static_cast<GM_OBJ_WORK*>(head->extra);
  if (o && gQuicksand.get() == gmGmkWork<GM_GMK_QUICKSAND>(o)) {
    GM_GMK_QUICKSAND* q = gmGmkWork<GM_GMK_QUICKSAND>(o);
    for (int s = 0; s < 2; ++s) {
      GM_PLY_WORK* p = qsPlayer(&q->rec[s]);
      // A player whose collision has been replaced by another since set-up keeps that one.
      if (!p || p->obj.mapCollide != gmGmkQuicksandCollide) continue;
      // A player sinking when the sand goes leaves the bogged-down form.
      if (q->rec[s].flags & kGmGmkQsInSand) qsSinkEnd(&q->rec[s], p);
      p->obj.mapCollide = gQsOwnCollide[s];
      gQsOwnCollide[s] = nullptr;
    }
  }
  if (o) gQuicksand.forget(o);
  gmStageObjRelease(head);
}

}  // namespace

bool gmGmkQuicksandIsSand(float x, float y, int layer) {
  // gmMapGetAttr takes y before x.
  return (gmMapAttrToFlags(gmMapGetAttr(y, x, layer)) & kGmGmkSandHitBit) != 0;
}

GM_OBJ_WORK* gmGmkQuicksandCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_GMK_CREATE c;
  c.priority = kGmGmkCarrierPriority;
  c.objSet = kGmObjDefeated | kGmObjNoCull;
  c.dispSet = kGmDispHidden;
  GM_GMK_QUICKSAND* q = gmGmkCreate<GM_GMK_QUICKSAND>(rec, x, y, c);
  if (!q) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(q);
  for (int i = 0; i < 3; ++i) gmGmkBoxOff(o, i);
  for (GM_GMK_QUICKSAND_REC& r : q->rec) r = GM_GMK_QUICKSAND_REC{};
  gQuicksand.set(q);
  // Until qsStart runs, the records have no step and no player, so the collision function and
  // qsMain have nothing to work on.
  o->main2 = qsStart;
  o->task->destroy = qsDestroy;
  return o;
}

void gmGmkQuicksandCollide(GM_OBJ_WORK* o) {
  o->rideOn = {};
  gmObjMapMoveStepped(o);
  GM_GMK_QUICKSAND* q = gQuicksand.get();
  if (!q || o->kind != kGmObjKindPlayer) return;
  GM_PLY_WORK* p = gmPlyWork(o);
  // The handle must match too: a player object made after set-up in the same slot gets just the
  // ordinary map move.
  if (p->slot > 1 || q->rec[p->slot].player != o->handle) return;
  qsCollide(&q->rec[p->slot], p);
}

GM_GMK_QUICKSAND* gmGmkQuicksand() { return gQuicksand.get(); }
