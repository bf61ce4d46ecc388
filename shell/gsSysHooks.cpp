#include "shell/gsSysHooks.h"

namespace {
GS_SYS_HOOKS gHooks{};
}

void gsSysSetHooks(const GS_SYS_HOOKS& hooks) {
  gHooks = hooks;
}

const GS_SYS_HOOKS& gsSysHooks() {
  return gHooks;
}
