#include "shell/gsFocus.h"

#include "framework/gsSnd.h"

namespace {

GS_MUSIC_PAUSE_HOOKS gHooks{};
int gPaused = 0;
float gSavedMusic = 0.0f;
float gSavedEffects = 0.0f;

void call(void (*fn)()) {
  if (fn) fn();
}

}  // namespace

void gsMusicPauseHooksSet(const GS_MUSIC_PAUSE_HOOKS& hooks) {
  gHooks = hooks;
}

void gsOnFocusLost(int reason) {
  if (gPaused) return;
  if (reason == 1) {
    gsSndMute = 1;
    gSavedMusic = gsSndMusicVolume;
    gSavedEffects = gsSndEffectsVolume;
    gsSndMusicVolume = 0.0f;
    gsSndEffectsVolume = 0.0f;
  } else {
    call(gHooks.stagePause);
    if (gHooks.titlePausable && gHooks.titlePausable()) call(gHooks.titlePause);
    call(gHooks.worldMapPause);
    call(gHooks.specialPause);
  }
  gPaused = 1;
}

void gsOnFocusRegained(int reason) {
  if (!gPaused) return;
  if (reason == 1) {
    gsSndMute = 0;
    gsSndMusicVolume = gSavedMusic;
    gsSndEffectsVolume = gSavedEffects;
  } else {
    call(gHooks.stageResume);
    if (gHooks.titlePausable && gHooks.titlePausable()) call(gHooks.titleResume);
    call(gHooks.worldMapResume);
    call(gHooks.specialResume);
  }
  gPaused = 0;
}

int gsFocusPaused() {
  return gPaused;
}

void gsFocusReset() {
  gPaused = 0;
  gSavedMusic = 0.0f;
  gSavedEffects = 0.0f;
}
