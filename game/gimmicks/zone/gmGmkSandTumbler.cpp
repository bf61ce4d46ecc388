/*
 * Rolls a small object over the ground with the sandstorm's wind, hopping and bouncing, and brings
 * it back at the view's edge while its home is still near. The object itself is hidden: one effect
 * draws it and copies its spin angle, and another trails behind it on the ground. It idles until
 * there is wind, then rolls, and move flag 0x4 throws it into the fling. Each state ends with
 * tumblerViewCheck, which may remove the object, restart the roll or return it to idle.
 */
#include "game/gimmicks/zone/gmGmkSandTumbler.h"

#include <algorithm>
#include <cmath>

#include "game/gimmicks/zone/gmGmkSandstorm.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEffInst.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmObjMath.h"
#include "game/objects/gmObjMove.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmRand.h"

namespace {

constexpr int32_t kTumblerZone = 2;
constexpr int32_t kTumblerLook = 16, kTumblerTrailRight = 18, kTumblerTrailLeft = 17;
constexpr uint32_t kTumblerAir = 0x10;
constexpr uint32_t kTumblerAirborne = 0x8010;
constexpr float kTumblerSpinPerSpeed = 2816.0f;
constexpr int32_t kTumblerSpinStep = 64;

// No sandstorm reads as no wind, so callers that must tell the two apart test gmGmkSandstorm as
// well.
float tumblerWind() {
  const GM_GMK_SANDSTORM* s = gmGmkSandstorm();
  return s ? s->wind : 0.0f;
}

void tumblerDepth(GM_GMK_SAND_TUMBLER* w) {
  GM_OBJ_WORK* o = gmGmkObj(w);
  if (gmEvtRecLayer(w->so.rec) == 1) {
    o->pos.z = gmDepthEntry(22);
    o->flags |= kGmObjLayer1;
  } else {
    o->pos.z = gmDepthEntry(25);
    o->flags &= ~kGmObjLayer1;
  }
}

// The angle grows as a 32-bit sum and the effect takes its low 16 bits, so a sum of 65536 + 5
// shows as 5.
int32_t& tumblerSpinAngle(GM_OBJ_WORK* o) { return o->word[1].i; }
int32_t& tumblerSpin(GM_OBJ_WORK* o) { return o->word[2].i; }

// The spin speed toward the ground speed's: up (down for a leftward roll)
// by 64 a frame step to the target; a target of 0 does not stop it.
void tumblerSpinFollow(GM_OBJ_WORK* o, float groundSpeed, bool zeroStops) {
  // A ground speed of 2 gives a target of 5632, reached from rest in 88 steps of 64 at time step
  // 1.
  const int32_t target = int32_t(groundSpeed * kTumblerSpinPerSpeed);
  const int32_t step = int32_t(float(kTumblerSpinStep) * gmObjSys.timeStep);
  int32_t& spin = tumblerSpin(o);
  if (target == 0 && zeroStops) {
    spin = 0;
  } else if (groundSpeed >= 0.0f) {
    spin += step;
    if (target != 0 && spin > target) spin = target;
  } else {
    spin -= step;
    if (spin < target) spin = target;
  }
}

// Detaches the trail and lets its motion play out before it dies. With a tumbler given, it also
// drifts on at that tumbler's last x movement and the tumbler forgets it.
void tumblerTrailLetGo(GM_OBJ_WORK* e, GM_GMK_SAND_TUMBLER* w) {
  gmObjEffectStop(e);
  e->flags &= ~kGmObjFollowParent;
  e->main = gmObjKillAfterMotion;
  if (w) {
    e->moveFlags &= ~0x2080u;
    e->speed.x = gmGmkObj(w)->moveDisp.x;
    w->trail = {};
  }
}

// Keeps the trail only while its tumbler is on the ground, the wind still blows the way the trail
// was made for, and the tumbler still names it as its trail.
void tumblerTrailMain(GM_OBJ_WORK* e) {
  GM_OBJ_WORK* to = gmObjGet(e->parent);
  GM_GMK_SAND_TUMBLER* w = to && gmGmkType(to) == kGmGmkSandTumblerType ? gmGmkWork<GM_GMK_SAND_TUMBLER>(to) : nullptr;
  const float wind = tumblerWind();
  const bool fits = (e->word[2].i == kTumblerTrailRight && wind > 0.0f) || (e->word[2].i == kTumblerTrailLeft && wind < 0.0f);
  if (w && gmGmkSandstorm() && fits && (to->moveFlags & kGmMoveGround) && w->trail == e->handle) {
    if (e->dispFlags & kGmDispEnded) e->flags |= kGmObjKill;
    return;
  }
  // A trail that has been replaced passes null, so it cannot clear the handle of the newer one.
  tumblerTrailLetGo(e, w && w->trail == e->handle ? w : nullptr);
}

void tumblerTrail(GM_GMK_SAND_TUMBLER* w) {
  GM_OBJ_WORK* o = gmGmkObj(w);
  const float wind = tumblerWind();
  if (!gmGmkSandstorm() || wind == 0.0f || !(o->moveFlags & kGmMoveGround)) return;
  const int32_t column = wind > 0.0f ? kTumblerTrailRight : kTumblerTrailLeft;
  GM_EFF_WORK* e = gmEffSpawnZone(column, o, kTumblerZone);
  if (!e) return;
  // Kept so that tumblerTrailMain can notice the wind turning round.
  e->obj.word[2].i = column;
  e->obj.main = tumblerTrailMain;
  w->trail = gmObjHandle(&e->obj);
}

// Turns the effect with the tumbler and removes it when the tumbler is gone or marked for removal.
// The first call leaves the effect running and later ones freeze it, so only the angle changes
// from then on.
void tumblerSpinMain(GM_OBJ_WORK* e) {
  GM_OBJ_WORK* to = gmObjGet(e->parent);
  if (!to || (to->flags & (kGmObjKill | kGmObjKillNext))) {
    e->flags |= kGmObjKill;
    return;
  }
  e->angle[2] = uint16_t(tumblerSpinAngle(to));
  if (e->word[0].i) e->dispFlags |= kGmDispFrozen;
  e->word[0].i = 1;
}

// Starts or restarts the roll, also after a fling, so the z movement is cleared and the depth set
// again. The random hop delay is 15 to 46 and the wind factor 1.1 to 1.4, which keeps several
// tumblers from moving in step.
void tumblerStart(GM_GMK_SAND_TUMBLER* w) {
  GM_OBJ_WORK* o = gmGmkObj(w);
  o->speed.z = 0.0f;
  o->accel.z = 0.0f;
  w->hopTimer = int32_t(gmRand2() & 31u) + 15;
  w->windFactor = 1.1f + float(gmRand2() & 15u) * 0.02f;
  w->state = gmGmkSandTumblerRoll;
  o->moveFlags = (o->moveFlags & ~0x8110u) | kGmMoveGravity;
  tumblerDepth(w);
  if (o->moveFlags & kGmMoveGround) tumblerTrail(w);
}

// Acts only once the tumbler is more than 32 outside the view. If its home is out of range too it
// is removed; otherwise wind brings it back and calm returns a resting one to idle.
void tumblerViewCheck(GM_GMK_SAND_TUMBLER* w) {
  GM_OBJ_WORK* o = gmGmkObj(w);
  if (!gmViewIsOutside(o->pos.x, o->pos.y, 32, 0, 0, 0, 0)) return;
  if (gmViewIsOutside(w->home.x, w->home.y, o->viewMargin, o->viewLeftIn, o->viewTopIn, o->viewRightOut,
                      o->viewBottomOut)) {
    o->flags |= kGmObjKill;
    w->state = nullptr;
    return;
  }
  const float wind = tumblerWind();
  if (wind != 0.0f) {
    // It enters from the side the wind blows from: with the view's left at 1000 and wind to the
    // right, at 968.
    o->pos.x = wind > 0.0f ? gmScrollOriginX() - 32.0f : gmScrollOriginX() + gmCameraZoomWidthMax() + 32.0f;
    o->pos.y = w->home.y;
    // Without this the jump across the view would count as movement.
    o->prevPos = o->pos;
    tumblerStart(w);
  } else if ((o->moveFlags & kGmMoveGround) && o->groundSpeed == 0.0f && w->state != gmGmkSandTumblerIdle) {
    gmGmkSandTumblerInit(w);
  }
}

}  // namespace

