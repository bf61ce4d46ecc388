/*
 * The cannon runs as a small state machine: idle, aim, cool down, return and idle again.
 * gmGmkCannonCatch, called by the touch box, only records the caught player and starts the entry;
 * cannonIdle sees that handle and moves on to aiming once the player has sunk in. The solid is
 * switched off and on along the way so that it does not block a player going in or out.
 * cannonIdleSet is the common way back: it resets the barrel, the caught handle, the solid and the
 * catch box. The models come from a shared set given through gmGmkCannonSetModels, which has to be
 * called before a cannon is created.
 */
#include "game/gimmicks/casino/gmGmkCannon.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "framework/gsSnd.h"
#include "game/gimmicks/common/gmGmkPly.h"
#include "game/gimmicks/common/gmGmkTouchBox.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmSolid.h"
#include "game/player/base/gmPlyState.h"
#include "graphics/qxMath.h"

namespace {

const GM_MODEL* gCannonSet = nullptr;
int32_t gCannonSetCount = 0;

constexpr int16_t kCannonTurn = 342;
constexpr int32_t kCannonState = 113;
constexpr int32_t kCannonDropMotion = 31;
constexpr uint32_t kCannonFired = 0x8000;  // stage-object flag from the shot until idle
constexpr uint32_t kCannonSolidFlags = 0x8000060;
// The catch box starts 8 above the solid's top at -30, so a player coming down meets it first.
constexpr int16_t kCatchLeft = -12, kCatchTop = -38, kCatchRight = 12, kCatchBottom = -6;

struct CANNON_BASE {
  GM_EFF_WORK eff;
  GM_MODEL model;
};

void cannonIdle(GM_GMK_CANNON* w);
void cannonAim(GM_GMK_CANNON* w);
void cannonCoolDown(GM_GMK_CANNON* w);
void cannonReturn(GM_GMK_CANNON* w);

GM_PLY_WORK* cannonCaught(const GM_GMK_CANNON* w) { return gmGmkPlayerOf(w->caught); }

void cannonSolidOn(GM_GMK_CANNON* w) {
  GM_SOLID& s = w->so.solid;
  s.owner = &w->so.obj;
  s.width = 24;
  s.height = 56;
  s.boxLeft = -12;
  s.boxTop = -30;
  s.flags |= kCannonSolidFlags;
}
void cannonSolidOff(GM_GMK_CANNON* w) { w->so.solid.owner = nullptr; }

// The step stops at the target instead of passing it: from 300 towards 0 the barrel goes to 0, not
// -42. cannonAim and cannonReturn compare for equality and would not settle otherwise.
void cannonTurn(GM_GMK_CANNON* w) {
  if (w->target > w->barrel)
    w->barrel = int16_t(std::min<int32_t>(w->barrel + kCannonTurn, w->target));
  else if (w->target < w->barrel)
    w->barrel = int16_t(std::max<int32_t>(w->barrel - kCannonTurn, w->target));
}

void cannonIdleSet(GM_GMK_CANNON* w) {
  GM_OBJ_WORK* o = &w->so.obj;
  cannonSolidOn(w);
  gmGmkBoxOff(o, 0);
  gmGmkBoxOff(o, 1);
  GM_HIT_BOX& b = w->so.box[2];
  gmHitBoxInit(&b, kCatchLeft, kCatchTop, kCatchRight, kCatchBottom);
  gmGmkTouchBox(&b, 0, 1, gmGmkCannonCatch);
  o->flags &= ~kGmObjDefeated;
  w->so.stageFlags &= ~kCannonFired;
  w->caught = {};
  w->target = w->barrel = 0;
  o->angle[2] = 0;
  w->state = cannonIdle;
}

void cannonIdle(GM_GMK_CANNON* w) {
  // The solid would hold up a player dropping in with this motion, so it is off for as long as the
  // motion lasts.
  const GM_PLY_WORK* lead = gmPlyOfSlot(0);
  if (lead && lead->motion == kCannonDropMotion)
    cannonSolidOff(w);
  else
    cannonSolidOn(w);
  GM_PLY_WORK* p = cannonCaught(w);
  if (!p) return;
  // With the box off nobody else is caught; cannonIdleSet sets it up again.
  w->so.box[2].flags &= ~kGmHitActive;
  if (!lead || lead->state != kCannonState) {
    cannonIdleSet(w);
    return;
  }
  // y grows downwards, so aiming waits until the player has sunk to the cannon's own height.
  if (p->obj.pos.y >= w->so.obj.pos.y) w->state = cannonAim;
}

void cannonFire(GM_GMK_CANNON* w, GM_PLY_WORK* p) {
  const QX_ANGLE a = QX_ANGLE(uint16_t(w->barrel));
  if (GM_EFF_WORK* e = gmEffSpawn(23, &p->obj)) {
    e->obj.angle[2] = uint16_t(w->barrel);
    e->obj.pos.x += 32.0f * qxSinAngle(a);
    e->obj.pos.y -= 32.0f * qxCosAngle(a);
  }
  const float speed = float(w->shotSpeed);
  // Barrel angle 0 points up while the sine and cosine count from the right, hence the quarter
  // turn less. At barrel 0 and speed 15 the shot is (0, -15).
  gmGmkPly().cannonFire(p, qxCosAngle(a - 0x4000) * speed, qxSinAngle(a - 0x4000) * speed);
  w->so.stageFlags |= kCannonFired;
  cannonSolidOff(w);
  w->counter = 0;
  w->state = cannonCoolDown;
  cannonCoolDown(w);
  gsSndPlayCue(nullptr, "Cannon2", 0);
  gmGmkRumble(0, 0x2000, 30.0f);
}

void cannonAim(GM_GMK_CANNON* w) {
  GM_PLY_WORK* p = cannonCaught(w);
  if (!p) {
    cannonIdleSet(w);
    return;
  }
  // Taken before the target can change, so a new target is accepted only with the barrel at rest,
  // and a fire press during a turn is ignored.
  const bool wasThere = w->barrel == w->target;
  if (wasThere) {
    int32_t t = w->target;
    if (p->held & 0x8)
      t += kGmGmkCannonStep;
    else if (p->held & 0x4)
      t -= kGmGmkCannonStep;
    t = std::clamp<int32_t>(t, -kGmGmkCannonLimit, kGmGmkCannonLimit);
    // At the limit the clamped target stays the same, so a held direction makes no further sound.
    if (t != w->target) {
      w->target = int16_t(t);
      gsSndPlayCue(nullptr, "Cannon1", 0);
    }
  }
  if (w->barrel != w->target) {
    cannonTurn(w);
    w->so.obj.angle[2] = uint16_t(w->barrel);
    return;
  }
  if (wasThere && (p->pressed & 0x3000)) cannonFire(w, p);
}

void cannonCoolDown(GM_GMK_CANNON* w) {
  ++w->counter;
  // The solid returns only now, which gives the shot player time to get clear. An upright barrel
  // is ready again at once; a tilted one waits until the counter passes 32 and then turns back.
  if (w->counter == 16) {
    cannonSolidOn(w);
    if (w->barrel == 0) {
      w->caught = {};
      cannonIdleSet(w);
      return;
    }
  }
  if (w->counter > 32) {
    w->caught = {};
    w->target = 0;
    w->state = cannonReturn;
  }
}

void cannonReturn(GM_GMK_CANNON* w) {
  cannonTurn(w);
  w->so.obj.angle[2] = uint16_t(w->barrel);
  if (w->barrel == 0) cannonIdleSet(w);
}

void cannonBaseCreate(GM_GMK_CANNON* w) {
  GM_OBJ_WORK* k = &w->so.obj;
  GM_EFF_WORK* e = gmEffCreate(sizeof(CANNON_BASE), nullptr);
  // A full task pool leaves the base out; the cannon works without it.
  if (!e) return;
  auto* b = reinterpret_cast<CANNON_BASE*>(e);
  GM_OBJ_WORK* o = &e->obj;
  gmGmkAttachModel(o, &b->model, gCannonSet, gCannonSetCount, 1, -1);
  // The base must stay put while the barrel turns, so it does not follow its parent and gets a
  // fixed place 30 below it.
  o->flags = (o->flags & ~kGmObjFollowParent) | kGmObjDefeated;
  o->parent = gmObjHandle(k);
  o->pos = GM_VEC3{k->pos.x, k->pos.y + 30.0f, k->pos.z};
  o->moveFlags |= kGmMoveNoMap;
  o->dispFlags &= ~0x100u;
  o->main2 = nullptr;
  o->angle[1] = k->angle[1];
  w->base = gmObjHandle(o);
}

}  // namespace

