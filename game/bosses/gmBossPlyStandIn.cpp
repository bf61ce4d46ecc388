/*
 * Fills the player's boss hooks: the chase mode answers with Boss4's scroll state, and the part
 * lookups answer null and 0 for any argument.
 */
#include "game/bosses/gmBossPlyStandIn.h"

#include "game/bosses/gmBoss4.h"

#include "game/player/gmPlyHooks.h"

int32_t gmBossChaseMode() { return gmBoss4ScrollState(); }

GM_OBJ_WORK* gmBossFinalGetPartObject(uint32_t) { return nullptr; }
uint16_t gmBossFinalGetPartCode(GM_OBJ_WORK*) { return 0; }

void gmBossPlyHooksFill(GM_PLY_HOOKS* h) {
  h->bossChaseMode = gmBossChaseMode;
  h->bossFinalPartObject = gmBossFinalGetPartObject;
  h->bossFinalPartCode = gmBossFinalGetPartCode;
}
