/*
 * Keeps one table; each install overwrites every slot, nulls included.
 */
#include "frontend/dmFrontHooks.h"

namespace {
DM_FRONT_HOOKS gFrontHooks{};
}  // namespace

void dmFrontSetHooks(const DM_FRONT_HOOKS& hooks) { gFrontHooks = hooks; }

const DM_FRONT_HOOKS& dmFrontHooks() { return gFrontHooks; }
