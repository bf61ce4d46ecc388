#include "game/gimmicks/gmGmkStageStandIn.h"

#include <string>

#include "game/gimmicks/gmGmkCommonStandIn.h"
#include "game/gimmicks/gmGmkLand.h"
#include "game/objects/gmStageHooks.h"
#include "platform/plCallLog.h"

namespace {

template <int32_t Part>
void gmkStandInRoutine(int32_t stage, int32_t n, int32_t release) {
  gmGmkStageSetup(Part, stage, n, release);
}

}  // namespace

void gmGmkStageSetup(int32_t part, int32_t stage, int32_t n, int32_t release) {
  plCallLog(std::string(release ? "gmGmkStageRelease " : "gmGmkStageSetup ") + std::to_string(part) + " " +
            std::to_string(stage) + " " + std::to_string(n));
}

void gmGmkStageHooksFill(GM_STAGE_HOOKS* h) {
  gmGmkCommonStageHooksFill(h);
  h->routine[kGmPartGimmicks1] = gmkStandInRoutine<1>;
  h->routine[kGmPartGimmicks2] = gmkStandInRoutine<2>;
  h->routine[kGmPartGimmicks3] = gmkStandInRoutine<3>;
  h->gmkLandBuild = gmGmkLandBuild;
  h->gmkLandRelease = gmGmkLandRelease;
}
