/*
 * Runs a water enemy as a chain of per-frame states held in main2. pirSwim and pirTurn patrol
 * between two bounds; when gmEnePiranaReach finds a player, pirWindUp and pirLunge attack, then
 * pirReturn and pirSwimBack bring the fish to homePos and the patrol starts again. aimSpeedX and
 * aimSpeedY hold the planned course, which the move functions apply or drop on contact, and
 * gmEnePiranaPitch tilts the body to the resulting speed. The trail effect runs its own step and
 * reaches the fish through its parent handle.
 */
#include "game/enemies/gmEnePirana.h"

#include <algorithm>
#include <cmath>

#include "framework/gsSnd.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/base/gmMain.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEffInst.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmObjMath.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmStageHooks.h"
#include "game/player/base/gmPlyWork.h"
#include "graphics/qxTrig.h"

namespace {

constexpr float kPirDepthBelow = 25.0f;
constexpr float kPirSwim = 0.5f;
constexpr float kPirLunge = 3.5f;
constexpr float kDegToAngle = 182.04443f;
constexpr int32_t kPirMouthLeft = 11;
constexpr int32_t kPirMouthRight = 16;
constexpr uint32_t kPirEffTurnsZ = 0x400000;
constexpr uint32_t kPirNoLockOn = 0x8000;

GM_ENE_PIRANA* pir(GM_OBJ_WORK* o) { return reinterpret_cast<GM_ENE_PIRANA*>(o); }
bool left(const GM_OBJ_WORK* o) { return gmEneFacesLeft(o); }
float facingSign(const GM_OBJ_WORK* o) { return left(o) ? -1.0f : 1.0f; }
float leftBound(const GM_OBJ_WORK* o) { return float(o->word[kGmEneSecondTimer].i); }
float rightBound(const GM_OBJ_WORK* o) { return float(o->word[kGmEneKindFlags].i); }
// World y grows downward, so this is the smallest y allowed: with the water level at 400 the fish
// stays at 425 or more.
float surfaceFloor() { return float(gmStageWaterLevel) + kPirDepthBelow; }

void pirSwim(GM_OBJ_WORK* o);
void pirTurn(GM_OBJ_WORK* o);
void pirWindUpEnter(GM_OBJ_WORK* o);
void pirWindUp(GM_OBJ_WORK* o);
void pirLunge(GM_OBJ_WORK* o);
void pirReturn(GM_OBJ_WORK* o);
void pirSwimBack(GM_OBJ_WORK* o);

void pirMapBox(GM_OBJ_WORK* o, int16_t x0, int16_t y0, int16_t x1, int16_t y1) {
  o->mapBox[0] = x0;
  o->mapBox[1] = y0;
  o->mapBox[2] = x1;
  o->mapBox[3] = y1;
}

// The mouth's world translation (node space: y grows upward).
GM_VEC3 pirMouth(GM_OBJ_WORK* o) {
  GM_ENE_PIRANA* p = pir(o);
  // The node follows the facing saved when the trail started, not the current one, so a trail
  // keeps its side for its whole life.
  const KY_MATRIX* m = gmSnmNode(&p->snm, (p->trailFacing & 0x1) ? kPirMouthLeft : kPirMouthRight);
  return GM_VEC3{m->m[12], m->m[13], m->m[14]};
}

void pirTrailStep(GM_OBJ_WORK* eff) {
  GM_OBJ_WORK* o = gmObjGet(eff->parent);
  if (o) {
    const GM_VEC3 m = pirMouth(o);
    // The y sign is flipped into world space first: node y -490 with the fish at y 500 gives an
    // offset of -10, above its position.
    gmEffSetOffset(reinterpret_cast<GM_EFF_WORK*>(eff), m.x - o->pos.x, -m.y - o->pos.y, m.z - o->pos.z);
    const uint16_t a = uint16_t(QX_ANGLE(pir(o)->pitchTarget * kDegToAngle));
    GM_EFF_INST& inst = reinterpret_cast<GM_EFF_WORK*>(eff)->inst;
    if (eff->dispFlags & kPirEffTurnsZ) {
      inst.angle[2] = a;
    } else {
      inst.angle[0] = uint16_t(-a);
    }
  }
  if (eff->dispFlags & kGmDispEnded) eff->flags |= kGmObjKill;
}

void pirTrailStart(GM_OBJ_WORK* o, int32_t right, int32_t leftId) {
  GM_ENE_PIRANA* p = pir(o);
  // One trail at a time: while the old one lives this does nothing, so callers that change side or
  // effect call pirTrailStop first.
  if (gmObjGet(p->trailEff)) return;
  GM_EFF_WORK* eff = gmEffSpawnExt(left(o) ? leftId : right, o);
  if (!eff) return;
  p->trailEff = gmObjHandle(&eff->obj);
  eff->obj.main2 = pirTrailStep;
  p->trailFacing = o->dispFlags;
}
void pirTrailStart(GM_OBJ_WORK* o) { pirTrailStart(o, 42, 43); }

// A trail that has ended by itself reads as none: nothing is left to stop.
void pirTrailStop(GM_OBJ_WORK* o) {
  GM_ENE_PIRANA* p = pir(o);
  if (GM_OBJ_WORK* eff = gmObjGet(p->trailEff)) gmObjEffectStop(eff);
  p->trailEff = GM_OBJ_HANDLE{};
}

void pirWrap(float& deg) {
  if (deg > 360.0f) deg -= 360.0f;
  if (deg < 0.0f) deg += 360.0f;
}

void pirKeepUnder(GM_OBJ_WORK* o) {
  if (o->pos.y < surfaceFloor()) o->pos.y = surfaceFloor();
}

// One frame of the patrol; 1 asks for a turn.
int pirSwimMove(GM_OBJ_WORK* o) {
  GM_ENE_PIRANA* p = pir(o);
  pirKeepUnder(o);
  const bool l = left(o);
  const float s = facingSign(o);
  const int32_t turn = l ? 3 : 2;
  const float bound = l ? leftBound(o) : rightBound(o);
  const int32_t mo = gmEneMotion(o);
  const float f = gmEneMotionFrame(o);
  float& vx = o->speed.x;
  int r = 0;
  // Late in the turn motion the facing has not flipped yet, so the push goes against it and the
  // fish already gathers speed the new way.
  if (mo == turn && f >= 95.0f) {
    vx = gmAccelLimit(vx, -s * p->accel, kPirSwim);
  } else if (l ? o->pos.x <= bound + p->endMargin : o->pos.x >= bound - p->endMargin) {
    // From frame 30 the speed drops by accel a frame: 0.5 at 1/130 takes 65 frames, up to frame
    // 95. The distance is 30 x 0.5 = 15 plus about 16.25 while braking, which is the 31.25 of
    // endMargin.
    if (mo == turn && f >= 30.0f) vx = gmDecelZero(vx, p->accel);
    if (vx == 0.0f && (l ? o->pos.x > bound : o->pos.x < bound)) {
      vx = l ? std::max(bound - o->pos.x, -p->accel) : std::min(bound - o->pos.x, p->accel);
    }
    r = 1;
  } else if (s * vx < kPirSwim) {
    vx = gmAccelLimit(vx, s * p->accel, kPirSwim);
  }
  gmEnePiranaPitch(o);
  return r;
}

// Ends the vertical move once the fish has reached the home y in its direction of travel. aimToo
// is needed on the way back, as pirReturnMove reloads speed.y from aimSpeedY on each step.
void pirClearAtHomeY(GM_OBJ_WORK* o, bool aimToo) {
  GM_ENE_PIRANA* p = pir(o);
  const float vy = o->speed.y;
  if ((vy > 0.0f && o->pos.y >= p->homePos[1]) || (vy < 0.0f && o->pos.y <= p->homePos[1])) {
    o->speed.y = 0.0f;
    if (aimToo) p->aimSpeedY = 0.0f;
  }
}

void pirSwimEnter(GM_OBJ_WORK* o) {
  gmEneSetMotionByFacing(1, 0, o);
  o->dispFlags |= kGmDispLoop;
  o->moveFlags &= ~kGmMoveNoMap;
  pirMapBox(o, -15, -30, 15, 20);
  o->speed.x = facingSign(o) * kPirSwim;
  pirTrailStart(o);
  o->main2 = pirSwim;
}

void pirSwim(GM_OBJ_WORK* o) {
  GM_ENE_PIRANA* p = pir(o);
  const int turn = pirSwimMove(o);
  pirClearAtHomeY(o, false);
  if (turn) {
    gmEneBlendMotion(o, left(o) ? 3 : 2, false);
    o->speed.y = 0.0f;
    o->main2 = pirTurn;
    return;
  }
  if (p->attackOn == 1 && p->pitchNow == 0.0f) {
    p->pitchRun = 0.0f;
    if (gmEnePiranaReach(o)) o->main2 = pirWindUpEnter;
  }
}

void pirTurn(GM_OBJ_WORK* o) {
  GM_ENE_PIRANA* p = pir(o);
  pirSwimMove(o);
  // Up to frame 30, where the braking begins, the turn can still be broken off for an attack.
  if (p->attackOn == 1 && gmEneMotionFrame(o) <= 30.0f && gmEnePiranaReach(o)) {
    o->main2 = pirWindUpEnter;
    return;
  }
  if (!gmEneMotionEnded(o)) return;
  gmEneSetFacesLeft(o, !left(o));
  // The old trail belongs to the old side, and pirSwimEnter cannot start a new one while it lives.
  pirTrailStop(o);
  pirSwimEnter(o);
}

void pirWindUpEnter(GM_OBJ_WORK* o) {
  gmEneSetMotionByFacing(5, 4, o);
  // Double speed for the wind-up only; pirWindUp sets it back to 1 before the lunge.
  if (o->model) o->model->motionSpeed[0] = 2.0f;
  // The box reaches 55 ahead instead of 15 and keeps that size through the lunge, until
  // pirReturnEnter shrinks it again.
  if (left(o)) {
    pirMapBox(o, -55, -30, 15, 25);
  } else {
    pirMapBox(o, -15, -30, 55, 25);
  }
  o->moveFlags &= ~kGmMoveNoMap;
  o->speed.x = o->speed.y = 0.0f;
  o->main2 = pirWindUp;
}

// Aims once, at the player's position at this moment; the lunge does not home in. Without a player
// in the slot both aims stay 0 and the fish goes straight ahead at 3.5.
void pirLungeEnter(GM_OBJ_WORK* o) {
  GM_ENE_PIRANA* p = pir(o);
  gmEneSetMotionByFacing(7, 6, o);
  o->dispFlags |= kGmDispLoop;
  p->aimSpeedX = 0.0f;
  float vy = 0.0f;
  if (const GM_OBJ_WORK* t = gmPlayerObjects[p->targetSlot & 1]) {
    const float dx = t->pos.x - o->pos.x;
    const float dy = t->pos.y - o->pos.y;
    if (std::fabs(dy) > std::fabs(dx)) {
      vy = dy > 0.0f ? kPirLunge : -kPirLunge;
      // Steep case, the larger part gets 3.5: dx 30, dy 40 gives 3.5 down and 30 x 3.5 / 40 =
      // 2.625 ahead.
      p->aimSpeedX = facingSign(o) * std::fabs(dx) * kPirLunge / std::fabs(dy);
    } else if (dx != 0.0f) {
      // Flat case: dx 100, dy 40 gives 1.4, less 0.21 when heading down, so 1.19. aimSpeedX stays
      // 0, which stands for full speed ahead.
      vy = dy * kPirLunge / std::fabs(dx);
      if (vy > 0.0f) vy -= 0.21f;
    }
  }
  p->aimSpeedY = vy;
  o->speed.x = p->aimSpeedX != 0.0f ? p->aimSpeedX : facingSign(o) * kPirLunge;
  pirTrailStart(o, 40, 41);
  gsSndPlayCue(o->cue, "Pirana01", 0);
  o->main2 = pirLunge;
}

void pirWindUp(GM_OBJ_WORK* o) {
  pirKeepUnder(o);
  if (!gmEneMotionEnded(o)) return;
  if (o->model) o->model->motionSpeed[0] = 1.0f;
  pirTrailStop(o);
  pirLungeEnter(o);
}

void pirReturnEnter(GM_OBJ_WORK* o) {
  GM_ENE_PIRANA* p = pir(o);
  gmEneBlendMotion(o, left(o) ? 3 : 2, false);
  o->moveFlags &= ~kGmMoveNoMap;
  pirMapBox(o, -15, -30, 15, 20);
  o->speed.y = 0.0f;
  // Must be 0: pirReturnMove takes that as the sign that the course home is not set yet.
  p->aimSpeedY = 0.0f;
  o->speed.x = facingSign(o) * kPirSwim;
  pirTrailStart(o);
  o->main2 = pirReturn;
}

// 1 when the lunge has ended (a wall, or floor and ceiling at once).
int pirLungeMove(GM_OBJ_WORK* o) {
  GM_ENE_PIRANA* p = pir(o);
  const uint32_t contact = o->moveFlags & 0x3u;
  o->speed.y = contact ? 0.0f : p->aimSpeedY;
  if (o->pos.y <= surfaceFloor()) {
    o->pos.y = surfaceFloor();
    // The water limit counts as a ceiling, so reaching it while the floor bit is set also ends the
    // lunge.
    o->moveFlags |= 0x2u;
    o->speed.y = 0.0f;
  }
  if (p->aimSpeedX != 0.0f && (o->moveFlags & 0x3u)) {
    o->speed.x = facingSign(o) * kPirLunge;
    p->aimSpeedX = 0.0f;
  }
  int ended = (o->moveFlags & 0x4u) || (o->moveFlags & 0x3u) == 0x3u;
  if (!ended && o->speed.x * facingSign(o) < 0.0f) o->speed.x = -o->speed.x;
  gmEnePiranaPitch(o);
  return ended;
}

void pirLunge(GM_OBJ_WORK* o) {
  if (!pirLungeMove(o)) return;
  pirTrailStop(o);
  pirReturnEnter(o);
  pir(o)->aimSpeedX = 0.0f;
}

// Sets the course home for a fish swimming at up to 1 a frame, so in the flat case the vertical
// speed is simply dy / a: a 200, dy 10 gives 0.05. As that is long and shallow (over 150, under
// 0.1) it is scaled by 200 / 100 to 0.1, and 0.03 comes off when heading down, leaving 0.07.
void pirReturnAim(GM_OBJ_WORK* o) {
  GM_ENE_PIRANA* p = pir(o);
  const float a = std::fabs(p->homePos[0] - o->pos.x);
  const float dy = p->homePos[1] - o->pos.y;
  float vy = 0.0f;
  if (std::fabs(dy) > a) {
    vy = dy > 0.0f ? kPirLunge : -kPirLunge;
    p->aimSpeedX = facingSign(o) * a / std::fabs(dy);
  } else if (a > 0.0f) {
    vy = dy / a;
    if (a > 150.0f && std::fabs(dy / a) < 0.1f) vy *= a / 100.0f;
    if (vy > 0.0f) vy -= 0.03f;
  }
  p->aimSpeedY = vy;
}

void pirReturnMove(GM_OBJ_WORK* o) {
  GM_ENE_PIRANA* p = pir(o);
  o->speed.y = p->aimSpeedY;
  if (o->pos.y <= surfaceFloor()) {
    o->pos.y = surfaceFloor();
    o->speed.y = 0.0f;
  }
  if ((o->moveFlags & 0x1u) && o->speed.y > 0.0f) o->speed.y = 0.0f;
  if ((o->moveFlags & 0x2u) && o->speed.y < 0.0f) o->speed.y = 0.0f;
  if (p->aimSpeedX != 0.0f && (o->moveFlags & 0x3u)) {
    o->speed.x = facingSign(o);
    p->aimSpeedX = 0.0f;
  }
  const float s = facingSign(o);
  float& vx = o->speed.x;
  if (gmEneMotion(o) != (left(o) ? 3 : 2)) {
    if (s * vx < 1.0f) vx = gmAccelLimit(vx, s * p->accel, 1.0f);
  } else {
    const float f = gmEneMotionFrame(o);
    if (f >= 95.0f) {
      vx = gmAccelLimit(vx, -s * p->accel, kPirSwim);
    } else if (f >= 30.0f) {
      vx = gmDecelZero(vx, p->accel);
    }
    // Aimed near the end of the turn motion, and not again once aimSpeedY is other than 0.
    if (f >= 159.0f && p->aimSpeedY == 0.0f) pirReturnAim(o);
  }
  gmEnePiranaPitch(o);
}

void pirReturn(GM_OBJ_WORK* o) {
  pirReturnMove(o);
  if (!gmEneMotionEnded(o)) return;
  gmEneSetFacesLeft(o, !left(o));
  pirTrailStop(o);
  gmEneSetMotionByFacing(1, 0, o);
  o->dispFlags |= kGmDispLoop;
  pirTrailStart(o);
  o->main2 = pirSwimBack;
}

void pirSwimBack(GM_OBJ_WORK* o) {
  GM_ENE_PIRANA* p = pir(o);
  pirReturnMove(o);
  pirClearAtHomeY(o, true);
  if (left(o) ? o->pos.x <= p->homePos[0] : o->pos.x >= p->homePos[0]) pirSwimEnter(o);
}

// gmEnePiranaCreate registers this table with a literal count of 7, so the two must change
// together.
const GM_ENE_STATE_NAME kPirStates[] = {
    {pirSwim, "PiranaSwim"},   {pirTurn, "PiranaTurn"},   {pirWindUpEnter, "PiranaWindUpEnter"},
    {pirWindUp, "PiranaWindUp"}, {pirLunge, "PiranaLunge"}, {pirReturn, "PiranaReturn"},
    {pirSwimBack, "PiranaSwimBack"}};

}  // namespace

