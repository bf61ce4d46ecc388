/*
 * Runs spears that slide out, wait, slide back and wait again, and an area that makes players
 * roll. A spear's phases are its main2 functions, each choosing the next; gmGmkSpearSync runs
 * first and picks the phase from the stage frame. The timer holds the frames left during a wait
 * but the distance left during a move, so each change of phase must set it anew. The tip moves
 * with the attack box, a shaft stretches after it and a base stays behind.
 */
#include "game/gimmicks/machinery/gmGmkSpear.h"

#include <cmath>

#include "framework/gsSnd.h"
#include "game/gimmicks/common/gmGmkPly.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/manager/base/gmMain.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmModelSet.h"
#include "game/player/react/gmPlyReactRoll.h"
#include "game/player/base/gmPlyWork.h"
#include "graphics/qxMath.h"

namespace {

constexpr float kSpearSpeed = 8.0f;
constexpr float kSpearDistance = 48.0f;
constexpr int16_t kSpearWait = 120;
constexpr float kSpearBaseShift = 4.0f;
constexpr float kSpearShaftScale = 5.0f;

// travel is the direction of the move and z the turn of the model. As y grows downward, 0xC000 is
// up. The base shift points against the travel.
struct SpearDir {
  uint16_t travel, z;
  float baseDx, baseDy;
  int16_t box[4];  // attack box x low, y low, x high, y high
};
constexpr SpearDir kSpearDirs[4] = {
    {0xC000, 0x0000, 0.0f, kSpearBaseShift, {-4, -16, 4, 0}},
    {0x4000, 0x8000, 0.0f, -kSpearBaseShift, {-4, -16, 4, 0}},
    {0x8000, 0xC000, kSpearBaseShift, 0.0f, {-16, -4, 0, 4}},
    {0x0000, 0x4000, -kSpearBaseShift, 0.0f, {-16, -4, 0, 4}},
};

GM_GMK_SPEAR* spearOf(GM_OBJ_WORK* o) { return gmGmkWork<GM_GMK_SPEAR>(o); }

// The travel step at the spear's speed, or scaled by f.
GM_VEC3 spearStep(const GM_GMK_SPEAR* w, float f) {
  return GM_VEC3{qxCosAngle(w->travelAngle) * f, qxSinAngle(w->travelAngle) * f, 0.0f};
}
void spearAdd(GM_OBJ_WORK* o, const GM_VEC3& v, float sign = 1.0f) {
  o->pos.x += v.x * sign;
  o->pos.y += v.y * sign;
}

void spearOutReached(GM_OBJ_WORK* o) {
  GM_GMK_SPEAR* w = spearOf(o);
  // The velocity of this frame stays: an overshoot is pulled back by it.
  w->timer = float(w->outTime) - 1.0f;
  // The arrival frame counts as the first of the wait, so an outTime of 1 turns the spear back
  // without a waiting phase.
  if (w->timer <= 0.0f) {
    o->main2 = gmGmkSpearRetract;
  } else {
    o->main2 = gmGmkSpearWaitOutMain;
  }
}

void spearInReached(GM_OBJ_WORK* o) {
  GM_GMK_SPEAR* w = spearOf(o);
  w->timer = float(w->inTime);
  // Waiting in: the first count now.
  w->timer -= 1.0f;
  o->main2 = gmGmkSpearWaitInMain;
}

// The move's end: 0 stops, below 0 pulls the overshoot back.
bool spearArrive(GM_OBJ_WORK* o, float sign) {
  GM_GMK_SPEAR* w = spearOf(o);
  // The timer is the distance left. With 20 to go at speed 8 it runs 12, 4, -4: the spear is 4 too
  // far, and a velocity of 4 against the move makes up for it. With 48 it ends on 0 and the spear
  // stops.
  w->timer -= w->speed;
  if (w->timer > 0.0f) return false;
  o->speed = w->timer == 0.0f ? GM_VEC3{} : spearStep(w, sign * w->timer);
  return true;
}

void spearShaftMain(GM_OBJ_WORK* shaft) {
  GM_OBJ_WORK* tip = gmObjGet(shaft->parent);
  if (!tip) return;
  const bool vertical = spearOf(tip)->direction < 2;
  const float now = vertical ? tip->pos.y : tip->pos.x;
  // word[0] is the tip's coordinate at rest, so 48 units out give a scale of 9.6 and the rest
  // position gives 0.
  shaft->scale.y = std::fabs(now - shaft->word[0].f) / kSpearShaftScale;
}

void spearAddParts(GM_GMK_SPEAR* w) {
  GM_OBJ_WORK* o = &w->so.obj;
  const SpearDir& d = kSpearDirs[w->direction];
  int32_t count = 0;
  const GM_MODEL* set = gmModelSetKept(kGmGmkSpearModelSlot, &count);
  if (GM_EFF_WORK* base = gmEffCreate(sizeof(GM_EFF_WORK), nullptr)) {
    GM_OBJ_WORK* b = &base->obj;
    b->pos = GM_VEC3{o->pos.x + d.baseDx, o->pos.y + d.baseDy, o->pos.z};
    b->angle[2] = d.z;
    b->flags |= kGmObjDefeated;
    b->moveFlags |= kGmMoveNoMap;
    b->dispFlags &= ~0x100u;
    b->main2 = nullptr;
    gmGmkAttachModel(b, nullptr, set, count, 2, -1);
  }
  if (GM_EFF_WORK* shaftEff = gmEffCreate(sizeof(GM_EFF_WORK), o)) {
    GM_OBJ_WORK* s = &shaftEff->obj;
    s->flags |= kGmObjFollowParent | kGmObjDefeated;
    s->parentOffset = GM_VEC3{0.0f, 0.0f, -1.0f};
    s->angle[2] = d.z;
    // Must be taken while the tip is still at rest, before gmGmkSpearSync moves it.
    s->word[0].f = w->direction < 2 ? o->pos.y : o->pos.x;
    s->main2 = spearShaftMain;
    gmGmkAttachModel(s, nullptr, set, count, 1, -1);
  }
}

GM_OBJ_WORK* spearCreate(GM_EVT_REC* rec, float x, float y, int32_t direction) {
  GM_GMK_CREATE c;
  c.moveSet = kGmMoveNoMap;
  c.objSet = kGmObjDefeated;
  GM_GMK_SPEAR* w = gmGmkCreate<GM_GMK_SPEAR>(rec, x, y, c);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  const SpearDir& d = kSpearDirs[direction];
  w->direction = direction;
  w->travelAngle = d.travel;
  o->angle[2] = d.z;
  w->speed = kSpearSpeed;
  w->distance = kSpearDistance;
  w->outTime = kSpearWait;
  w->inTime = kSpearWait;
  int32_t count = 0;
  const GM_MODEL* set = gmModelSetKept(kGmGmkSpearModelSlot, &count);
  gmGmkAttachModel(o, &w->model, set, count, 0, 1);
  if (rec) {
    const int8_t b6 = int8_t(rec->param[0]), b7 = int8_t(rec->param[1]);
    const uint8_t b8 = rec->param[2];
    const bool vertical = direction < 2;
    // The byte across the travel holds the wait while out, the byte along it the distance. A
    // distance of the wrong sign is ignored: an upward spear with b7 = -64 travels 64, with b7 =
    // 64 it keeps 48.
    const int8_t outByte = vertical ? b6 : b7;
    if (outByte > 0) w->outTime = outByte;
    if (b8 != 0) w->inTime = int16_t(b8);
    switch (direction) {
      case 0: if (b7 < 0) w->distance = float(-b7); break;
      case 1: if (b7 > 0) w->distance = float(b7); break;
      case 2: if (b6 < 0) w->distance = float(-b6); break;
      default: if (b6 > 0) w->distance = float(b6); break;
    }
    const uint16_t f = rec->flags;
    if (f & 0x1F) {
      // Four steps make one unit of speed. With bit 0x10 an n of 15 gives 4.25, and 0 counts as 16
      // and gives 4; without it 15 gives 11.75. The speed thus stays above 0, which
      // gmGmkSpearMoveFrames needs for its division.
      const int32_t n = f & 0xF;
      if (f & 0x10) {
        w->speed = n == 0 ? 4.0f : 8.0f - float(n) / 4.0f;
      } else {
        w->speed = 8.0f + float(n) / 4.0f;
      }
    }
  }
  spearAddParts(w);
  o->main2 = gmGmkSpearSync;
  return o;
}

}  // namespace

