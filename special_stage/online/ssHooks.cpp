/*
 * Keeps one copy of the online table, so the caller's may go away, and answers for null slots
 * itself.
 */
#include "special_stage/online/ssHooks.h"

namespace {

SS_HOOKS gSsHooks{};

}  // namespace

void ssHooksSet(const SS_HOOKS& hooks) {
  gSsHooks = hooks;
}

const SS_HOOKS& ssHooks() {
  return gSsHooks;
}

int32_t ssOnlineMode() {
  return gSsHooks.onlineMode ? gSsHooks.onlineMode() : 3;
}

int ssSessionActive() {
  return gSsHooks.sessionActive && gSsHooks.sessionActive() ? 1 : 0;
}