// Works in two parts: the target angle from the speed, then pitchRun moving toward it by 3 degrees
// a step. Facing right at speed (3.5, 3.5) the target is about 315 and pitchRun counts down 357,
// 354 and so on; facing left, the same dive has a target of about 45, reached by counting up.
void gmEnePiranaPitch(GM_OBJ_WORK* o) {
  GM_ENE_PIRANA* p = pir(o);
  const float vx = o->speed.x, vy = o->speed.y;
  if (vy == 0.0f) {
    p->pitchTarget = 0.0f;
  } else {
    // Rounding can take the quotient past 1: qxAcos clamps it. The divisor
    // is 3.14, as the fish always turned.
    float t = 360.0f - (qxAcos(vx / std::sqrt(vx * vx + vy * vy)) / 3.14f) * 180.0f;
    if (left(o)) t += 180.0f;
    if (vy < 0.0f) t = 360.0f - t;
    pirWrap(t);
    p->pitchTarget = t;
    // Cleared so that adding pitchRun below makes pitchNow equal to it.
    p->pitchNow = 0.0f;
  }
  if (p->pitchNow != p->pitchTarget) {
    if (vy != 0.0f) {
      const bool up = left(o) ? vy > 0.0f : vy < 0.0f;
      p->pitchRun += up ? 3.0f : -3.0f;
      pirWrap(p->pitchRun);
      p->pitchNow += p->pitchRun;
      if (up ? p->pitchNow >= p->pitchTarget : p->pitchNow <= p->pitchTarget) {
        p->pitchNow = p->pitchRun = p->pitchTarget;
      }
    } else if (p->pitchRun < 90.0f) {
      // Level again: angles below 90 run back down to 0 and those above 270 up to 360, the short
      // way round.
      p->pitchRun -= 3.0f;
      p->pitchNow = p->pitchRun;
      if (p->pitchNow <= 0.0f) p->pitchNow = p->pitchTarget;
    } else if (p->pitchRun > 270.0f) {
      p->pitchRun += 3.0f;
      p->pitchNow = p->pitchRun;
      if (p->pitchNow >= 360.0f) p->pitchNow = p->pitchTarget;
    }
  }
  o->angle[2] = uint16_t(QX_ANGLE(p->pitchNow * -kDegToAngle));
}

