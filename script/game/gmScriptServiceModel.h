// The game's model service for cut-scenes: game characters (character
// objects with a game object of their own) made from up to four file
// handles, then placed, turned, animated, frozen, hidden and queried, through
// ids 0xEF05xxxx. The entry life cycle and freeze requests are the engine
// model service's (erServiceEntries.h).
#pragma once
#include <cstdint>

#include "script/engine/erService.h"
#include "script/game/gmScriptService.h"
#include "script/engine/erServiceEntries.h"
#include "script/engine/erServiceModel.h"
#include "script/game/erCharacterObject.h"

namespace gm::script {

inline constexpr uint32_t kGameServiceModelNumber = 0x05;
inline constexpr uint32_t kGameServiceModelCommands = 64;
// Entry bits beside the freeze bits: the paused and hidden states as set.
inline constexpr uint32_t kGameModelPaused = 0x10;
inline constexpr uint32_t kGameModelHidden = 0x100;

class CServiceModel final : public er::script::CService {
 public:
  class CEntry {
   public:
    bool IsReady() const { return character.IsReady(); }
    bool IsReleased() const { return character.IsReleased(); }
    bool Failed() const { return character.IsFailed(); }
    void Update() { freeze.Step(character); }
    void Release() { freeze.Release(character); }

    uint32_t handle = 0;
    uint32_t files[4] = {};  // model, textures, motion, texture animation
    void* data[4] = {};
    uint32_t sizes[4] = {};
    uint32_t buildValue = 0;
    uint32_t buildFlags = 0;
    bool option = false;
    bool dropped = false;  // destroyed: erased once released, found by no lookup
    er::script::ER_FREEZE freeze;
    int32_t references = 0;
    er::script::CCharacterObject character;
  };

  CServiceModel();
  ~CServiceModel() override;

  // The entry of a handle (not a destroyed one), or null.
  CEntry* FindEntry(uint32_t handle) { return entries_.Find(handle); }
  // The character of a handle when its entry is ready, else null.
  er::script::CCharacterObject* FindObject(uint32_t handle);
  size_t EntryCount() const { return entries_.Size(); }
  uint32_t Selected() const { return selected_; }

