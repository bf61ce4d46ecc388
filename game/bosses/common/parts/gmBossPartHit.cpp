/*
 * Turns hits on a part into events and a hit count, and carries out what a part does to a player.
 * The two box callbacks find the part through the box's owner and only leave bits and a count in
 * its work, for other code to read later. The attack box and the flash are set up from the part
 * object, while the knock-back works on the player alone and needs no part.
 */
#include "game/bosses/common/parts/gmBossPartHit.h"

#include <cmath>

#include "game/bosses/common/parts/gmBossPart.h"
#include "game/objects/gmHitBox.h"
#include "game/player/moves/gmPlyAirStates.h"
#include "game/player/moves/gmPlyMove.h"
#include "game/player/base/gmPlyWork.h"
#include "graphics/qxMath.h"

namespace {

constexpr int32_t kFlashPulses = 2;
constexpr int32_t kFlashStep = 2184;
constexpr float kFlashGrey = 0.8f;

// Player status bits the knock-back sets and clears.
constexpr uint32_t kKnockClear = 0xE;
constexpr uint32_t kKnockSet = 0x81;

GM_BOSS_WORK* hitPartOf(GM_HIT_BOX* box) { return box ? gmBossPartOf(box->owner) : nullptr; }

// Motions and states in which the player keeps its own frame callback.
bool knockKeepsCallback(const GM_PLY_WORK* p) {
  const int32_t m = p->motion, s = p->state;
  return (m >= 101 && m <= 102) || (m >= 107 && m <= 111) || (s >= 58 && s <= 61);
}

}  // namespace

void gmBossPartOnDamage(GM_HIT_BOX* box, GM_HIT_BOX*) {
  GM_BOSS_WORK* w = hitPartOf(box);
  if (!w || (w->stateBits & kGmBossPartNoDamage)) return;
  // The count stops at its maximum instead of wrapping to 0; the damage event is still raised for
  // further hits.
  if (w->hitCount < kGmBossHitCountMax) ++w->hitCount;
  w->eventBits |= kGmBossEventDamage;
}

void gmBossPartOnContact(GM_HIT_BOX* box, GM_HIT_BOX*) {
  if (GM_BOSS_WORK* w = hitPartOf(box)) w->eventBits |= kGmBossEventContact;
}

void gmBossPartSetAttackBox(GM_OBJ_WORK* obj, int16_t x1, int16_t x2, int16_t y1, int16_t y2, int16_t z1, int16_t z2,
                            GM_HIT_FUNC onAttack, int strong) {
  GM_BOSS_WORK* w = gmBossPartOf(obj);
  if (!w) return;
  GM_HIT_BOX& b = w->so.box[1];
  b.flags |= kGmHitActive;
  // The bounds go in as x1, y1, x2, y2, unlike this function's own parameter order. All are
  // int16_t, so a mix-up would still compile.
  gmHitBoxSet(&b, x1, y1, x2, y2, z1, z2);
  b.flags |= kGmHitOnce;
  b.onAttack = onAttack;
  b.strength = int16_t(strong ? 4 : 3);
  gmStageObjSetHitSide(&w->so, 0);
}

void gmBossPartStartFlash(GM_OBJ_WORK* obj, float strength) {
  GM_BOSS_WORK* w = gmBossPartOf(obj);
  if (!w) return;
  gmObjFlashStart(&w->flash, obj, strength);
  w->flash.pulses = kFlashPulses;
  w->flash.step = kFlashStep;
  // The colour is one shared array outside the part's flash work, so this grey stays for its other
  // users until somebody writes it again.
  gmObjFlashColor[0] = gmObjFlashColor[1] = gmObjFlashColor[2] = kFlashGrey;
  w->stateBits |= kGmBossPartFlashing;
}

void gmBossKnockBackPlayer(GM_PLY_WORK* p, const GM_VEC3* point, float speed, float frames) {
  if (!p || !point) return;
  GM_OBJ_WORK& o = p->obj;
  if ((p->status & kGmPlyStCarried) || o.kind != kGmObjKindPlayer || (p->mode & kGmPlyMdCoopHold)) return;
  gmPlyRebound(&o);
  if (!knockKeepsCallback(p)) {
    // With no spring time left the bit is off while gmPlyFallCallback runs; it is set again below
    // in any case.
    if (p->springTimer == 0.0f) p->status &= ~kGmPlyStSpring;
    o.word[2].i = 0;  // the landing word
    // Bits 1 to 3 go and bits 0 and 7 come on: 0x0F becomes 0x81.
    p->status = (p->status & ~kKnockClear) | kKnockSet;
    p->stateFunc = gmPlyFallCallback(p);
  }
  o.groundSpeed = 0.0f;
  QX_VECTOR d{o.pos.x - point->x, o.pos.y - point->y, 0.0f};
  // Negative y is up. An offset of (3, -5) becomes (5, -5), keeping its side; (0, -5) stays
  // straight up.
  if (d.y <= 0.0f && std::fabs(d.y) > std::fabs(d.x) && d.x != 0.0f) d.x = std::copysign(std::fabs(d.y), d.x);
  // A zero offset stays zero: the player is not pushed.
  qxVecNormalize(&d, &d);
  p->status |= kGmPlyStSpring;
  o.speed = GM_VEC3{d.x * speed, d.y * speed, d.z * speed};
  p->springTimer = frames;
}
