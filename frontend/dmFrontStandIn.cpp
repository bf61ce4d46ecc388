#include "frontend/dmFrontStandIn.h"

#include "ui/dmKitHooks.h"

void dmFrontKitHooksFill(DM_KIT_HOOKS* hooks) {
  (void)hooks;
}
