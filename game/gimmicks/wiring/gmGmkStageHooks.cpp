#include "game/gimmicks/wiring/gmGmkStageHooks.h"

#include "game/gimmicks/course/gmGmkAnimal.h"
#include "game/gimmicks/wiring/gmGmkCommonHooks.h"
#include "game/gimmicks/course/gmGmkGiantRing.h"
#include "game/gimmicks/machinery/gmGmkLand.h"
#include "game/gimmicks/wiring/gmGmkStageTables.h"
#include "game/gimmicks/common/gmGmkSwitch.h"
#include "game/gimmicks/course/gmGmkTBoard.h"
#include "game/gimmicks/course/gmGmkTrigger.h"
#include "game/gimmicks/wiring/gmGmkZoneSetup.h"
#include "game/objects/gmStageHooks.h"

namespace {

template <int32_t Part>
void gmkZoneRoutine(int32_t stage, int32_t n, int32_t release) {
  gmGmkStageSetup(Part, stage, n, release);
}

// Gimmicks I's routines: the table clear empties the gimmicks' stage tables
// (gmGmkStageTables.h); routine 0, which the resource sequence also runs
// with the common gimmick sets, builds the animal, giant ring and co-op
// board model sets (once).
void gmkRoutine1(int32_t stage, int32_t n, int32_t release) {
  gmGmkStageSetup(1, stage, n, release);
  if (n == kGmRoutineClearTable && !release) {
    gmGmkStageTablesClear();
  }
  if (n == 0) {
    if (release) {
      gmGmkAnimalRelease();
      gmGmkGiantRingRelease();
      gmGmkTBoardRelease();
    } else {
      gmGmkAnimalBuild();
      gmGmkGiantRingBuild();
      gmGmkTBoardBuild();
    }
  }
}

}  // namespace

// A routine with no work of its own on the stage does nothing (routine 0 of
// gimmicks I on most stages: the common sets only).
void gmGmkStageSetup(int32_t part, int32_t stage, int32_t n, int32_t release) {
  gmGmkZoneSetup(part, stage, n, release);
}

void gmGmkStageHooksFill(GM_STAGE_HOOKS* h) {
  gmGmkCommonStageHooksFill(h);
  h->routine[kGmPartGimmicks1] = gmkRoutine1;
  h->routine[kGmPartGimmicks2] = gmkZoneRoutine<2>;
  h->routine[kGmPartGimmicks3] = gmkZoneRoutine<3>;
  h->gmkLandBuild = gmGmkLandBuild;
  h->gmkLandRelease = gmGmkLandRelease;
}
