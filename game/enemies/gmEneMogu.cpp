/*
 * Keeps the enemy hidden until its switch turns on or the player comes near, then leaps it out,
 * lands it and walks it, with main2 holding the step. From the walk it goes to a turn and back, or
 * into a new leap when something blocks its way. The leap, land and walk steps call
 * gmEneMoguSplash, whose in-water bit in the work lets a splash come once per crossing. Splashes
 * stay silent until the first descent sets the second bit.
 */
#include "game/enemies/gmEneMogu.h"

#include "framework/gsSnd.h"
#include "framework/kyRand.h"
#include "game/enemies/gmEneHooks.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/scenery/gmWater.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmObjSys.h"

namespace {

constexpr int32_t kMoguWakeDistSq = 25600;  // 160 units
constexpr int32_t kMoguNearDistSq = 6400;   // 80 units
constexpr int32_t kMoguTurnWait = 216000;
constexpr int32_t kMoguSplashEffect = 79;
constexpr uint32_t kMoguInWater = 0x1;
constexpr uint32_t kMoguSplashOn = 0x2;
constexpr float kMoguWalk = 0.5f;

GM_ENE_MOGU* mogu(GM_OBJ_WORK* o) { return reinterpret_cast<GM_ENE_MOGU*>(o); }
float moguSpeed(GM_OBJ_WORK* o) { return gmEneFacesLeft(o) ? -kMoguWalk : kMoguWalk; }

void moguHide(GM_OBJ_WORK* o);
void moguLeap(GM_OBJ_WORK* o);
void moguLand(GM_OBJ_WORK* o);
void moguWalk(GM_OBJ_WORK* o);
void moguTurn(GM_OBJ_WORK* o);

void moguSplashNow(GM_OBJ_WORK* o) {
  if (!(mogu(o)->splash & kMoguSplashOn)) return;
  gmEffSpawn(kMoguSplashEffect, o);
  gsSndPlayCue(o->cue, "Spray", 0);
}

// Sunk into the ground on all four sides: lifted out.
void moguUnbury(GM_OBJ_WORK* o) {
  if ((o->moveFlags & 0xFu) == 0xFu) o->pos.y -= 16.0f;
}

// Starting at -6 with gravity 0.16, the climb is spent after about 38 frames. landed is cleared so
// that the next descent runs its setup again.
void moguLeapEnter(GM_OBJ_WORK* o) {
  GM_ENE_MOGU* m = mogu(o);
  gmObjSetMotion(o, 4);
  o->speed.y = -6.0f;
  o->gravity = 0.16f;
  o->moveFlags = (o->moveFlags & ~0x5u) | kGmMoveGravity;
  o->pos.y -= 4.0f;
  o->speed.x = moguSpeed(o);
  gmEneMoguSplash(o, 0.0f);
  m->landed = 0;
  o->main2 = moguLeap;
}

void moguHide(GM_OBJ_WORK* o) {
  GM_ENE_MOGU* m = mogu(o);
  const bool wake = m->switchMode ? gmEneSwitchOn(m->switchNo) != 0 : gmEneDistSqToPlayer(o) <= kMoguWakeDistSq;
  if (!wake) return;
  // Tests a point 48 above the unit, as y grows downward: at y 300 a level of 250 counts as under
  // water, 260 does not.
  const int under = gmEneMoguSplash(o, 48.0f);
  if (GM_EFF_WORK* eff = gmEffSpawnExt(under ? 8 : 7, o)) gmEffSetOffset(eff, 0.0f, -30.0f, 0.0f);
  moguLeapEnter(o);
}

void moguLeap(GM_OBJ_WORK* o) {
  GM_ENE_MOGU* m = mogu(o);
  o->speed.x = moguSpeed(o);
  if (o->speed.y > 0.0f) {
    // landed marks that the descent has begun, not that the ground was touched. The flag that
    // turns the map off is cleared here, at the first falling step, and not at take-off.
    if (!m->landed) {
      m->landed = 1;
      gmEneSetMotionLoop(o, 5);
      o->pos.z = gmDepthStandard();
      o->moveFlags &= ~kGmMoveNoMap;
      m->splash |= kMoguSplashOn;
      o->mapBox[0] = -4;
      o->mapBox[1] = -8;
      o->mapBox[2] = 4;
      o->mapBox[3] = -2;
    }
    if (o->moveFlags & 0x4u) {
      gmEneSetFacesLeft(o, !gmEneFacesLeft(o));
      o->speed.x = moguSpeed(o);
    }
  }
  if (m->landed && (o->moveFlags & kGmMoveGround)) {
    gmEneSetMotionByFacing(1, 0, o);
    o->main2 = moguLand;
  }
  gmEneMoguSplash(o, 0.0f);
}

void moguWalkEnter(GM_OBJ_WORK* o) {
  gmEneSetMotionByFacing(7, 6, o);
  o->dispFlags |= kGmDispLoop;
  // A contact bit left from before would send the first walk step straight into a leap.
  o->moveFlags &= ~0x4u;
  o->speed.x = moguSpeed(o);
  o->main2 = moguWalk;
}

void moguLand(GM_OBJ_WORK* o) {
  gmEneMoguSplash(o, 0.0f);
  moguUnbury(o);
  if (gmEneMotionEnded(o)) moguWalkEnter(o);
}

void moguTurnEnter(GM_OBJ_WORK* o) {
  gmEneBlendMotion(o, gmEneFacesLeft(o) ? 3 : 2, false);
  o->main2 = moguTurn;
}

void moguWalk(GM_OBJ_WORK* o) {
  GM_ENE_MOGU* m = mogu(o);
  gmEneMoguSplash(o, 0.0f);
  moguUnbury(o);
  const uint16_t flags = m->e.so.rec ? m->e.so.rec->flags : 0;
  bool turn = false;
  if (flags & 0x2) {
    m->turnCount = kMoguTurnWait;
  } else if (gmEneDistSqToPlayer(o) > kMoguNearDistSq) {
    if (m->turnCount > 0) {
      --m->turnCount;
    } else {
      // Even odds from the process-wide generator, drawn only here.
      turn = float(kyRand()) * (1.0f / 32768.0f) > 0.5f;
      m->turnCount = kMoguTurnWait;
    }
  } else {
    // Zero makes the first step after the player has gone beyond 80 units draw at once; later
    // draws wait out the full 216000 steps.
    m->turnCount = 0;
    const GM_OBJ_WORK* p = gmEnePlayer();
    // Turns when the player is behind. At equal x it turns from left to right but not back, so it
    // does not keep flipping on the spot.
    turn = p && (gmEneFacesLeft(o) ? o->pos.x <= p->pos.x : o->pos.x > p->pos.x);
  }
  if (turn) {
    moguTurnEnter(o);
  } else if (o->moveFlags & 0x4u) {
    moguLeapEnter(o);
  }
}

void moguTurn(GM_OBJ_WORK* o) {
  GM_ENE_MOGU* m = mogu(o);
  gmEneSwimStep(o, kGmEneSwimBuku, m->accel, m->brake);
  if (gmEneMotionEnded(o)) {
    // The facing flips before moguWalkEnter, which picks the walk motion and the sign of the speed
    // from it.
    gmEneSetFacesLeft(o, !gmEneFacesLeft(o));
    moguWalkEnter(o);
  }
}

const GM_ENE_STATE_NAME kMoguStates[] = {{moguHide, "MoguHide"},
                                         {moguLeap, "MoguLeap"},
                                         {moguLand, "MoguLand"},
                                         {moguWalk, "MoguWalk"},
                                         {moguTurn, "MoguTurn"}};

}  // namespace

