/*
 * Holds the one hook table, replaced whole and read by reference.
 */
#include "shell/gsSysHooks.h"

namespace {
GS_SYS_HOOKS gSysHooks{};
}

void gsSysSetHooks(const GS_SYS_HOOKS& hooks) {
  gSysHooks = hooks;
}

const GS_SYS_HOOKS& gsSysHooks() {
  return gSysHooks;
}