// Rounded up so that a last partial step counts: 20 at speed 8 is 2.5, thus 3 frames, while 48 is
// 6.
int32_t gmGmkSpearMoveFrames(const GM_GMK_SPEAR* w) { return int32_t(qxRoundAway(std::ceil(w->distance / w->speed))); }

int32_t gmGmkSpearPeriod(const GM_GMK_SPEAR* w) {
  return int32_t(w->inTime) + int32_t(w->outTime) + 2 * gmGmkSpearMoveFrames(w);
}

GM_OBJ_WORK* gmGmkSpearCreateUp(GM_EVT_REC* rec, float x, float y, int32_t) { return spearCreate(rec, x, y, 0); }
GM_OBJ_WORK* gmGmkSpearCreateDown(GM_EVT_REC* rec, float x, float y, int32_t) { return spearCreate(rec, x, y, 1); }
GM_OBJ_WORK* gmGmkSpearCreateLeft(GM_EVT_REC* rec, float x, float y, int32_t) { return spearCreate(rec, x, y, 2); }
GM_OBJ_WORK* gmGmkSpearCreateRight(GM_EVT_REC* rec, float x, float y, int32_t) { return spearCreate(rec, x, y, 3); }

// Places a new spear in its cycle by the stage frame, not by the time of its creation. The phases
// follow as wait in, extend, wait out, retract, and r is reduced by each one passed. With the
// defaults the period is 120 + 120 + 2 x 6 = 252 frames.
void gmGmkSpearSync(GM_OBJ_WORK* o) {
  GM_GMK_SPEAR* w = spearOf(o);
  GM_STAGE_OBJ_WORK* so = &w->so;
  gmGmkBoxOff(o, 0);
  gmGmkBoxOff(o, 2);
  const SpearDir& d = kSpearDirs[w->direction];
  GM_HIT_BOX& b = so->box[1];
  gmHitBoxSet(&b, d.box[0], d.box[1], d.box[2], d.box[3], -500, 500);
  b.flags |= kGmHitActive | kGmHitOnce;
  o->flags &= ~kGmObjDefeated;
  const int32_t m = gmGmkSpearMoveFrames(w);
  const uint32_t period = uint32_t(gmGmkSpearPeriod(w));
  int32_t r = period ? int32_t(uint32_t(gmStageFrame) % period) : 0;
  const GM_VEC3 step = spearStep(w, w->speed);
  if (r <= w->inTime) {
    w->timer = float(w->inTime - r + 1);
    w->timer -= 1.0f;
    o->main2 = gmGmkSpearWaitInMain;
    return;
  }
  r -= w->inTime;
  if (r < m) {
    w->timer = w->distance;
    // Makes r - 1 steps; the last one is added below and counted by gmGmkSpearExtendMain. At r = 3
    // the timer goes from 48 to 32 here and then to 24, with the spear 24 out.
    for (int32_t i = 0; i < r - 1; ++i) {
      w->timer -= w->speed;
      spearAdd(o, step);
    }
    o->speed = step;
    spearAdd(o, step);
    o->main2 = gmGmkSpearExtendMain;
    gmGmkSpearExtendMain(o);
    return;
  }
  r -= m;
  // Uses the distance itself, not frames times speed, so there is no overshoot to correct.
  spearAdd(o, spearStep(w, w->distance));
  if (r <= w->outTime) {
    // One more than is left, because the call below takes 1 at once.
    w->timer = float(w->outTime - r + 1);
    o->main2 = gmGmkSpearWaitOutMain;
    gmGmkSpearWaitOutMain(o);
    return;
  }
  r -= w->outTime;
  w->timer = w->distance;
  for (int32_t i = 0; i < r - 1; ++i) {
    w->timer -= w->speed;
    spearAdd(o, step, -1.0f);
  }
  o->speed = GM_VEC3{-step.x, -step.y, 0.0f};
  spearAdd(o, o->speed);
  o->main2 = gmGmkSpearRetractMain;
  gmGmkSpearRetractMain(o);
}

