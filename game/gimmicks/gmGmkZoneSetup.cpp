/*
 * Builds or releases the shared gimmick data of particular stages, chosen by part and stage, and
 * returns 1 when the pair is handled, 0 otherwise.
 */
#include "game/gimmicks/gmGmkZoneSetup.h"

#include "game/gimmicks/gmGmkBalance.h"
#include "game/gimmicks/gmGmkPstand.h"
#include "game/gimmicks/gmGmkRail.h"
#include "game/gimmicks/gmGmkSeesaw.h"

int gmGmkZoneSetup(int32_t part, int32_t stage, int32_t n, int32_t release) {
  if (n != 0) return 0;
  if (part == 1 && stage == 1) {
    if (release) {
      gmGmkBalanceRelease();
    } else {
      gmGmkBalanceBuild();
    }
    return 1;
  }
  if (part == 2 && stage == 0) {
    // Release has nothing to do in this case but still returns 1, so the pair counts as handled.
    if (!release) gmGmkPstandLinksClear();
    return 1;
  }
  if (part == 3 && stage >= 31 && stage <= 33) {
    if (!release) gmGmkSeesawBuild();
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
