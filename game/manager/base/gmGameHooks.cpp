/*
 * Keeps one copy of the hook table, its slots null until installation.
 */
#include "game/manager/base/gmGameHooks.h"

namespace {
GM_GAME_HOOKS gGameHooks{};
}  // namespace

void gmGameHooksSet(const GM_GAME_HOOKS& hooks) {
  gGameHooks = hooks;
}

const GM_GAME_HOOKS& gmGameHooks() {
  return gGameHooks;
}
