/*
 * Fills three of the player's hook slots with boss lookups and, in the same call, installs the
 * rival's chase and final states, so both are wired up together.
 */
#include "game/bosses/wiring/gmBossPlyHooks.h"

#include "game/bosses/boss4/gmBoss4.h"
#include "game/bosses/final/gmBossFinal.h"
#include "game/bosses/rival/gmRivalChase.h"
#include "game/bosses/rival/gmRivalFinalStates.h"

#include "game/player/base/gmPlyHooks.h"

int32_t gmBossChaseMode() { return gmBoss4ScrollState(); }

void gmBossPlyHooksFill(GM_PLY_HOOKS* h) {
  h->bossChaseMode = gmBossChaseMode;
  h->bossFinalPartObject = gmBossFinalGetPartObject;
  h->bossFinalPartCode = gmBossFinalGetRingAngle;
  gmRivalChaseStatesInstall();
  gmRivalFinalStatesInstall();
}
