// The focus hooks: what the game does when the window loses the focus or the
// device is lost (reason 1: mute), and when a window move or size loop starts
// (reason 2: pause the music that is playing), and the undoing of it.
//
// The music players belong to higher layers (stage, title, world map,
// special stage); they fill GS_MUSIC_PAUSE_HOOKS when they come up. Every
// slot may be null (nothing to pause). Each slot checks itself whether its
// player exists and does nothing when it does not.
#pragma once

struct GS_MUSIC_PAUSE_HOOKS {
  // The stage's music players and playing cues (nothing while the stage
  // sound is not up).
  void (*stagePause)();
  void (*stageResume)();
  // 1 when the title music is marked as playing and the title sound holder
  // exists and reports itself loaded.
  int (*titlePausable)();
  void (*titlePause)();
  void (*titleResume)();
  // The world map's music, when the world map exists.
  void (*worldMapPause)();
  void (*worldMapResume)();
  // The special stage's music, when the special stage exists.
  void (*specialPause)();
  void (*specialResume)();
};
// Copies the table (null slots do nothing).
void gsMusicPauseHooksSet(const GS_MUSIC_PAUSE_HOOKS& hooks);
const GS_MUSIC_PAUSE_HOOKS& gsMusicPauseHooks();

// Installed with kyFocusHooksSet at the end of start-up. Each reason has its
// own focus-paused flag: a second loss of a reason without its regain in
// between, or a regain without a loss of the same reason, does nothing.
void gsOnFocusLost(int reason);
void gsOnFocusRegained(int reason);

// The reason's focus-paused flag (1 between a loss and its regain).
int gsFocusPaused(int reason);
// Clears the flags and the saved volumes (a program sets up once; tests many times).
void gsFocusReset();
