/*
 * Loads an effect and a music cue sheet in steps and plays cues on one cue player and one bank
 * slot. Load picks the real loaders or the empty ones, depending on whether the sound front end's
 * task already runs, and each further call advances them. The cue player is allocated only once
 * the effect loader reports loaded. Release frees the handles, then the sheets, and shuts the
 * front end down only if this object started it.
 */
#include "ui/dmSoundBank.h"

#include <climits>
#include <new>

#include "framework/gsTask.h"
#include "framework/kySound.h"

namespace {
constexpr int kEffectSlot = 1;
constexpr uint32_t kBankOwned = 0x80000000u;  // marks a bank slot a sound-bank object allocated
}  // namespace

// --- loaders ---------------------------------------------------------------------------

void dmSoundEffectLoader::Load(const char* name, const char*) {
  // Request and test fall in different calls, so even a sheet that arrives at once needs a second
  // call to reach state 2.
  if (state == 0) {
    request = GS_SND_REQUEST{1, 0, 0};
    slot = kEffectSlot;
    kySoundCueSheetLoad(name, slot, kDmSoundBankLoadPriority);
    state = 1;
  } else if (state == 1) {
    if (kySoundSystem()->loadStates[slot] == kPlLoadComplete && kySoundSystem()->cueSheets[slot]) state = 2;
  }
}

int dmSoundEffectLoader::Failed() const {
  if (state != 1) return 0;
  const int32_t status = kySoundSystem()->loadStates[slot];
  const bool held = status == kPlLoadComplete && kySoundSystem()->cueSheets[slot];
  // A finished load still gives 0 here while state is 1, until the next Load moves it to 2.
  return status != kPlLoadLoading && !held ? 1 : 0;
}

// Only a slot this loader asked for is emptied: an idle loader must not
// release a sheet that belongs to someone else.
void dmSoundEffectLoader::Release() {
  if (state != 0) kySoundCueSheetRelease(slot);
  request = GS_SND_REQUEST{};
  state = 0;
}

void dmSoundMusicLoader::Load(const char* name, const char* archive) {
  // The slot is left untouched here, so after a nameless load Release does not empty the music
  // slot.
  if (!name && !archive) {
    state = 2;
    return;
  }
  if (state == 0) {
    request = GS_SND_REQUEST{1, 0, 0};
    slot = kKySoundMusicSlot;
    kySoundCueSheetLoad(name, slot, kDmSoundBankLoadPriority);
    kySoundCueSheetLoadBound(archive, kDmSoundBankLoadPriority);
    state = 1;
  } else if (state == 1) {
    // Idle: nothing loads the slot any more, so nothing would end the request.
    if (gsSndRequestDone(&request) || kySoundMusicStatus() == kPlLoadIdle) {
      request = GS_SND_REQUEST{};
      state = 2;
    }
  }
}

void dmSoundMusicLoader::Release() {
  // Tests the slot, not the state, because a load without names also reaches state 2.
  if (slot == kKySoundMusicSlot) kySoundCueSheetRelease(kKySoundMusicSlot);
  request = GS_SND_REQUEST{};
  slot = 0;
  state = 0;
}

// --- the object ------------------------------------------------------------------------

dmSoundBank::~dmSoundBank() = default;

void dmSoundBank::Load(const char* effectSheet, const char* musicSheet, const char* streamArchive) {
  // Decided once: a later call would find the task created here and take it for a borrowed one.
  if (!loaded) {
    borrowed = gsSndTask() ? 1 : 0;
    if (!borrowed) {
      gsSndReset();
      gsSndTaskCreate(kDmSoundBankTaskGroup, kDmSoundBankTaskPause, kDmSoundBankTaskPriority);
    }
    loaded = 1;
  }
  effect = borrowed ? static_cast<dmSoundSheetLoader*>(&emptyEffect) : &effectLoader;
  music = borrowed ? static_cast<dmSoundSheetLoader*>(&emptyMusic) : &musicLoader;
  effect->Load(effectSheet, nullptr);
  music->Load(musicSheet, streamArchive);
  // If the allocation gives null, the next Load call tries again.
  if (effect->IsLoaded() && !cue) cue = gsSndCueAlloc();
}

int dmSoundBank::IsLoaded() {
  return loaded && effect->IsLoaded() && cue && music->IsLoaded() ? 1 : 0;
}

void dmSoundBank::Release() {
  if (cue) {
    gsSndCueFree(cue);
    cue = nullptr;
  }
  if (bank) {
    // Must run before loaded is cleared below, since Stop does nothing on an object that is not
    // loaded.
    Stop(0);
    gsSndBankFree(bank);
    bank = nullptr;
  }
  effect->Release();
  music->Release();
  if (effect->IsReleased() && music->IsReleased()) {
    // With loaded cleared afterwards, repeated Release calls do not reset the front end again.
    if (loaded && !borrowed) {
      gsSndStopAllBanks();
      if (GS_TASK_HEAD* task = gsSndTask()) kyTaskEnd(task->task);
      gsSndReset();
    }
    loaded = 0;
  }
}

int dmSoundBank::IsReleased() {
  return !loaded && effect->IsReleased() && !cue && !bank && music->IsReleased() ? 1 : 0;
}

void dmSoundBank::PlayCue(const char* name) {
  // Without a cue player the sound front end would play on its default
  // record: nothing plays before the object is loaded.
  if (cue) gsSndPlayCue(cue, name, 0);
}

int dmSoundBank::PlayOnBank(const char* name, int32_t fadeFrames) {
  if (!loaded) return 0;
  if (!bank) {
    bank = gsSndBankAlloc();
    // bank stays null, so the next play tries to allocate again.
    if (!bank) return 0;
    bank->flags |= kBankOwned;
  }
  gsSndBankPlay(bank, name, fadeFrames);
  return 1;
}

void dmSoundBank::Stop(int32_t frames) {
  if (loaded && bank) gsSndBankStop(bank, frames);
}

int dmSoundBank::IsPlaying() {
  return loaded && bank && (bank->flags & kGsSndBankAllocated) && !(bank->flags & kGsSndBankStopped) ? 1 : 0;
}

void dmSoundBank::Pause() {
  if (!loaded || !bank || !(bank->flags & kGsSndBankAllocated)) return;
  bank->hold = INT32_MAX;
  // A disabled binding still gets its hold value; only the front end's pause call is skipped.
  if (bank->binding != kGsSndBindDisabled) gsSndBankPause(bank, 0);
}

void dmSoundBank::Resume() {
  if (!loaded || !bank || !(bank->flags & kGsSndBankAllocated)) return;
  bank->hold = 0;
  if (bank->binding != kGsSndBindDisabled) gsSndBankResume(bank, 0);
}

dmSoundBank* dmSoundBankNew() {
  return new (std::nothrow) dmSoundBank();
}
