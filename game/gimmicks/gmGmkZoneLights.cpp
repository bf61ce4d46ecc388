/*
 * Chooses the light routine of a zone and fills the game manager's hook slots with gimmick
 * functions, so the manager can reach them through pointers.
 */
#include "game/gimmicks/gmGmkZoneLights.h"


#include "game/gimmicks/gmGmkBreakGround.h"
#include "game/gimmicks/gmGmkCameraLimits.h"
#include "game/gimmicks/gmGmkCardBoard.h"
#include "game/gimmicks/gmGmkCommonHooks.h"
#include "game/gimmicks/gmGmkEnv.h"
#include "game/gimmicks/gmGmkGear.h"
#include "game/gimmicks/gmGmkGravity.h"
#include "game/gimmicks/gmGmkSpike.h"
#include "game/gimmicks/gmGmkStageTables.h"
#include "game/manager/gmGameHooks.h"

// Zone 9 sets the gear light and zone 6 the break-ground lights; another zone index leaves the
// lights alone.
void gmGmkZoneLights(int32_t zone) {
  if (zone == 9) {
    gmGmkGearLightSet();
    return;
  }
  if (zone == 6) {
    gmGmkBreakGroundSetLights();
  }
}

void gmGmkGameHooksFill(GM_GAME_HOOKS* hooks) {
  hooks->gmkZoneLights = gmGmkZoneLights;
  hooks->gmkZoneLights9 = gmGmkSpikeSetLight;
  hooks->plyGravityAngle = gmGmkGravityGetAngle;
  hooks->gmkEnvColourAt = gmGmkEnvColourAt;
  hooks->gmkSetCameraLimits = gmGmkSetCameraLimits;
  hooks->gmkCardReset = gmGmkCardReset;
  hooks->gmkTablesClear = gmGmkStageTablesClear;
}
