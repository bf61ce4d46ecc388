#include "special_stage/ssNetStandIn.h"

#include "shell/gsSysHooks.h"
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

void ssKitHooksFill(DM_KIT_HOOKS* hooks) {
  (void)hooks;
}
