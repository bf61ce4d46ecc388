#include "special_stage/ssNetStandIn.h"

#include <string>

#include "game/manager/gmGameHooks.h"
#include "game/objects/gmObjSys.h"
#include "platform/plCallLog.h"
#include "shell/gsSysHooks.h"
#include "special_stage/ssCourse.h"
#include "special_stage/ssCtrlStandIn.h"
#include "special_stage/ssResultStandIn.h"
#include "ui/dmKitHooks.h"

namespace {

ss::CNetLockstep* gInstance = nullptr;

}  // namespace

ss::CNetLockstep* ssNetGetInstance() {
  if (!gInstance) gInstance = new ss::CNetLockstep;
  return gInstance;
}

int ssNetInstanceExists() {
  return gInstance ? 1 : 0;
}

void ssNetInstanceDelete() {
  delete gInstance;
  gInstance = nullptr;
}

void ssSysHooksFill(GS_SYS_HOOKS* hooks) {
  // Only an existing object answers; asking must not make one.
  hooks->netSpecialQuery = []() -> gs::CNetQuery* { return gInstance ? &gInstance->query : nullptr; };
}

int32_t ssStartParams[3] = {};
SS_READY_STATE ssReadyState{};

void ssReadyStart() {
  plCallLog("ssReadyStart(" + std::to_string(ssStartParams[0]) + "," + std::to_string(ssStartParams[1]) + "," +
            std::to_string(ssStartParams[2]) + ")");
  // Nothing to build here: the build reports ready at once.
  ssReadyState.pending[0] = 0;
  ssReadyState.pending[1] = 0;
  ssReadyState.ready = 1;
}

void ssKitHooksFill(DM_KIT_HOOKS* hooks) {
  hooks->ssReadyStart = [](int32_t stageIndex, int32_t playModeOne, int32_t playerMode) {
    ssStartParams[0] = stageIndex;
    ssStartParams[1] = playModeOne;
    ssStartParams[2] = playerMode;
    ssReadyStart();
  };
  hooks->ssReadyIsReady = [] {
    return ssReadyState.pending[0] == 0 && ssReadyState.pending[1] == 0 && ssReadyState.ready ? 1 : 0;
  };
}

void ssGameHooksFill(GM_GAME_HOOKS* h) {
  ssCourseGameHooksFill(h);
  ssCtrlGameHooksFill(h);
  ssResultHooksFill(h);
  h->ssStageSetup = [] { plCallLog("ssStageSetup"); };
  h->ssPlayerCreate = [](int32_t kind, int32_t pad, int32_t slot) {
    plCallLog("ssPlayerCreate " + std::to_string(kind) + " " + std::to_string(pad) + " " + std::to_string(slot));
    GM_OBJ_WORK* obj = gmObjCreate(static_cast<uint16_t>(0x1100 + slot), 4, 0, sizeof(GM_OBJ_WORK));
    if (obj) obj->flags |= kGmObjNoCull;
    return obj;
  };
  h->ssCourseCreate = [] { plCallLog("ssCourseCreate"); };
  h->ssCourseRelease = [] { plCallLog("ssCourseRelease"); };
}
