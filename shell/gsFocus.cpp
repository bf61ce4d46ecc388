/*
 * Silences the game and brings it back: reason 1 sets the mute and puts both volumes to zero,
 * reason 2 calls the pause slots of a hook table kept here as a copy. The loss and regain
 * functions find the reason's flag through one helper, which gives null for other reasons, so such
 * calls return without effect. The saved volumes mean something only while the first flag is set.
 */
#include "shell/gsFocus.h"

#include "framework/gsSnd.h"

namespace {

GS_MUSIC_PAUSE_HOOKS gPauseHooks{};
// One flag per reason: the mute of a focus loss and the music pause of a move
// or size loop come and go independently of each other.
int gPaused[2] = {};
float gSavedMusic = 0.0f;
float gSavedEffects = 0.0f;

void call(void (*fn)()) {
  if (fn) fn();
}

int* pausedFlag(int reason) {
  return reason == 1 || reason == 2 ? &gPaused[reason - 1] : nullptr;
}

}  // namespace

void gsMusicPauseHooksSet(const GS_MUSIC_PAUSE_HOOKS& hooks) {
  gPauseHooks = hooks;
}

const GS_MUSIC_PAUSE_HOOKS& gsMusicPauseHooks() { return gPauseHooks; }

void gsOnFocusLost(int reason) {
  int* paused = pausedFlag(reason);
  if (!paused || *paused) return;
  if (reason == 1) {
    gsSndMute = 1;
    // Saved before the zeroing and only on the first loss: a repeated loss would otherwise store 0
    // as the volume to return to.
    gSavedMusic = gsSndMusicVolume;
    gSavedEffects = gsSndEffectsVolume;
    gsSndMusicVolume = 0.0f;
    gsSndEffectsVolume = 0.0f;
  } else {
    call(gPauseHooks.stagePause);
    if (gPauseHooks.titlePausable && gPauseHooks.titlePausable()) call(gPauseHooks.titlePause);
    call(gPauseHooks.worldMapPause);
    call(gPauseHooks.specialPause);
  }
  *paused = 1;
}

void gsOnFocusRegained(int reason) {
  int* paused = pausedFlag(reason);
  if (!paused || !*paused) return;
  if (reason == 1) {
    gsSndMute = 0;
    gsSndMusicVolume = gSavedMusic;
    gsSndEffectsVolume = gSavedEffects;
  } else {
    call(gPauseHooks.stageResume);
    if (gPauseHooks.titlePausable && gPauseHooks.titlePausable()) call(gPauseHooks.titleResume);
    call(gPauseHooks.worldMapResume);
    call(gPauseHooks.specialResume);
  }
  *paused = 0;
}

int gsFocusPaused(int reason) {
  const int* paused = pausedFlag(reason);
  return paused ? *paused : 0;
}

void gsFocusReset() {
  gPaused[0] = 0;
  gPaused[1] = 0;
  gSavedMusic = 0.0f;
  gSavedEffects = 0.0f;
}
