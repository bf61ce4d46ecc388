/*
 * Raises the shared life count and offers that to the game manager as a hook.
 */
#include "game/player/gmPlyLifeStandIn.h"

#include "game/manager/gmGameHooks.h"
#include "game/manager/gmMain.h"

void gmPlyAddLife() {
  if (gmMainState.lives < 999) ++gmMainState.lives;
}

void gmPlyLifeHooksFill(GM_GAME_HOOKS* h) { h->plyAddLife = gmPlyAddLife; }
