/*
 * Fills the player's hooks with a tornado that is never there, answering null and 0, beside the
 * working camera-limit, gravity, scroll and co-op point functions.
 */
#include "game/gimmicks/gmGmkPlyStandIn.h"

#include "game/gimmicks/gmGmkCameraLimitObj.h"
#include "game/gimmicks/gmGmkGravity.h"
#include "game/gimmicks/gmGmkReactStandIn.h"
#include "game/gimmicks/gmGmkScroll.h"
#include "game/gimmicks/gmGmkSwitchWall.h"
#include "game/gimmicks/gmGmkTornadoStandIn.h"
#include "game/player/gmPlyHooks.h"

GM_OBJ_WORK* gmGmkTornadoObj() { return nullptr; }
int32_t gmGmkTornadoEventActive() { return 0; }
int32_t gmGmkTornadoPairReady() { return 0; }

// gmGmkPlyHooks.cpp defines this same function, so a program can link only one of the two.
void gmGmkPlyHooksFill(GM_PLY_HOOKS* h) {
  h->spawnCameraLimit = [](int32_t edges) { gmGmkSpawnCameraLimit(uint32_t(edges)); };
  h->tornadoObj = gmGmkTornadoObj;
  h->gravityFlipped = gmGmkGravityIsFlipped;
  h->scrollShift = gmGmkScrollQuery;
  h->tornadoEventActive = gmGmkTornadoEventActive;
  h->tornadoPairReady = gmGmkTornadoPairReady;
  h->coopPointFind = gmGmkCoopPointFind;
  gmGmkReactHooksFill(h);
  gmGmkTornadoHooksFill(h);
}
