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

struct DM_PRELOAD_KIND;  // ui/dmPreload.h

struct DM_KIT_HOOKS {
  // --- the game manager ---
  // [loading screen] The load-finished flag the stage loader sets once the
  // stage's files are loaded (gmLoadFinished); null: 1, loading never waits.
  int (*loadFinished)();
  // [loading screen] Stores the load-finished flag; null: nothing.
  void (*loadFinishedSet)(int value);

  // --- the special stage ---

  // --- cut-scene scripting ---

  // --- the front end ---
  // [preloader] Starts loading the title sound's bank unless loaded
  // (dmTitleSoundLoad); null: nothing, and preloader kind 3 has no descriptor.
  void (*titleSoundLoad)();
  // [preloader] 1 when the title sound holder exists and reports loaded; null: 0.
  int (*titleSoundReady)();
  // [preloader] Stops the title sound holder and deletes it once it can be released; null: nothing.
  void (*titleSoundRelease)();
  // [preloader] 1 when no title sound holder exists; null: 1.
  int (*titleSoundGone)();
  // [preloader] Fills the functions of a front-end screen's kind (6 to 18)
  // and returns 1; null or 0: the kind has no descriptor.
  int (*preloadDescribe)(int kind, DM_PRELOAD_KIND* out);

  // --- online play ---
};

// Copies the table; null slots keep their defaults.
void dmKitSetHooks(const DM_KIT_HOOKS& hooks);
// The installed table (all null before dmKitSetHooks).
const DM_KIT_HOOKS& dmKitHooks();
