// The game manager's slots of the lower folders' hook tables: the shell's
// system hooks and the layout kit's hooks read and write the game's globals
// (gmGameGlobals.h), the stage hooks answer the play mode, online play, the
// rings, the players and their defeat. The program's wiring calls these.
#pragma once

#include "shell/gsSysHooks.h"

// Fills the game's slots of the shell's system hooks.
void gmSysHooksFill(GS_SYS_HOOKS* hooks);

struct DM_KIT_HOOKS;
// Fills the game's slots of the layout kit's hooks.
void gmKitHooksFill(DM_KIT_HOOKS* hooks);

// The game manager's slots of the stage hooks (play mode, online play).
struct GM_STAGE_HOOKS;
void gmStageHooksFill(GM_STAGE_HOOKS* hooks);
