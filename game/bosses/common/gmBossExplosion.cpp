/*
 * Spawns explosions one at a time on a countdown, drawing random numbers for the place and then
 * for the next wait; the cue and the new wait go ahead even when no effect could be made.
 */
#include "game/bosses/common/gmBossExplosion.h"

#include "framework/gsSnd.h"
#include "framework/kyRand.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmObjSys.h"
#include "graphics/qxMath.h"

void gmBossExplosionStep(GM_BOSS_EXPLOSION* rec) {
  if (rec->countdown > 0) {
    --rec->countdown;
    return;
  }
  gsSndPlayCue(nullptr, "Boss0_02", 0);
  const float r1 = float(kyRand()) / 32768.0f;
  const float r2 = float(kyRand()) / 32768.0f;
  GM_OBJ_WORK* owner = gmObjGet(rec->owner);
  if (GM_EFF_WORK* e = gmEffSpawn(7, nullptr)) {
    // x and y are the rectangle's centre: width 64 and r1 0.25 give x - 16.
    e->obj.pos = GM_VEC3{rec->x - rec->width / 2.0f + rec->width * r1, rec->y - rec->height / 2.0f + rec->height * r2,
                         (owner ? owner->pos.z : 0.0f) + 32.0f};
  }
  const float r3 = float(kyRand()) / 32768.0f;
  rec->countdown = rec->leastWait + qxTruncInt(float(rec->greatestWait - rec->leastWait) * r3);
}
