// The 2D layout kit's part of the shell's system hooks: the layout pools and
// "KYA" relocation, the first fade, the fixed loading screen's resource and
// the notice object.
#pragma once

struct GS_SYS_HOOKS;

// Fills the kit's slots of the table; the others are left as they are.
void dmSysHooksFill(GS_SYS_HOOKS* hooks);