// Returns 1 under water and also on the call that finds it has come out, 0 when dry or without
// water.
int gmEneMoguSplash(GM_OBJ_WORK* o, float a) {
  if (gmWaterLevel == kGmWaterNone) return 0;
  GM_ENE_MOGU* m = mogu(o);
  if (float(gmWaterLevel) <= o->pos.y - a) {
    if (!(m->splash & kMoguInWater)) moguSplashNow(o);
    m->splash |= kMoguInWater;
    return 1;
  }
  if (!(m->splash & kMoguInWater)) return 0;
  moguSplashNow(o);
  m->splash &= ~kMoguInWater;
  return 1;
}

GM_OBJ_WORK* gmEneMoguCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  gmEneStateNamesAdd(kMoguStates, 5);
  GM_ENE_WORK* e = gmEneCreateKind(rec, x, y, sizeof(GM_ENE_MOGU), {kGmEneMoguMotionSlot, 0});
  if (!e) return nullptr;
  GM_OBJ_WORK* o = gmEneObj(e);
  GM_ENE_MOGU* m = mogu(o);
  m->accel = 0.025f;
  m->brake = 5.0f;
  gmEneBoxesStd(o, 11, -24, 0, 19, -32, 0);
  gmEneWalker(o, -4, -44, 4, -38);
  const GM_ENE_PARAMS p = gmEneParams(rec);
  gmEneFacingAndLimits(o, p, x);
  m->switchMode = (p.flags & 0x4) ? 1 : 0;
  // Clamped to 0 to 64: -3 becomes 0, 100 becomes 64.
  m->switchNo = p.p1 < 0 ? 0 : (p.p1 > 64 ? 64 : p.p1);
  gmObjSoundRenew(o);
  gmEneSetMotionLoop(o, 4);
  o->pos.z = gmDepthLayer(8);
  o->main2 = moguHide;
  return o;
}
