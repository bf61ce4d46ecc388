// Stand-ins for the cut-scene scripting services that the layout kit calls
// through DM_KIT_HOOKS. Cut-scene scripting built later replaces this file.
#pragma once

struct DM_KIT_HOOKS;

// Fills cut-scene scripting's slots of the kit's hooks.
void erKitHooksFill(DM_KIT_HOOKS* hooks);
