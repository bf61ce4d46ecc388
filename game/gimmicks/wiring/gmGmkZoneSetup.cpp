/*
 * Maps a folder part, stage and routine number to the one mechanism that needs building or
 * releasing there, and tells the caller whether it matched. Build and release share each
 * condition, so what a stage builds is what its exit releases.
 */
#include "game/gimmicks/wiring/gmGmkZoneSetup.h"

#include "game/gimmicks/zone/gmGmkAvalanche.h"
#include "game/gimmicks/zone/gmGmkBalance.h"
#include "game/gimmicks/machinery/gmGmkGear.h"
#include "game/gimmicks/sky/gmGmkMetal.h"
#include "game/gimmicks/zone/gmGmkPstand.h"
#include "game/gimmicks/zone/gmGmkRail.h"
#include "game/gimmicks/zone/gmGmkRailBlock.h"
#include "game/gimmicks/zone/gmGmkRotarySwitch.h"
#include "game/gimmicks/casino/gmGmkSeesaw.h"
#include "game/gimmicks/sky/gmGmkTornado.h"

int gmGmkZoneSetup(int32_t part, int32_t stage, int32_t n, int32_t release) {
  // This test stands before the n != 0 return because the gears are the one mechanism hung on
  // routine 1; below that return they would never be reached.
  if (part == 1 && n == 1 && stage >= 31 && stage <= 33) {
    if (release) {
      gmGmkGearRelease();
    } else {
      gmGmkGearBuild();
    }
    return 1;
  }
  if (n != 0) return 0;
  if (part == 1 && stage == 1) {
    if (release) {
      gmGmkBalanceRelease();
    } else {
      gmGmkBalanceBuild();
    }
    return 1;
  }
  if (part == 1 && stage == 7) {
    if (release) {
      gmGmkRailBlockRelease();
    } else {
      gmGmkRailBlockBuild();
    }
    return 1;
  }
  if (part == 1 && stage == 4) {
    if (release) {
      gmGmkAvalancheRelease();
    } else {
      gmGmkAvalancheBuild();
    }
    return 1;
  }
  if (part == 2 && stage == 0) {
    if (release) {
      gmGmkRotarySwitchRelease();
    } else {
      // The links are emptied before the build, on entry only; the release branch leaves them
      // alone.
      gmGmkPstandLinksClear();
      gmGmkRotarySwitchBuild();
    }
    return 1;
  }
  // Stages 31 to 33 also occur in part 1 with the gears, so part must be tested too.
  if (part == 3 && stage >= 31 && stage <= 33) {
    if (release) {
      gmGmkSeesawRelease();
    } else {
      gmGmkSeesawBuild();
    }
    return 1;
  }
  if (part == 3 && (stage == 12 || stage == 15)) {
    if (release) {
      gmGmkTornadoRelease();
    } else {
      gmGmkTornadoBuild();
    }
    return 1;
  }
  if (part == 2 && stage == 12) {
    if (release) {
      gmGmkMetalRelease();
    } else {
      gmGmkMetalBuild();
    }
    return 1;
  }
  if (part == 2 && stage == 5) {
    if (release) {
      gmGmkRailRelease();
    } else {
      gmGmkRailBuild();
    }
    return 1;
  }
  return 0;
}
