#include "script/erScriptStandIn.h"

#include "ui/dmKitHooks.h"

void erKitHooksFill(DM_KIT_HOOKS* hooks) {
  (void)hooks;
}
