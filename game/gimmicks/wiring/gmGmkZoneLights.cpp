/*
 * Gives the game manager its way into gimmick code: a table of function pointers is filled here,
 * and one of them picks the gimmick light routine by zone index.
 */
#include "game/gimmicks/wiring/gmGmkZoneLights.h"


#include "game/gimmicks/breakable/gmGmkBreakGround.h"
#include "game/gimmicks/course/gmGmkCameraLimits.h"
#include "game/gimmicks/casino/gmGmkCardBoard.h"
#include "game/gimmicks/wiring/gmGmkCommonHooks.h"
#include "game/gimmicks/scenery/gmGmkEnv.h"
#include "game/gimmicks/machinery/gmGmkGear.h"
#include "game/gimmicks/course/gmGmkGravity.h"
#include "game/gimmicks/machinery/gmGmkSpike.h"
#include "game/gimmicks/wiring/gmGmkStageTables.h"
#include "game/manager/base/gmGameHooks.h"

// Zones other than 6 and 9 fall through and set no light here.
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
  // The spikes' light has its own slot, apart from the gears' light that zone 9 gets through
  // gmkZoneLights.
  hooks->gmkZoneLights9 = gmGmkSpikeSetLight;
  hooks->plyGravityAngle = gmGmkGravityGetAngle;
  hooks->gmkEnvColourAt = gmGmkEnvColourAt;
  hooks->gmkSetCameraLimits = gmGmkSetCameraLimits;
  hooks->gmkCardReset = gmGmkCardReset;
  hooks->gmkTablesClear = gmGmkStageTablesClear;
}
