/*
 * Fills the stage layer's animal hook with a function that logs its name and returns null.
 */
#include "game/gimmicks/gmGmkCommonStandIn.h"

#include "game/objects/gmStageHooks.h"
#include "platform/plCallLog.h"

GM_OBJ_WORK* gmGmkSpawnAnimal(GM_OBJ_WORK*, float, float, float, int32_t) {
  plCallLog("gmGmkSpawnAnimal");
  return nullptr;
}

void gmGmkCommonStageHooksFill(GM_STAGE_HOOKS* h) { h->gmkSpawnAnimal = gmGmkSpawnAnimal; }
