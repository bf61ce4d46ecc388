/*
 * Fills the player's hook table with gimmick functions, so that player code can reach gimmicks
 * through the table. Some slots are set here, and the rest are left to the reaction and tornado
 * fillers, which receive the same table.
 */
#include "game/gimmicks/wiring/gmGmkPlyHooks.h"

#include "game/gimmicks/course/gmGmkCameraLimitObj.h"
#include "game/gimmicks/course/gmGmkGravity.h"
#include "game/gimmicks/wiring/gmGmkReactHooks.h"
#include "game/gimmicks/course/gmGmkScroll.h"
#include "game/gimmicks/machinery/gmGmkSwitchWall.h"
#include "game/gimmicks/sky/gmGmkTornado.h"
#include "game/player/base/gmPlyHooks.h"

void gmGmkPlyHooksFill(GM_PLY_HOOKS* h) {
  // Wrapped in a lambda because the slot passes the edges as a signed value while the spawn
  // function is given an unsigned one. The bits are carried over unchanged.
  h->spawnCameraLimit = [](int32_t edges) { gmGmkSpawnCameraLimit(uint32_t(edges)); };
  h->gravityFlipped = gmGmkGravityIsFlipped;
  h->scrollShift = gmGmkScrollQuery;
  h->coopPointFind = gmGmkCoopPointFind;
  // These two write into the same table after the slots above. A slot set in more than one place
  // would keep the last value written.
  gmGmkReactHooksFill(h);
  gmGmkTornadoHooksFill(h);
}
