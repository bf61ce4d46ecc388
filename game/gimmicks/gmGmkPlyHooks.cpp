/*
 * Connects the player's hook table to the gimmicks: some slots are set directly, the rest by the
 * reaction and tornado fills.
 */
#include "game/gimmicks/gmGmkPlyHooks.h"

#include "game/gimmicks/gmGmkCameraLimitObj.h"
#include "game/gimmicks/gmGmkGravity.h"
#include "game/gimmicks/gmGmkReactHooks.h"
#include "game/gimmicks/gmGmkScroll.h"
#include "game/gimmicks/gmGmkSwitchWall.h"
#include "game/gimmicks/gmGmkTornado.h"
#include "game/player/gmPlyHooks.h"

void gmGmkPlyHooksFill(GM_PLY_HOOKS* h) {
  // Wrapped because the hook passes a signed edge mask and the spawner is given an unsigned one.
  h->spawnCameraLimit = [](int32_t edges) { gmGmkSpawnCameraLimit(uint32_t(edges)); };
  h->gravityFlipped = gmGmkGravityIsFlipped;
  h->scrollShift = gmGmkScrollQuery;
  h->coopPointFind = gmGmkCoopPointFind;
  gmGmkReactHooksFill(h);
  gmGmkTornadoHooksFill(h);
}
