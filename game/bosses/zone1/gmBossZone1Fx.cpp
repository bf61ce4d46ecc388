// The zone 1 boss's effects and rumble: effects of the extended rows on a
// part that end when a status bit of the part turns, optionally pinned to a
// node of it, and the rumble of both pads.
#include "framework/kyEffect.h"
#include "game/bosses/common/gmBossNodePlace.h"
#include "game/bosses/common/parts/gmBossPartFx.h"
#include "game/bosses/zone1/gmBossZone1.h"
#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmObjHandle.h"
#include "graphics/qxMath.h"

namespace {

// The watch lives in the effect's free words.
uint32_t& z1fMask(GM_OBJ_WORK* e) { return e->word[0].u; }
int32_t& z1fWhenSet(GM_OBJ_WORK* e) { return e->word[1].i; }
int32_t& z1fNode(GM_OBJ_WORK* e) { return e->word[2].i; }  // entry + 1; 0 none

constexpr QX_ANGLE kZ1fQuarterBack = 0xc000;

void z1fEnd(GM_OBJ_WORK* e) {
  if (KY_EFFECT* k = reinterpret_cast<GM_EFF_WORK*>(e)->inst.effect) kyEffectStop(k);
  e->main2 = gmObjKillAfterMotion;
}

}  // namespace

GM_EFF_WORK* gmBossZone1Effect(int32_t id, GM_OBJ_WORK* parent, float x, float y, float z) {
  const GM_VEC3 at{x, y, z};
  return gmBossSpawnEffectAt(id, parent, &at);
}

void gmBossZone1EffectUntil(GM_EFF_WORK* eff, uint32_t mask, int whenSet, int32_t node) {
  if (!eff) return;
  GM_OBJ_WORK* e = &eff->obj;
  z1fMask(e) = mask;
  z1fWhenSet(e) = whenSet ? 1 : 0;
  z1fNode(e) = node >= 0 ? node + 1 : 0;
  e->main2 = gmBossZone1EffectWatch;
}

void gmBossZone1EffectWatch(GM_OBJ_WORK* e) {
  GM_OBJ_WORK* parent = gmObjGet(e->parent);
  if (!parent) {
    z1fEnd(e);
    return;
  }
  // A held effect shows once its timer has run out.
  if ((e->dispFlags & kGmDispFrozen) && !(e->timer > 0.0f)) e->dispFlags &= ~kGmDispFrozen;
  if (z1fNode(e) > 0) {
    if (GM_BOSS_WORK* part = gmBossPartOf(parent)) {
      QX_MATRIX back;
      qxMatrixRotationX(&back, kZ1fQuarterBack);
      gmBossPlaceAtNode(e, &part->nodeTable, z1fNode(e) - 1, 1, &back);
    }
  }
  const uint32_t bits = parent->word[0].u & z1fMask(e);
  const bool ends = z1fWhenSet(e) ? bits == z1fMask(e) : bits == 0;
  if (ends) z1fEnd(e);
}

void gmBossZone1Rumble(uint16_t strength, float frames) {
  gmGmkRumble(0, strength, frames);
  gmGmkRumble(1, strength, frames);
}
