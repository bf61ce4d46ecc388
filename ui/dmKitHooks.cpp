/*
 * Keeps one hook table, copied whole and handed out by reference.
 */
#include "ui/dmKitHooks.h"

namespace {
DM_KIT_HOOKS gHooks{};
}

void dmKitSetHooks(const DM_KIT_HOOKS& hooks) {
  gHooks = hooks;
}

const DM_KIT_HOOKS& dmKitHooks() {
  return gHooks;
}
