/*
 * Loads the map's sound data over several frames and holds one bank slot until release. Start
 * begins the loads and binds the task, StepWait waits for them to settle, and StepAlloc takes the
 * slot and sets ready. Release undoes this in reverse, stopping playback before the cue sheets go.
 */
#include "frontend/worldmap/dmWorldMapSound.h"

#include "framework/kySound.h"
#include "frontend/worldmap/dmWorldMapAssets.h"

namespace {

// A slot's last load is over: loaded, failed and emptied, or never started
// (no sound system).
bool dmMapSheetSettled(int slot) { return kySoundSystem()->loadStates[slot] != kPlLoadLoading; }

}  // namespace

int dmWorldMapSound::Start() {
  if (!IsReleased()) return 0;
  flags = kDmLayerAlive;
  kySoundCueSheetLoad(kDmWorldMapEffectSheet, kDmWorldMapEffectSlot, kDmWorldMapLoadPriority);
  kySoundCueSheetLoad(kDmWorldMapMusicSheet, kKySoundMusicSlot, kDmWorldMapLoadPriority);
  kySoundCueSheetLoadBound(kDmWorldMapMusicPackage, kDmWorldMapLoadPriority);
  state.Set(&dmWorldMapSound::StepWait);
  dmProgramRebind(this, kDmWorldMapLoadPriority);
  return 1;
}

void dmWorldMapSound::StepWait() {
  if (!dmMapSheetSettled(kDmWorldMapEffectSlot)) return;
  if (waitBoth && kySoundMusicStatus() == kPlLoadLoading) return;
  gsSndReset();
  gsSndTaskCreate(0, 0, 0);
  state.Set(&dmWorldMapSound::StepAlloc);
}

void dmWorldMapSound::StepAlloc() {
  if (state.frame != 2) return;
  bank_ = gsSndBankAlloc();
  flags |= kDmLayerReady;
  state.Set(nullptr);
  // Loading is over, so the object needs no task; it stays alive and ready until Release.
  dmProgramUnbind(this);
}

void dmWorldMapSound::Release() {
  // A call while loading is still running does nothing, so the owner has to call again once the
  // object is ready.
  if (!IsReady()) return;
  flags &= ~kDmLayerReady;
  if (bank_ && (bank_->flags & kGsSndBankAllocated) && !(bank_->flags & kGsSndBankPaused) &&
      bank_->binding == kGsSndBindPlayer) {
    bank_->fade.mode = kGsSndFadeNone;
    bank_->fade.length = 0;
    bank_->fade.counter = 0;
    bank_->fade.fadeVolume = 1.0f;
    bank_->fade.volume = 1.0f;
    gsSndBankStop(bank_, 0);
  }
  gsSndStopAllBanks();
  if (bank_) gsSndBankFree(bank_);
  bank_ = nullptr;
  kySoundCueSheetRelease(kKySoundMusicSlot);
  kySoundCueSheetRelease(kDmWorldMapEffectSlot);
  gsSndReset();
  // Cleared last, so Start refuses until everything has been given back.
  flags &= ~kDmLayerAlive;
}
