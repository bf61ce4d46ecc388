/*
 * Spawns effects for the zone bosses and ends them when bits in the parent's first free word reach
 * a given condition. gmBossZoneEffectUntil stores the condition in the effect's own free words and
 * makes the watch its main2; the watch then tests the parent each time it runs and can also keep
 * the effect on one of the part's nodes.
 */
#include "game/bosses/common/parts/gmBossZoneFx.h"

#include "framework/kyEffect.h"
#include "game/bosses/common/gmBossNodePlace.h"
#include "game/bosses/common/parts/gmBossPart.h"
#include "game/bosses/common/parts/gmBossPartFx.h"
#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmObjHandle.h"
#include "graphics/qxMath.h"

namespace {

// The watch lives in the effect's free words.
uint32_t& bzfMask(GM_OBJ_WORK* e) { return e->word[0].u; }
int32_t& bzfWhenSet(GM_OBJ_WORK* e) { return e->word[1].i; }
int32_t& bzfNode(GM_OBJ_WORK* e) { return e->word[2].i; }  // entry + 1; 0 none

// 270 degrees, the same as a quarter turn back.
constexpr QX_ANGLE kBzfQuarterBack = 0xc000;

void bzfEnd(GM_OBJ_WORK* e) {
  // The cast needs e to be the object inside a GM_EFF_WORK, so the watch belongs on effects only.
  if (KY_EFFECT* k = reinterpret_cast<GM_EFF_WORK*>(e)->inst.effect) kyEffectStop(k);
  // This replaces the watch, so the ending runs once.
  e->main2 = gmObjKillAfterMotion;
}

}  // namespace

GM_EFF_WORK* gmBossZoneEffect(int32_t id, GM_OBJ_WORK* parent, float x, float y, float z) {
  const GM_VEC3 at{x, y, z};
  return gmBossSpawnEffectAt(id, parent, &at);
}

void gmBossZoneEffectUntil(GM_EFF_WORK* eff, uint32_t mask, int whenSet, int32_t node) {
  if (!eff) return;
  GM_OBJ_WORK* e = &eff->obj;
  bzfMask(e) = mask;
  bzfWhenSet(e) = whenSet ? 1 : 0;
  bzfNode(e) = node >= 0 ? node + 1 : 0;
  e->main2 = gmBossZoneEffectWatch;
}

void gmBossZoneEffectWatch(GM_OBJ_WORK* e) {
  // An effect spawned without a parent therefore ends at the first watch.
  GM_OBJ_WORK* parent = gmObjGet(e->parent);
  if (!parent) {
    bzfEnd(e);
    return;
  }
  // A held effect shows once its timer has run out.
  if ((e->dispFlags & kGmDispFrozen) && !(e->timer > 0.0f)) e->dispFlags &= ~kGmDispFrozen;
  if (bzfNode(e) > 0) {
    if (GM_BOSS_WORK* part = gmBossPartOf(parent)) {
      QX_MATRIX back;
      qxMatrixRotationX(&back, kBzfQuarterBack);
      gmBossPlaceAtNode(e, &part->nodeTable, bzfNode(e) - 1, 1, &back);
    }
  }
  const uint32_t bits = parent->word[0].u & bzfMask(e);
  // With mask 6, whenSet waits for both bits and the other case for neither, so a lone bit 2 ends
  // nothing. A mask of 0 ends the effect at once either way.
  const bool ends = bzfWhenSet(e) ? bits == bzfMask(e) : bits == 0;
  if (ends) bzfEnd(e);
}

void gmBossZoneRumble(uint16_t strength, float frames) {
  gmGmkRumble(0, strength, frames);
  gmGmkRumble(1, strength, frames);
}
