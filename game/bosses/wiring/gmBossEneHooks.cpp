/*
 * Points the enemies' two flash slots at the functions that set and reset the bosses' flash.
 */
#include "game/bosses/wiring/gmBossEneHooks.h"

#include "game/enemies/gmEneHooks.h"
#include "game/objects/gmObjDamageFlash.h"

void gmBossEneHooksFill(GM_ENE_HOOKS* hooks) {
  hooks->flashColor = gmBossSetFlashColor;
  hooks->flashReset = gmBossResetFlash;
}
