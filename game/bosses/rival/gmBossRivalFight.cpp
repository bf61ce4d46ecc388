#include "game/bosses/rival/gmBossRivalFight.h"

#include "game/bosses/common/gmBossNodeOverride.h"
#include "game/bosses/row4/gmBossRow4.h"
#include "game/bosses/zone4/gmBossZone4.h"
#include "game/gimmicks/common/gmGmkHooks.h"
#include "game/objects/gmObjWork.h"
#include "game/player/gmPlyWork.h"

GM_BOSS_RIVAL_FIGHT gmBossRivalFight{};

GM_OBJ_WORK* gmBossRivalFightObj() { return gmObjGet(gmBossRivalFight.obj); }

uint32_t gmBossRivalFightFlags() {
  const GM_OBJ_WORK* o = gmBossRivalFightObj();
  return o ? o->word[0].u : 0;
}

GM_PLY_WORK* gmBossRivalFightRival() {
  GM_OBJ_WORK* o = gmObjGet(gmBossRivalFight.rival);
  return o ? gmPlyWork(o) : nullptr;
}

namespace {

// The zone 4 boss's part 0 is its arena, whose life the tornado reads.
int32_t bossZone4HitPoints(int32_t id, int32_t* hitPoints) {
  gm::boss::CZone4Arena* arena = id == 0 ? gmBossZone4Arena() : nullptr;
  if (!arena) return 0;
  *hitPoints = arena->life;
  return 1;
}

}  // namespace

void gmBossGmkHooksFill(GM_GMK_HOOKS* hooks) {
  hooks->bossPartHitPoints = bossZone4HitPoints;
  hooks->rivalFightObj = gmBossRivalFightObj;
  hooks->rivalFightRival = gmBossRivalFightRival;
  hooks->nodeHookInstall = gmBossNodeHookInstall;
  hooks->nodeTableToModel = gmBossNodeTableFromGmk;
  hooks->bossFinalSetFlags = gm::row4::gmBossFinalStageSetFlags;
}
