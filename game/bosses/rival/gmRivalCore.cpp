/*
 * Routines the rival's states use to edit its hit boxes, map bounds, speed and effects in place.
 * Guard and vulnerability are written as a pair, the body box's resistance and the global
 * gmRivalResistance, with the hurt timer deciding which of the two a call may touch. Pacing turns
 * a wanted screen x into a speed around the scroll speed and reads its tuning words on each call.
 * One global handle remembers the attached effect, so a newly attached effect replaces the
 * remembered one.
 */
#include "game/bosses/rival/gmRivalCore.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "framework/kyStreak.h"
#include "game/bosses/rival/gmBossChaseParam.h"
#include "game/bosses/rival/gmBossRival.h"
#include "game/bosses/rival/gmRivalChase.h"
#include "game/gimmicks/course/gmGmkScroll.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmHitBox.h"
#include "game/objects/gmObjMath.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmStageHooks.h"
#include "game/player/base/gmPlyWork.h"

const GM_RIVAL_BODY gmRivalBodies[2] = {
    {{-6, -12, 6, 13}, {2, 4, 2, 4, 2, 4, 2, 4, 1, 1, 1, 1, 1, 1, 2, 2}},
    {{-14, -12, 14, 29}, {3, 5, 3, 5, 3, 5, 3, 5, 2, 2, 2, 2, 2, 2, 3, 3}},
};

GM_OBJ_HANDLE gmRivalAttached{};

namespace {

constexpr int16_t kRivalOpen = 1;
constexpr uint8_t kRivalContactMask = 0x44;
constexpr float kRivalPaceExact = 0.1f;
constexpr float kRivalSpeedLimit = 15.0f;
constexpr int32_t kRivalZone2 = 1;
constexpr int32_t kRivalEndEffect = 5;

GM_HIT_BOX& rivalBox(GM_PLY_WORK* r, int i) { return r->box[i]; }

void rivalBoxOn(GM_HIT_BOX& b) { b.flags = (b.flags & ~kGmHitDisabled) | kGmHitActive; }

// A blink runs while the hurt timer counts.
bool rivalBlinking(const GM_PLY_WORK* r) { return r->hurtTimer != 0.0f; }

}  // namespace

// During a blink the body box keeps its resistance and only the global is opened. gmRivalBodyHit
// sets the box to 255 as it starts the blink, so writing the box here would end that protection
// early.
void gmRivalSetVulnerable(GM_PLY_WORK* r) {
  if (!r) return;
  r->obj.flags &= ~kGmObjDefeated;
  rivalBoxOn(rivalBox(r, kGmPlyBoxBody));
  if (!rivalBlinking(r)) rivalBox(r, kGmPlyBoxBody).resistance = kRivalOpen;
  r->mode &= ~kGmRivalNoHoming;
  gmRivalResistance = kRivalOpen;
}

void gmRivalSetGuard(GM_PLY_WORK* r) {
  if (!r) return;
  r->obj.flags &= ~kGmObjDefeated;
  rivalBoxOn(rivalBox(r, kGmPlyBoxBody));
  r->mode |= kGmRivalNoHoming;
  // In a blink the guarded value goes to the global and the box is left as it is. Otherwise the
  // box takes 255 and the global stays open, so one call never writes the guarded value to both.
  if (rivalBlinking(r)) {
    gmRivalResistance = kGmRivalGuarded;
  } else {
    rivalBox(r, kGmPlyBoxBody).resistance = kGmRivalGuarded;
    gmRivalResistance = kRivalOpen;
  }
}

// Restores the attack box's shape and strength but leaves it switched off; gmRivalArmAttackBox
// gives it the same bounds and turns it on.
void gmRivalResetAttackBox(GM_PLY_WORK* r) {
  if (!r) return;
  GM_HIT_BOX& b = rivalBox(r, kGmPlyBoxAttack);
  b.strength = 2;
  b.resistance = kRivalOpen;
  gmHitBoxSet(&b, -4, -15, 4, 9, -500, 500);
  b.flags &= ~kGmHitActive;
}

