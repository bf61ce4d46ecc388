#include "game/gimmicks/gmGmkPlyStandIn.h"

#include <string>

#include "game/gimmicks/gmGmkScroll.h"
#include "game/player/gmPlyHooks.h"
#include "platform/plCallLog.h"

void gmGmkSpawnCameraLimit(int32_t code) { plCallLog("gmGmkSpawnCameraLimit " + std::to_string(code)); }
GM_OBJ_WORK* gmGmkTornadoObj() { return nullptr; }
int gmGmkGravityIsFlipped(int32_t) { return 0; }
int32_t gmGmkTornadoEventActive() { return 0; }
int32_t gmGmkTornadoPairReady() { return 0; }

void gmGmkPlyHooksFill(GM_PLY_HOOKS* h) {
  h->spawnCameraLimit = gmGmkSpawnCameraLimit;
  h->tornadoObj = gmGmkTornadoObj;
  h->gravityFlipped = gmGmkGravityIsFlipped;
  h->scrollShift = gmGmkScrollQuery;
  h->tornadoEventActive = gmGmkTornadoEventActive;
  h->tornadoPairReady = gmGmkTornadoPairReady;
}