GM_OBJ_WORK* gmGmkSandTumblerCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  // Culling is off because tumblerViewCheck decides on removal by the home position, not by where
  // the tumbler has rolled.
  GM_GMK_CREATE c;
  c.objSet = kGmObjDefeated | kGmObjNoCull;
  c.dispSet = kGmDispHidden;
  c.moveSet = kGmMoveGravity | kGmMoveGroundSpeed;
  c.moveClear = kGmMoveNoMoveCb | kGmMoveNoMap;
  GM_GMK_SAND_TUMBLER* w = gmGmkCreate<GM_GMK_SAND_TUMBLER>(rec, x, y, c);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  for (int i = 0; i < 3; ++i) gmGmkBoxOff(o, i);
  tumblerDepth(w);
  o->mapBox[0] = -2;
  o->mapBox[1] = -4;
  o->mapBox[2] = 2;
  o->mapBox[3] = 0;
  w->home = o->pos;
  o->move = gmObjMove;
  o->main2 = gmGmkRunState<GM_GMK_SAND_TUMBLER>;
  gmGmkSandTumblerInit(w);
  // If the effect cannot be made, the tumbler still rolls, but unseen.
  if (GM_EFF_WORK* e = gmEffSpawnZone(kTumblerLook, o, kTumblerZone)) {
    e->obj.flags |= kGmObjFollowParent | kGmObjNoCull | kGmObjDefeated;
    e->obj.moveFlags |= kGmMoveNoMoveCb;
    e->obj.main = tumblerSpinMain;
    e->obj.word[0].i = 0;
    w->tumble = gmObjHandle(&e->obj);
  }
  return o;
}

