#include "framework/kyDisplayHooks.h"

#include "framework/kyWindow.h"

namespace {

void noTargets() {}
void noDisplay(KY_SCREEN*, int32_t, uint32_t) {}
void noResources(int) {}

constexpr KY_DISPLAY_HOOKS kDefaults = {noTargets, noDisplay, noResources, kyWindowDestroy};
KY_DISPLAY_HOOKS gHooks = kDefaults;

}  // namespace

void kyDisplayHooksSet(const KY_DISPLAY_HOOKS& hooks) {
  gHooks.renderTargetsClear = hooks.renderTargetsClear ? hooks.renderTargetsClear : kDefaults.renderTargetsClear;
  gHooks.displayInit = hooks.displayInit ? hooks.displayInit : kDefaults.displayInit;
  gHooks.deviceResourcesInit = hooks.deviceResourcesInit ? hooks.deviceResourcesInit : kDefaults.deviceResourcesInit;
  gHooks.displayTerm = hooks.displayTerm ? hooks.displayTerm : kDefaults.displayTerm;
}

void kyDisplayHooksClear() {
  gHooks = kDefaults;
}

const KY_DISPLAY_HOOKS& kyDisplayHooks() {
  return gHooks;
}
