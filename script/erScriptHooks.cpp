/*
 * Holds one program-wide hook table, which each erScriptSetHooks call replaces whole, null slots
 * included.
 */
#include "script/erScriptHooks.h"

namespace {
ER_SCRIPT_HOOKS gScriptHooks{};
}

void erScriptSetHooks(const ER_SCRIPT_HOOKS& hooks) { gScriptHooks = hooks; }
const ER_SCRIPT_HOOKS& erScriptHooks() { return gScriptHooks; }