// Stops the movement but keeps the position, so it also serves to put a tumbler to rest where it
// lies.
void gmGmkSandTumblerInit(GM_GMK_SAND_TUMBLER* w) {
  GM_OBJ_WORK* o = gmGmkObj(w);
  o->speed = GM_VEC3{};
  o->accel.z = 0.0f;
  o->groundSpeed = 0.0f;
  w->state = gmGmkSandTumblerIdle;
  o->moveFlags = (o->moveFlags & ~0x8110u) | kGmMoveGravity;
  tumblerDepth(w);
}

void gmGmkSandTumblerIdle(GM_GMK_SAND_TUMBLER* w) {
  if (gmGmkSandstorm() && tumblerWind() != 0.0f) tumblerStart(w);
  tumblerViewCheck(w);
}

void gmGmkSandTumblerRoll(GM_GMK_SAND_TUMBLER* w) {
  GM_OBJ_WORK* o = gmGmkObj(w);
  const float dt = gmObjSys.timeStep;
  if (o->moveFlags & kGmMoveGround) {
    if (!(o->moveFlags & kGmMoveWasGround)) {
      // Called before the bounce clears the ground flag, which tumblerTrail requires.
      tumblerTrail(w);
      if (o->moveDisp.y >= 0.5f) {
        o->moveFlags &= ~kGmMoveGround;
        // Each bounce gives back half the fall: landing at 3 sends it up at 1.5. A fall below 0.5
        // ends the bouncing and leaves it on the ground.
        o->speed.y = -0.5f * o->moveDisp.y;
      } else {
        o->moveFlags &= ~kTumblerAirborne;
        o->speed.x = o->speed.y = 0.0f;
      }
    }
  } else if (!(o->moveFlags & kTumblerAir)) {
    // It has run off an edge without hopping, so it carries its ground speed into the air and
    // starts to fall from zero.
    o->speed.x = o->groundSpeed;
    o->moveFlags |= kTumblerAirborne;
    o->speed.y = 0.0f;
  }
  if (const GM_GMK_SANDSTORM* s = gmGmkSandstorm()) {
    if (s->veilLevel == 0) {
      o->groundSpeed = gmDecelZero(o->groundSpeed, 0.4f * dt);
      int32_t& spin = tumblerSpin(o);
      const int32_t step = int32_t(float(kTumblerSpinStep) * dt);
      // Moves the spin toward 0 from either side without crossing it: 40 and -40 both become 0 at
      // time step 1.
      spin = spin > 0 ? std::max(spin - step, 0) : std::min(spin + step, 0);
    } else {
      o->groundSpeed = s->wind * w->windFactor;
      tumblerSpinFollow(o, o->groundSpeed, false);
      // The timer is lowered last in the test, so it runs only on the ground and outside veil
      // levels 0, 1 and 5. A hop rises at half the ground speed, 2 for a speed of 4.
      if (s->veilLevel != 1 && s->veilLevel != 5 && (o->moveFlags & kGmMoveGround) && --w->hopTimer <= 0) {
        o->moveFlags = (o->moveFlags & ~kGmMoveGround) | 0x8090u;
        w->hopTimer = int32_t(gmRand2() & 31u) + 15;
        o->speed.y = -0.5f * std::fabs(o->groundSpeed);
      }
    }
  }
  tumblerSpinAngle(o) += tumblerSpin(o);
  if (o->groundSpeed < 0.0f) {
    o->dispFlags |= kGmDispMirrorX;
  } else {
    o->dispFlags &= ~kGmDispMirrorX;
  }
  // Tested again because the hop above may have just cleared the ground flag. In the air the x
  // speed keeps following groundSpeed.
  if (!(o->moveFlags & kGmMoveGround)) o->speed.x = o->groundSpeed;
  if (o->moveFlags & 0x4u) {
    o->speed.x = 0.0f;
    o->speed.y = -1.5f;
    o->moveFlags = (o->moveFlags & ~(kGmMoveContacts | kGmMoveWasGround)) | 0x8190u;
    o->accel.z = 0.5f;
    w->state = gmGmkSandTumblerFling;
  }
  tumblerViewCheck(w);
}

