/*
 * Keeps one sound bank behind a file-wide pointer, which the load creates and the release deletes.
 * Load and release are steps, to be called again until the ready or gone poll answers 1. Playing,
 * pausing and stopping first check that the bank is loaded.
 */
#include "frontend/boot/dmTitleSound.h"

#include "framework/kyDebug.h"
#include "shell/gsFocus.h"
#include "ui/dmSoundBank.h"

uint32_t dmSoundEffectsOn = 1;
uint32_t dmTitleMusicFlag = 0;

namespace {

dmSoundBank* gHolder = nullptr;
// The effect sheet's load ended without it: the holder stays silent.
bool gHolderFailed = false;

bool effectSheetFailed() {
  const dmSoundBank* h = gHolder;
  return h && !h->borrowed && h->effectLoader.Failed();
}

}  // namespace

dmSoundBank* dmTitleSoundHolder() {
  return gHolder;
}

int dmTitleSoundLoaded() {
  return gHolder && gHolder->IsLoaded() ? 1 : 0;
}

void dmTitleSoundLoad() {
  if (!gHolder) {
    gHolder = dmSoundBankNew();
    gHolderFailed = false;
  }
  // A failed load is not tried again until a release has deleted the holder; if no bank could be
  // made, the next call tries anew.
  if (!gHolder || gHolder->IsLoaded() || gHolderFailed) return;
  gHolder->Load(kDmTitleEffectSheet, kDmTitleMusicSheet, kDmTitleMusicPackage);
  if (effectSheetFailed()) {
    gHolderFailed = true;
    kyDebugPrintf("%s could not be loaded: the front end is silent.\n", kDmTitleEffectSheet);
  }
}

int dmTitleSoundReady() {
  return gHolder && (gHolder->IsLoaded() || gHolderFailed) ? 1 : 0;
}

void dmTitleSoundRelease() {
  if (!gHolder) return;
  gHolder->Release();
  // The holder is kept until its release has finished, so a later call can step it further.
  if (!gHolder->IsReleased()) return;
  delete gHolder;
  gHolder = nullptr;
  gHolderFailed = false;
}

int dmTitleSoundGone() {
  return gHolder ? 0 : 1;
}

void dmTitleSoundPlay(const char* cue) {
  if (dmSoundEffectsOn && dmTitleSoundLoaded()) gHolder->PlayCue(cue);
}

void dmTitleMusicPlay() {
  dmTitleMusicPlayCue(kDmTitleMusicCue);
}

void dmTitleMusicPlayCue(const char* cue) {
  if (!dmTitleSoundLoaded()) return;
  gHolder->PlayOnBank(cue, 0);
  dmTitleMusicFlag = 1;
}

void dmTitleMusicStop(int32_t frames) {
  // Cleared even when nothing is loaded, so the pause hook stops reporting music to pause.
  dmTitleMusicFlag = 0;
  if (dmTitleSoundLoaded()) gHolder->Stop(frames);
}

void dmTitleMusicPauseHooksFill(GS_MUSIC_PAUSE_HOOKS* hooks) {
  hooks->titlePausable = [] { return dmTitleMusicFlag && dmTitleSoundLoaded() ? 1 : 0; };
  hooks->titlePause = [] {
    if (dmTitleSoundLoaded()) gHolder->Pause();
  };
  hooks->titleResume = [] {
    if (dmTitleSoundLoaded()) gHolder->Resume();
  };
}
