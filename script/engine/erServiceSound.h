// The sound service: a cut-scene plays and stops sound cues by name, loads
// its own cue sheets and switches the sound front end's main task, through
// ids 0xFF07xxxx. A simple service: everything it holds goes back at once
// when it is released. The game side derives its sound service from it.
#pragma once
#include <cstdint>
#include <map>

#include "framework/gsSnd.h"
#include "script/engine/erService.h"

namespace er::script {

inline constexpr uint32_t kServiceSoundNumber = 0x07;
inline constexpr uint32_t kServiceSoundCommands = 9;

// Flag bits of the sound service.
enum : uint32_t {
  kSoundBoundSheet = 1u << 2,        // the bound cue sheet (slot 2) is loading or loaded
  kSoundBoundSheetDone = 1u << 3,    // its load has finished
  kSoundSceneSheet = 1u << 4,        // a scene cue sheet is loading or loaded
  kSoundSceneSheetDone = 1u << 5,    // its load has finished
};

class CServiceSound : public CSimpleService {
 public:
  // A sound played on a bank slot or on a cue player.
  class CEntry {
   public:
    // Stops the sound and frees its slot or player.
    void Stop();
    bool InUse() const { return references > 0; }

    uint32_t handle = 0;
    const char* name = nullptr;  // script memory
    int32_t fade = 0;
    GS_SND_BANK* bank = nullptr;
    GS_SND_CUE* cue = nullptr;
    int32_t references = 0;
  };

  CServiceSound();
  ~CServiceSound() override;

  // Commands, by number.
  ER_VM_RESULT PlayBankCue(ER_VM_ARGS& args);           // 0
  ER_VM_RESULT PlayCue(ER_VM_ARGS& args);               // 1
  ER_VM_RESULT StopSound(ER_VM_ARGS& args);             // 2
  ER_VM_RESULT StopAllSounds(ER_VM_ARGS& args);         // 3
  ER_VM_RESULT LoadBoundCueSheet(ER_VM_ARGS& args);     // 4
  ER_VM_RESULT ReleaseBoundCueSheet(ER_VM_ARGS& args);  // 5
  ER_VM_RESULT LoadCueSheet(ER_VM_ARGS& args);          // 6
  ER_VM_RESULT ReleaseCueSheet(ER_VM_ARGS& args);       // 7
  ER_VM_RESULT SetSoundTask(ER_VM_ARGS& args);          // 8

  const CEntry* FindBank(uint32_t handle) const;
  const CEntry* FindCue(uint32_t handle) const;
  size_t SoundCount() const { return banks_.size() + cues_.size(); }
  int32_t SceneSheetSlot() const { return sceneSlot_; }

 protected:
  // For a derived service with a command table of its own.
  CServiceSound(uint32_t family, Table table);
  // Every sound stopped; the cue sheets this service loaded released.
  void ClearItems() override;

 private:
  ER_VM_RESULT Play(ER_VM_ARGS& args, bool onBank);
  void StopAll();

  std::map<uint32_t, CEntry> banks_;
  std::map<uint32_t, CEntry> cues_;
  GS_SND_REQUEST boundRequest_{};
  GS_SND_REQUEST sceneRequest_{};
  int32_t sceneSlot_ = 0;
};

}  // namespace er::script