// Lets the wind push the tumbler at up to half its speed while it moves along z, until it is 16
// past depth entry 25. It has no landing of its own, so the fling ends only through
// tumblerViewCheck.
void gmGmkSandTumblerFling(GM_GMK_SAND_TUMBLER* w) {
  GM_OBJ_WORK* o = gmGmkObj(w);
  const float dt = gmObjSys.timeStep;
  if (const GM_GMK_SANDSTORM* s = gmGmkSandstorm()) {
    if (s->wind != 0.0f) {
      o->speed.x = gmAccelLimit(o->speed.x, s->wind > 0.0f ? 0.2f : -0.2f, std::fabs(s->wind) * 0.5f);
    } else {
      o->speed.x = gmDecelZero(o->speed.x, 0.2f * dt);
    }
    tumblerSpinFollow(o, s->wind * w->windFactor, true);
    tumblerSpinAngle(o) += tumblerSpin(o);
  }
  // From the 0.5 acceleration set at the start, z speed is held at 2 once it gets there.
  if (o->speed.z >= 2.0f) {
    o->speed.z = 2.0f;
    o->accel.z = 0.0f;
  }
  if (o->pos.z >= gmDepthEntry(25) + 16.0f) {
    o->speed.z = 0.0f;
    o->accel.z = 0.0f;
  }
  tumblerViewCheck(w);
}