void gmRivalSetContactBox(GM_PLY_WORK* r) {
  if (!r) return;
  GM_HIT_BOX& b = rivalBox(r, kGmPlyBoxTouch);
  b.group = 0;
  b.hitGroups = kRivalContactMask;
  rivalBoxOn(b);
  b.resistance = kRivalOpen;
  b.onAttack = gmRivalLaneTest;
  r->obj.flags &= ~kGmObjDefeated;
}

void gmRivalSetContactBoxTall(GM_PLY_WORK* r) {
  if (!r) return;
  GM_HIT_BOX& b = rivalBox(r, kGmPlyBoxTouch);
  b.xMin = -8;
  b.xMax = 8;
  b.yMin = -19;
  // The upper y bound comes from the large body, 29 + 16 = 45, so a change to that body moves this
  // box too.
  b.yMax = int16_t(gmRivalBodies[1].box[3] + 16);
}

void gmRivalLaneTest(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  if (!own || !other) return;
  const GM_OBJ_WORK* a = own->owner;
  const GM_OBJ_WORK* b = other->owner;
  // The XOR is non-zero only when exactly one owner has the layer bit. If either owner is missing,
  // the lanes are not compared and the contact counts as same-lane.
  if (a && b && ((a->flags ^ b->flags) & kGmObjLayer1)) {
    gmHitCancel(own, other);
    return;
  }
  own->flags &= ~kGmHitActive;
}

void gmRivalSetBody(GM_PLY_WORK* r, int32_t n) {
  if (!r || n < 0 || n > 1) return;
  std::memcpy(r->obj.mapBox, gmRivalBodies[n].box, sizeof r->obj.mapBox);
  std::memcpy(r->obj.mapProbe, gmRivalBodies[n].probe, sizeof r->obj.mapProbe);
}

// Meant to be called repeatedly. From the normal body the x bounds need 8 calls (6 to 14) and the
// upper y bound 16 (13 to 29), so the probe bytes change on the 16th call. Until then the old
// probes serve the growing bounds.
void gmRivalGrowBody(GM_PLY_WORK* r) {
  if (!r) return;
  const GM_RIVAL_BODY& big = gmRivalBodies[1];
  bool arrived = true;
  for (int i = 0; i < 4; ++i) {
    int16_t& v = r->obj.mapBox[i];
    if (v < big.box[i])
      ++v;
    else if (v > big.box[i])
      --v;
    if (v != big.box[i]) arrived = false;
  }
  if (arrived) std::memcpy(r->obj.mapProbe, big.probe, sizeof r->obj.mapProbe);
}

float gmRivalViewLeft() { return gmScrollOriginX(); }

void gmRivalPaceTo(GM_PLY_WORK* r, float x, float step, float margin) {
  if (!r) return;
  GM_OBJ_WORK& o = r->obj;
  // A reference, so the value read here and the clamped result written at the end belong to the
  // same speed field.
  float& v = (o.moveFlags & kGmMoveNoGroundXY) ? o.speed.x : o.groundSpeed;
  const float s = gmGmkScroll.speed;
  // The remaining distance on screen: positive when the rival is left of its place and must outrun
  // the scroll.
  const float e = x - (o.pos.x - gmRivalViewLeft());
  float n = v;
  if (std::fabs(e) <= kRivalPaceExact) {
    n = s;
  } else if (e > 0.0f) {
    // The s + e cap prevents overshoot: with a scroll of 5 and a gap of 1, a speed of 6 closes the
    // gap in one frame.
    n = std::min(gmAccelLimit(n, step, s + margin), s + e);
  } else {
    n = gmDecelZero(n, step);
    // With a scroll of 5 and e = -1, a speed below 4 is raised to 4, which lets the rival drift
    // back exactly one unit.
    if (n < s + e)
      n = s + e;
    else if (n < s - margin)
      n = s - margin;
  }
  v = std::clamp(n, -kRivalSpeedLimit, kRivalSpeedLimit);
}