void gmGmkSpearWaitInMain(GM_OBJ_WORK* o) {
  GM_GMK_SPEAR* w = spearOf(o);
  o->speed = GM_VEC3{};
  w->timer -= 1.0f;
  if (w->timer <= 0.0f) o->main2 = gmGmkSpearExtend;
}

// Adds the first step by hand and counts it in the same frame, so timer and position agree from
// the start. The cue is played only here, so a spear that gmGmkSpearSync puts in mid-move makes no
// sound for that move.
void gmGmkSpearExtend(GM_OBJ_WORK* o) {
  GM_GMK_SPEAR* w = spearOf(o);
  o->speed = spearStep(w, w->speed);
  w->timer = w->distance;
  gsSndPlayCue(gsSndDefaultCue(), "Spear", 0);
  spearAdd(o, o->speed);
  o->main2 = gmGmkSpearExtendMain;
  gmGmkSpearExtendMain(o);
}

void gmGmkSpearExtendMain(GM_OBJ_WORK* o) {
  if (spearArrive(o, 1.0f)) spearOutReached(o);
}

void gmGmkSpearWaitOutMain(GM_OBJ_WORK* o) {
  GM_GMK_SPEAR* w = spearOf(o);
  o->speed = GM_VEC3{};
  w->timer -= 1.0f;
  if (w->timer <= 0.0f) o->main2 = gmGmkSpearRetract;
}

