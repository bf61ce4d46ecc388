/*
 * Keeps the fight's shared record and looks its handles up anew on each call, so callers must be
 * ready for null or 0.
 */
#include "game/bosses/rival/gmBossRivalFight.h"

#include "game/objects/gmObjWork.h"
#include "game/player/base/gmPlyWork.h"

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
