/*
 * Plays and stops sound cues for scripts and loads or releases cue sheets, as a table of commands
 * reading and writing argument words. Playing files an entry under a new handle in one of two
 * maps, one for bank slots and one for cue players, and a later stop finds it by that handle.
 * Sheet loads run over several calls: the first starts the load and stores state 1 in w0, later
 * ones poll until it ends. Flag bits record which sheets were asked for, so that a release acts
 * just on those, and clearing the service stops the sounds before it gives the sheets back.
 */
#include "script/engine/erServiceSound.h"

#include "framework/gsTask.h"
#include "framework/kyDebug.h"
#include "framework/kySound.h"
#include "framework/kyTask.h"
#include "script/engine/erScriptPlayer.h"
#include "script/engine/erServiceNames.h"

namespace er::script {

namespace {

// A row's position is its command number, 0 for PlayBankCue to 8 for SetSoundTask, so moving a row
// changes what existing scripts call.
const CService::Command kSoundCommands[kServiceSoundCommands] = {
    CService::Cmd(&CServiceSound::PlayBankCue),       CService::Cmd(&CServiceSound::PlayCue),
    CService::Cmd(&CServiceSound::StopSound),         CService::Cmd(&CServiceSound::StopAllSounds),
    CService::Cmd(&CServiceSound::LoadBoundCueSheet), CService::Cmd(&CServiceSound::ReleaseBoundCueSheet),
    CService::Cmd(&CServiceSound::LoadCueSheet),      CService::Cmd(&CServiceSound::ReleaseCueSheet),
    CService::Cmd(&CServiceSound::SetSoundTask),
};

// The main task of the sound front end as a script switches it on.
constexpr int kSoundTaskGroup = 0;
constexpr uint16_t kSoundTaskPauseLevel = 3;
constexpr uint16_t kSoundTaskPriority = 0x7FFF;

}  // namespace

// Clearing both pointers makes a second call harmless: nothing is freed twice.
void CServiceSound::CEntry::Stop() {
  if (bank) gsSndBankFree(bank);
  if (cue) {
    gsSndStopCue(cue, 0);
    gsSndCueFree(cue);
  }
  bank = nullptr;
  cue = nullptr;
}

CServiceSound::CServiceSound()
    : CSimpleService(kNativeFamilyEngine, kServiceSoundNumber, kServiceSoundName,
                     Table{kSoundCommands, kServiceSoundCommands}) {
  queryWhenReadyOnly_ = true;
}

// Number and name stay those of the engine's service; a derived service differs in family and
// table.
CServiceSound::CServiceSound(uint32_t family, Table table)
    : CSimpleService(family, kServiceSoundNumber, kServiceSoundName, table) {
  queryWhenReadyOnly_ = true;
}

CServiceSound::~CServiceSound() { StopAll(); }

const CServiceSound::CEntry* CServiceSound::FindBank(uint32_t handle) const {
  auto it = banks_.find(handle);
  return it == banks_.end() ? nullptr : &it->second;
}

const CServiceSound::CEntry* CServiceSound::FindCue(uint32_t handle) const {
  auto it = cues_.find(handle);
  return it == cues_.end() ? nullptr : &it->second;
}

// w0 handle (out), w1 cue name, w2 fade-in frames.
ER_VM_RESULT CServiceSound::Play(ER_VM_ARGS& args, bool onBank) {
  const uint32_t handle = Player()->NewHandle();
  auto [it, inserted] = (onBank ? banks_ : cues_).try_emplace(handle);
  // When the handle is already filed, the existing entry is left as it was and w0 is not written.
  if (!inserted) return ER_VM_CONTINUE;
  CEntry& e = it->second;
  e.Stop();
  e.handle = handle;
  // Keeps the pointer, not a copy of the text.
  e.name = args.String(1);
  e.fade = args.I(2);
  if (onBank) {
    e.bank = gsSndBankAlloc();
    if (e.bank && e.name) gsSndBankPlay(e.bank, e.name, e.fade);
  } else {
    e.cue = gsSndCueAlloc();
    if (e.cue && e.name) gsSndPlayCue(e.cue, e.name, e.fade);
  }
  // Set even when no slot or player was free or the name was null: the script still gets a handle,
  // which StopSound accepts because Stop skips null pointers.
  e.references = 1;
  args.Set(0, handle);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT CServiceSound::PlayBankCue(ER_VM_ARGS& args) { return Play(args, true); }

ER_VM_RESULT CServiceSound::PlayCue(ER_VM_ARGS& args) { return Play(args, false); }

// w0 handle: cues are searched first, then banks.
ER_VM_RESULT CServiceSound::StopSound(ER_VM_ARGS& args) {
  for (auto* sounds : {&cues_, &banks_}) {
    auto it = sounds->find(args.U(0));
    if (it == sounds->end()) continue;
    CEntry& e = it->second;
    if (e.references > 0) --e.references;
    // Play sets the count to 1, so one stop brings it to 0 and erases the entry. An unknown handle
    // changes nothing.
    if (!e.InUse()) {
      e.Stop();
      sounds->erase(it);
    }
    break;
  }
  return ER_VM_CONTINUE;
}

ER_VM_RESULT CServiceSound::StopAllSounds(ER_VM_ARGS&) {
  StopAll();
  return ER_VM_CONTINUE;
}

void CServiceSound::StopAll() {
  for (auto* sounds : {&cues_, &banks_}) {
    // An entry has no destructor that frees its sound, so each must be stopped before the map is
    // cleared.
    for (auto& entry : *sounds) entry.second.Stop();
    sounds->clear();
  }
}

// w0 state (0 on the first call), w1 cue-sheet path, w2 path of the packed
// file bound to it (slot 2).
ER_VM_RESULT CServiceSound::LoadBoundCueSheet(ER_VM_ARGS& args) {
  switch (args.U(0)) {
    case 0: {
      const char* sheet = args.String(1);
      const char* package = args.String(2);
      if (!sheet || !package) {
        kyDebugPrintf("CServiceSound: a bound cue sheet needs two paths\n");
        return 0;
      }
      // Set before the load ends, so a release in the middle of loading still gives the sheet
      // back.
      flags_ |= kSoundBoundSheet;
      boundRequest_ = GS_SND_REQUEST{1, 0, static_cast<uint32_t>(kKySoundMusicSlot)};
      kySoundCueSheetLoad(sheet, kKySoundMusicSlot, 0);
      kySoundCueSheetLoadBound(package, 0);
      gsSndRequestDone(&boundRequest_);
      args.Set(0, 1);
      return ER_VM_RETRY;
    }
    case 1:
      // Nothing loading (the sound system is down) is nothing to wait for.
      if (!gsSndRequestDone(&boundRequest_) && kySoundMusicStatus() != kPlLoadIdle) return ER_VM_RETRY;
      boundRequest_ = GS_SND_REQUEST{};
      flags_ |= kSoundBoundSheetDone;
      // Back to state 0, so the same words can start another load.
      args.Set(0, 0);
      return ER_VM_CONTINUE;
    default:
      return 0;
  }
}

ER_VM_RESULT CServiceSound::ReleaseBoundCueSheet(ER_VM_ARGS&) {
  if (flags_ & kSoundBoundSheet) {
    kySoundCueSheetRelease(kKySoundMusicSlot);
    flags_ &= ~(kSoundBoundSheet | kSoundBoundSheetDone);
  }
  return ER_VM_CONTINUE;
}

// w0 state (0 on the first call), w1 cue-sheet slot, w2 path. The sheet is
// loaded into slot w1 itself; a failed load counts as finished.
ER_VM_RESULT CServiceSound::LoadCueSheet(ER_VM_ARGS& args) {
  const int32_t slot = args.I(1);
  // Checked in every state, since w1 is read again on each retry and indexes loadStates below.
  if (slot < 0 || slot >= kKySoundSlots) {
    kyDebugPrintf("CServiceSound: no cue-sheet slot %d\n", slot);
    return 0;
  }
  switch (args.U(0)) {
    case 0: {
      const char* path = args.String(2);
      if (!path) {
        kyDebugPrintf("CServiceSound: a cue sheet needs a path\n");
        return 0;
      }
      flags_ |= kSoundSceneSheet;
      sceneRequest_ = GS_SND_REQUEST{1, 0, static_cast<uint32_t>(slot)};
      sceneSlot_ = slot;
      kySoundCueSheetLoad(path, slot, 0);
      args.Set(0, 1);
      return ER_VM_RETRY;
    }
    case 1: {
      const KY_SOUND_SYS* sys = kySoundSystem();
      // Without a sound system the load counts as finished, or the script would wait forever.
      if (sys && sys->loadStates[slot] == kPlLoadLoading) return ER_VM_RETRY;
      flags_ |= kSoundSceneSheetDone;
      args.Set(0, 0);
      return ER_VM_CONTINUE;
    }
    default:
      return 0;
  }
}

ER_VM_RESULT CServiceSound::ReleaseCueSheet(ER_VM_ARGS&) {
  if (flags_ & kSoundSceneSheet) {
    // Uses the slot remembered by LoadCueSheet, as this command takes no words.
    kySoundCueSheetRelease(sceneSlot_);
    sceneRequest_ = GS_SND_REQUEST{};
    flags_ &= ~(kSoundSceneSheet | kSoundSceneSheetDone);
  }
  return ER_VM_CONTINUE;
}

// w0: below 0 nothing; 0 ends the sound front end's main task, anything
// else creates it when it does not run.
ER_VM_RESULT CServiceSound::SetSoundTask(ER_VM_ARGS& args) {
  const int32_t on = args.I(0);
  if (on < 0) return ER_VM_CONTINUE;
  // A running task is not created twice, and 0 without a task does nothing.
  if (GS_TASK_HEAD* task = gsSndTask()) {
    if (on == 0) kyTaskEnd(task->task);
  } else if (on != 0) {
    gsSndTaskCreate(kSoundTaskGroup, kSoundTaskPauseLevel, kSoundTaskPriority);
  }
  return ER_VM_CONTINUE;
}

void CServiceSound::ClearItems() {
  StopAll();
  // The two release commands ignore their words, so an empty argument block will do.
  ER_VM_ARGS none{nullptr, 0, nullptr};
  ReleaseBoundCueSheet(none);
  ReleaseCueSheet(none);
}

}  // namespace er::script
