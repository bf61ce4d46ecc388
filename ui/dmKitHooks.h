// What the 2D layout, menu and scene-object kit needs of the subsystems above
// it: the game manager's globals that the small scenes of the sequence read
// and write, the front end's world map, title sound and played-stage flags,
// the cut-scene scripting's manager, online play's lobby flags and exchanged
// progress records, and the special stage's build.
// Those subsystems fill their slots of one table at start-up
// (gmKitHooksFill, ssKitHooksFill, erKitHooksFill, dmFrontKitHooksFill,
// aoKitHooksFill) and the program installs it with dmKitSetHooks. A null
// slot does nothing (or answers as noted), so the kit runs on its own in
// tests. What the shell already reaches through GS_SYS_HOOKS (the game flag
// word, the stage number, the open-stage masks) is read from there.
#pragma once
#include <cstdint>

struct DM_KIT_HOOKS {
  // --- the game manager ---

  // --- the special stage ---

  // --- cut-scene scripting ---

  // --- the front end ---

  // --- online play ---
};

// Copies the table; null slots keep their defaults.
void dmKitSetHooks(const DM_KIT_HOOKS& hooks);
// The installed table (all null before dmKitSetHooks).
const DM_KIT_HOOKS& dmKitHooks();
