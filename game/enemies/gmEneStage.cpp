#include "game/enemies/gmEneStage.h"

#include "game/enemies/gmEneAzara.h"
#include "game/enemies/gmEneHari.h"
#include "game/enemies/gmEneMereon.h"
#include "game/enemies/gmEneUri.h"
#include "game/objects/gmStageHooks.h"

namespace {

struct ENE_STAGE_ROUTINE {
  int32_t firstStage, lastStage;  // inclusive
  int32_t n;
  void (*load)();
  void (*release)();
};

constexpr ENE_STAGE_ROUTINE kEneStageRoutines[] = {
    {0, 27, 0, gmEneHariLoad, gmEneHariRelease},
    {0, 27, 1, gmEneUriLoad, gmEneUriRelease},
    {28, kGmStageCount - 1, 0, gmEneHariLoad, gmEneHariRelease},
    {28, 28, 1, gmEneMereonLoad, gmEneMereonRelease},
};

}  // namespace

void gmEneStageSetup(int32_t stage, int32_t n, int32_t release) {
  // Every stage's set-up runs routine 0: a new stage starts with the Azara
  // slots empty, not with the frozen-water targets of the stage before.
  if (n == 0 && !release) gmEneAzaraSlotsReset();
  for (const ENE_STAGE_ROUTINE& r : kEneStageRoutines) {
    if (stage < r.firstStage || stage > r.lastStage || n != r.n) continue;
    (release ? r.release : r.load)();
    return;
  }
}

void gmEneStageHooksFill(GM_STAGE_HOOKS* h) { h->routine[kGmPartEnemies] = gmEneStageSetup; }