int gmEnePiranaReach(GM_OBJ_WORK* o) {
  GM_ENE_PIRANA* p = pir(o);
  bool l = left(o);
  if (o->dispFlags & 0x2u) l = !l;
  for (int32_t slot = 0; slot < 2; ++slot) {
    // Set before the tests, so on success it names the player found; after a failed search it is
    // left at 1.
    p->targetSlot = slot;
    const GM_OBJ_WORK* pl = gmPlayerObjects[slot];
    if (!pl) continue;
    if (l ? pl->pos.x >= o->pos.x : pl->pos.x <= o->pos.x) continue;
    if (reinterpret_cast<const GM_PLY_WORK*>(pl)->status & kGmPlyStCarried) continue;
    const float dx = pl->pos.x - o->pos.x;
    const float dy = pl->pos.y - o->pos.y;
    if (dy * dy > 2500.0f) continue;
    // 16385 is just over 128 squared: dx 120, dy 40 gives 16000 and is in reach, dx 120, dy 50
    // gives 16900 and is not.
    if (dx * dx + dy * dy >= 16385.0f) continue;
    return 1;
  }
  return 0;
}

GM_OBJ_WORK* gmEnePiranaCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  gmEneStateNamesAdd(kPirStates, 7);
  // Less than 25 below the surface (or with no water at all) the fish stays
  // inert: no model, boxes or motion, never a target.
  const bool inert = surfaceFloor() > y;
  GM_ENE_WORK* e = inert ? gmEneCreate(rec, x, y, sizeof(GM_ENE_PIRANA), nullptr, kGmEnePiranaMotionSlot)
                         : gmEneCreateKind(rec, x, y, sizeof(GM_ENE_PIRANA), {kGmEnePiranaMotionSlot, 0});
  if (!e) return nullptr;
  GM_OBJ_WORK* o = gmEneObj(e);
  GM_ENE_PIRANA* p = pir(o);
  if (inert) {
    e->so.stageFlags |= kPirNoLockOn;
    o->main2 = nullptr;
    return o;
  }
  const GM_ENE_PARAMS prm = gmEneParams(rec);
  gmEneSetFacesLeft(o, !(prm.flags & 0x1));
  p->trailFacing = o->dispFlags;
  gmEneSnmInit(o, &p->snm, 2);
  gmEneNodePos(o, kPirMouthLeft);
  gmEneNodePos(o, kPirMouthRight);
  o->pos.z = gmDepthEntry(0);
  gmEneBoxOn(o, kGmEneBoxAttack, -10, -10, 10, 10);
  gmEneBoxOn(o, kGmEneBoxBody, -14, -12, 14, 12);
  gmHitBoxInit(&e->so.box[kGmEneBoxSearch], -14, -12, 14, 12);
  o->scale = GM_VEC3{1.625f, 1.625f, 1.625f};
  pirMapBox(o, -15, -30, 15, 20);
  o->moveFlags = (o->moveFlags & ~(kGmMoveGravity | kGmMoveNoMap)) | 0x10u;
  o->word[kGmEneSecondTimer].i = int32_t(x + float(prm.p0));
  o->word[kGmEneKindFlags].i = int32_t(x + float(prm.p0) + float(prm.p2));
  p->accel = 1.0f / 130.0f;
  p->endMargin = 31.25f;
  p->homePos[0] = x;
  p->homePos[1] = y;
  p->attackOn = (prm.flags & 0x2) ? 1 : 0;
  gmObjSoundRenew(o);
  pirSwimEnter(o);
  return o;
}
