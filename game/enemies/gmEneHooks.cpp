/*
 * Keeps a single copy of the hook table and answers switch queries through it, range-checked and
 * normalised to 0 or 1.
 */
#include "game/enemies/gmEneHooks.h"

namespace {
GM_ENE_HOOKS gEneHooks{};
constexpr int32_t kEneSwitchCount = 64;
}  // namespace

void gmEneHooksSet(const GM_ENE_HOOKS& hooks) { gEneHooks = hooks; }
const GM_ENE_HOOKS& gmEneHooks() { return gEneHooks; }

int gmEneSwitchOn(int32_t n) {
  if (n < 0 || n >= kEneSwitchCount || !gEneHooks.switchOn) return 0;
  return gEneHooks.switchOn(n) ? 1 : 0;
}