void gmRivalKeepPace(GM_PLY_WORK* r) {
  const GM_OBJ_WORD* w = gmBossChaseParam.w;
  gmRivalPaceTo(r, w[45].f, w[46].f, w[47].f);
}

void gmRivalKeepPaceFar(GM_PLY_WORK* r) {
  const GM_OBJ_WORD* w = gmBossChaseParam.w;
  gmRivalPaceTo(r, w[32].f, w[33].f, w[34].f);
}

int32_t gmRivalEffectId(int32_t n) {
  static constexpr int32_t kZone2[7] = {107, 108, 109, 110, 111, 112, 113};
  static constexpr int32_t kOther[7] = {167, 168, 169, 170, 171, 172, 168};
  if (n < 0 || n > 6) return -1;
  // The stage number is tested first, so a negative one never reaches gmStageZone and takes the
  // other zones' table.
  const bool zone2 = gmStageNo >= 0 && gmStageZone(gmStageNo) == kRivalZone2;
  return zone2 ? kZone2[n] : kOther[n];
}

GM_OBJ_WORK* gmRivalSpawnEffect(GM_PLY_WORK* r, int32_t n) {
  const int32_t id = gmRivalEffectId(n);
  if (!r || id < 0) return nullptr;
  // Dropped before the spawn, so the old effect is forgotten even if effect 5 can't be made.
  if (n == kRivalEndEffect) gmRivalAttached = GM_OBJ_HANDLE{};
  GM_EFF_WORK* e = gmEffSpawnExt(id, &r->obj);
  if (!e) return nullptr;
  e->obj.word[0].i = n;
  // Effect 0 runs on its own routine and leaves the remembered handle alone, so it can play beside
  // an attached effect.
  if (n == 0) {
    e->obj.main2 = gmRivalFlashMain;
  } else if (n != kRivalEndEffect) {
    e->obj.main2 = gmRivalAttachedMain;
    gmRivalAttached = e->obj.handle;
  }
  return &e->obj;
}

void gmRivalEndEffect(GM_PLY_WORK* r) {
  // A handle that no longer resolves counts as no effect, so no end effect is spawned for one that
  // is already gone.
  if (!r || !gmObjGet(gmRivalAttached)) return;
  gmRivalSpawnEffect(r, kRivalEndEffect);
  gmRivalAttached = GM_OBJ_HANDLE{};
}

void gmStreakFollowCreate(KY_STREAK_DESC* desc, uint16_t user, GM_OBJ_WORK* obj) {
  if (!desc || !obj) return;
  desc->source = &obj->pos;
  kyStreakCreate(desc, user);
}

void gmRivalStreakDesc(KY_STREAK_DESC* d, GM_OBJ_WORK* obj) {
  *d = KY_STREAK_DESC{};
  d->kind = 1;
  d->life = 100.0f;
  d->source = obj ? &obj->pos : nullptr;
  // Each row holds twelve floats. All are 1 except the eighth and the last, so the fourth value of
  // each group of four falls 1, 0.5, 0.
  for (auto& row : d->color) {
    float* f = &row[0][0];
    for (int i = 0; i < 7; ++i) f[i] = 1.0f;
    f[7] = 0.5f;
    f[8] = f[9] = f[10] = 1.0f;
    f[11] = 0.0f;
  }
  d->sourceKind = 3;
  d->growth = 5.0f;
  d->width[0] = d->width[1] = d->width[2] = 8.0f;
  d->displacement[0] = 10.0f;
  d->displacement[1] = -10.0f;
  d->blending = 1;
  d->noDepthWrite = 1;
  d->depthTest = 0;
}

void gmRivalStreakStart(GM_PLY_WORK* r) {
  if (!r) return;
  KY_STREAK_DESC d;
  gmRivalStreakDesc(&d, &r->obj);
  gmStreakFollowCreate(&d, 0, &r->obj);
}