void gmGmkSpearRetract(GM_OBJ_WORK* o) {
  GM_GMK_SPEAR* w = spearOf(o);
  const GM_VEC3 s = spearStep(w, w->speed);
  o->speed = GM_VEC3{-s.x, -s.y, 0.0f};
  w->timer = w->distance;
  spearAdd(o, o->speed);
  o->main2 = gmGmkSpearRetractMain;
  gmGmkSpearRetractMain(o);
}

void gmGmkSpearRetractMain(GM_OBJ_WORK* o) {
  // The sign turns the correction round: an overshoot on the way back is made up along the travel
  // direction.
  if (spearArrive(o, -1.0f)) spearInReached(o);
}

GM_OBJ_WORK* gmGmkSpinAreaCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_GMK_CREATE c;
  c.moveSet = kGmMoveNoMoveCb | kGmMoveNoMap | kGmMoveWallFlag;
  GM_STAGE_OBJ_WORK* so = gmGmkCreateObj(rec, x, y, sizeof(GM_STAGE_OBJ_WORK), c);
  if (!so) return nullptr;
  GM_OBJ_WORK* o = &so->obj;
  o->pos.z = gmDepthEntry(2);
  gmGmkBoxOff(o, 0);
  gmGmkBoxOff(o, 1);
  const int8_t b6 = rec ? int8_t(rec->param[0]) : 0, b7 = rec ? int8_t(rec->param[1]) : 0;
  const uint8_t b8 = rec ? rec->param[2] : 0, b9 = rec ? rec->param[3] : 0;
  GM_HIT_BOX& b = so->box[2];
  // The bytes count in units of 2, a signed low corner and then an unsigned size: b6 = -16 and b8
  // = 32 give x from -32 to 32.
  gmHitBoxInit(&b, int16_t(2 * b6), int16_t(2 * b7), int16_t(2 * (b6 + b8)), int16_t(2 * (b7 + b9)));
  b.flags |= kGmHitActive | kGmHitNoAttackMark | kGmHitNoDefenceMark;
  b.group = 2;
  b.hitGroups = 1;
  b.attackMask = 0;
  b.guardMask = 0xFFFE;
  b.strength = 2;
  b.resistance = 1;
  b.onDefence = gmGmkSpinAreaHit;
  return o;
}

void gmGmkSpinAreaHit(GM_HIT_BOX*, GM_HIT_BOX* other) {
  GM_OBJ_WORK* po = other ? other->owner : nullptr;
  if (!po || po->kind != kGmObjKindPlayer) return;
  GM_PLY_WORK* p = gmPlyWork(po);
  // A player already in state 109 is not forced into the spin again, but the roll zone flag is set
  // at each contact.
  if (p->state != 109) gmGmkPly().forceSpin(p);
  p->action |= kGmPlyAcRollZone;
}
