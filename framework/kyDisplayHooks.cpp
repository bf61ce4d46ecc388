/*
 * Keeps the table of display functions that the window calls through. It starts with functions
 * that do nothing, except that teardown destroys the window, and no slot is ever null, so callers
 * need no check.
 */
#include "framework/kyDisplayHooks.h"

#include "framework/kyWindow.h"

namespace {

void noTargets() {}
void noDisplay(KY_SCREEN*, int32_t, uint32_t) {}
void noResources(int) {}

constexpr KY_DISPLAY_HOOKS kDefaults = {noTargets, noDisplay, noResources, kyWindowDestroy};
KY_DISPLAY_HOOKS gDisplayHooks = kDefaults;

}  // namespace

void kyDisplayHooksSet(const KY_DISPLAY_HOOKS& hooks) {
  // A null slot returns to its default, not to the function set before.
  gDisplayHooks.renderTargetsClear = hooks.renderTargetsClear ? hooks.renderTargetsClear : kDefaults.renderTargetsClear;
  gDisplayHooks.displayInit = hooks.displayInit ? hooks.displayInit : kDefaults.displayInit;
  gDisplayHooks.deviceResourcesInit = hooks.deviceResourcesInit ? hooks.deviceResourcesInit : kDefaults.deviceResourcesInit;
  gDisplayHooks.displayTerm = hooks.displayTerm ? hooks.displayTerm : kDefaults.displayTerm;
}

void kyDisplayHooksClear() {
  gDisplayHooks = kDefaults;
}

const KY_DISPLAY_HOOKS& kyDisplayHooks() {
  return gDisplayHooks;
}