  // Commands, by number.
  ER_VM_RESULT Create(ER_VM_ARGS& args);          // 0x00
  ER_VM_RESULT Destroy(ER_VM_ARGS& args);         // 0x01
  ER_VM_RESULT DestroyAll(ER_VM_ARGS& args);      // 0x02
  ER_VM_RESULT Select(ER_VM_ARGS& args);          // 0x03
  ER_VM_RESULT IsRunning(ER_VM_ARGS& args);       // 0x04
  ER_VM_RESULT SetRunning(ER_VM_ARGS& args);      // 0x05
  ER_VM_RESULT IsVisible(ER_VM_ARGS& args);       // 0x06
  ER_VM_RESULT SetVisible(ER_VM_ARGS& args);      // 0x07
  ER_VM_RESULT IsFrozen(ER_VM_ARGS& args);        // 0x08
  ER_VM_RESULT Freeze(ER_VM_ARGS& args);          // 0x09
  ER_VM_RESULT GetNodePos(ER_VM_ARGS& args);      // 0x0A
  ER_VM_RESULT SetPos(ER_VM_ARGS& args);          // 0x0B
  ER_VM_RESULT IsHeld(ER_VM_ARGS& args);          // 0x0C
  ER_VM_RESULT SetHeld(ER_VM_ARGS& args);         // 0x0D
  ER_VM_RESULT IsEnded(ER_VM_ARGS& args);         // 0x0E
  ER_VM_RESULT Nothing(ER_VM_ARGS& args);         // 0x0F, 0x10, 0x1F
  ER_VM_RESULT PlayMotion(ER_VM_ARGS& args);      // 0x11
  ER_VM_RESULT IsMode80(ER_VM_ARGS& args);        // 0x12
  ER_VM_RESULT SetMode80(ER_VM_ARGS& args);       // 0x13
  ER_VM_RESULT GetNodeScale(ER_VM_ARGS& args);    // 0x14
  ER_VM_RESULT SetScale(ER_VM_ARGS& args);        // 0x15
  ER_VM_RESULT GetNodeRotation(ER_VM_ARGS& args); // 0x16
  ER_VM_RESULT SetRotation(ER_VM_ARGS& args);     // 0x17
  ER_VM_RESULT GetValue(ER_VM_ARGS& args);        // 0x18
  ER_VM_RESULT SetValue(ER_VM_ARGS& args);        // 0x19
  ER_VM_RESULT GetSpeed(ER_VM_ARGS& args);        // 0x1A
  ER_VM_RESULT SetSpeed(ER_VM_ARGS& args);        // 0x1B
  ER_VM_RESULT GetAccel(ER_VM_ARGS& args);        // 0x1C
  ER_VM_RESULT SetAccel(ER_VM_ARGS& args);        // 0x1D
  ER_VM_RESULT TestEnvBit(ER_VM_ARGS& args);      // 0x1E
  ER_VM_RESULT SetWord3(ER_VM_ARGS& args);        // 0x20
  ER_VM_RESULT GetSelect(ER_VM_ARGS& args);       // 0x21
  ER_VM_RESULT SetSelect(ER_VM_ARGS& args);       // 0x22
  ER_VM_RESULT GetFrames(ER_VM_ARGS& args);       // 0x23
  ER_VM_RESULT SetFrames(ER_VM_ARGS& args);       // 0x24
  ER_VM_RESULT GetWord2(ER_VM_ARGS& args);        // 0x25
  ER_VM_RESULT SetWord2(ER_VM_ARGS& args);        // 0x26
  ER_VM_RESULT GetVec0(ER_VM_ARGS& args);         // 0x27
  ER_VM_RESULT SetVec0(ER_VM_ARGS& args);         // 0x28
  ER_VM_RESULT GetWord0(ER_VM_ARGS& args);        // 0x29
  ER_VM_RESULT SetWord0(ER_VM_ARGS& args);        // 0x2A
  ER_VM_RESULT GetVec1(ER_VM_ARGS& args);         // 0x2B
  ER_VM_RESULT SetVec1(ER_VM_ARGS& args);         // 0x2C
  ER_VM_RESULT GetWord1(ER_VM_ARGS& args);        // 0x2D
  ER_VM_RESULT SetWord1(ER_VM_ARGS& args);        // 0x2E
  ER_VM_RESULT GetOutline(ER_VM_ARGS& args);      // 0x2F
  ER_VM_RESULT SetOutline(ER_VM_ARGS& args);      // 0x30
  ER_VM_RESULT GetShorts(ER_VM_ARGS& args);       // 0x31
  ER_VM_RESULT SetShorts(ER_VM_ARGS& args);       // 0x32

 protected:
  void RunningStep() override;
  void ReleaseItems() override;
  bool SweepItems() override;

 private:
  // The ready entry's character work, or null.
  ER_CHARACTER_WORK* WorkOf(uint32_t handle);
  void Start(CEntry& entry);
  void DropEntry(CEntry& entry);
  ER_VM_RESULT NodeQuery(ER_VM_ARGS& args, int kind);
  ER_VM_RESULT TestDisp(ER_VM_ARGS& args, uint32_t bit, bool wantSet);
  ER_VM_RESULT GetWord(ER_VM_ARGS& args, int word);
  ER_VM_RESULT SetWord(ER_VM_ARGS& args, int word);
  ER_VM_RESULT GetVec(ER_VM_ARGS& args, int vec);
  ER_VM_RESULT SetVec(ER_VM_ARGS& args, int vec);

  er::script::CServiceEntries<CEntry> entries_;
  uint32_t selected_ = 0;
};

}  // namespace gm::script
