#include "game/gimmicks/gmGmkStageStandIn.h"

#include <string>

#include "game/gimmicks/gmGmkAnimal.h"
#include "game/gimmicks/gmGmkCommonStandIn.h"
#include "game/gimmicks/gmGmkGiantRing.h"
#include "game/gimmicks/gmGmkLand.h"
#include "game/gimmicks/gmGmkStageTables.h"
#include "game/gimmicks/gmGmkSwitch.h"
#include "game/gimmicks/gmGmkTBoard.h"
#include "game/gimmicks/gmGmkTrigger.h"
#include "game/gimmicks/gmGmkZoneSetup.h"
#include "game/objects/gmStageHooks.h"
#include "platform/plCallLog.h"

namespace {

template <int32_t Part>
void gmkStandInRoutine(int32_t stage, int32_t n, int32_t release) {
  gmGmkStageSetup(Part, stage, n, release);
}

// Gimmicks I's routines as far as they are built: the table clear empties
// the gimmicks' stage tables (gmGmkStageTables.h); routine 0, which the
// resource sequence also runs with the common gimmick sets, builds the
// animal, giant ring and co-op board model sets (once).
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

void gmGmkStageSetup(int32_t part, int32_t stage, int32_t n, int32_t release) {
  if (gmGmkZoneSetup(part, stage, n, release)) return;
  plCallLog(std::string(release ? "gmGmkStageRelease " : "gmGmkStageSetup ") + std::to_string(part) + " " +
            std::to_string(stage) + " " + std::to_string(n));
}

void gmGmkStageHooksFill(GM_STAGE_HOOKS* h) {
  gmGmkCommonStageHooksFill(h);
  h->routine[kGmPartGimmicks1] = gmkRoutine1;
  h->routine[kGmPartGimmicks2] = gmkStandInRoutine<2>;
  h->routine[kGmPartGimmicks3] = gmkStandInRoutine<3>;
  h->gmkLandBuild = gmGmkLandBuild;
  h->gmkLandRelease = gmGmkLandRelease;
}