void gmGmkCannonSetModels(const GM_MODEL* set, int32_t count) {
  gCannonSet = set;
  gCannonSetCount = set ? count : 0;
}

void gmGmkCannonCatch(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  GM_OBJ_WORK* k = own->owner;
  GM_OBJ_WORK* po = other->owner;
  if (!k) return;
  GM_GMK_CANNON* w = gmGmkWork<GM_GMK_CANNON>(k);
  w->touch = 0;
  if (po && po->kind == kGmObjKindPlayer && gmPlyWork(po) == gmPlyOfSlot(0) && po->handle != w->caught) {
    GM_PLY_WORK* p = gmPlyWork(po);
    const bool fromAbove = std::trunc(k->pos.y + float(own->yMin)) > po->pos.y && po->moveDisp.y >= 0.0f;
    if (fromAbove || p->motion == kCannonDropMotion) {
      // The player's box has to fit between the sides of the catch box. With a player box of -6 to
      // 6 the edge differences are -6 and 6, so the centre may lie up to 6 either side of the
      // cannon, and h is 12.
      const int32_t a = own->xMin, d = own->xMax, b = other->xMin, e = other->xMax;
      const int32_t h = std::abs(a - b) + std::abs(d - e);
      const int32_t lo = int32_t(std::trunc(k->pos.x + float(a - b)));
      const int32_t hi = int32_t(std::trunc(k->pos.x + float(d - e)));
      int32_t m = int32_t(std::trunc(po->pos.x));
      const int32_t kk = int32_t(std::trunc(std::fabs(po->moveDisp.x)));
      // A fast player could step over that window, so points h apart are tried in the direction of
      // movement: a move of 30 with h 12 gives 30 / 12 + 1 = 3 tries. Boxes of equal width have h
      // 0 and get one try, without a division by zero.
      const int32_t n = kk != 0 && h != 0 ? kk / h + 1 : 1;
      const int32_t dir = po->moveDisp.x < 0.0f ? -1 : 1;
      for (int32_t i = 0; i < n; ++i) {
        if (lo <= m && m <= hi) {
          w->caught = po->handle;
          gmGmkPly().cannonEnter(p, k);
          gsSndPlayCue(nullptr, "Cannon3", 0);
          break;
        }
        m += h * dir;
      }
      w->touch = 1;
    }
  }
  own->flags &= ~(kGmHitWasHit | kGmHitTouched | kGmHitContact);
}

GM_OBJ_WORK* gmGmkCannonCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_GMK_CANNON* w = gmGmkCreate<GM_GMK_CANNON>(rec, x, y, GM_GMK_CREATE{.moveSet = kGmMoveNoMap, .moveClear = 0});
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  gmGmkAttachModel(o, &w->model, gCannonSet, gCannonSetCount, 0, 3);
  o->angle[1] = 0x8000;
  // cannonBaseCreate copies the position and the facing, so both must be final before it is
  // called.
  o->pos.y -= 4.5f;
  const uint8_t speed = rec ? rec->param[2] : 0;
  // A record value of 0 means the default speed of 15.
  w->shotSpeed = speed ? speed : 15;
  cannonBaseCreate(w);
  cannonIdleSet(w);
  o->main2 = gmGmkRunState<GM_GMK_CANNON>;
  return o;
}
