// The effect service: particle effects played from script files ("KYE"
// effect data and a texture archive), drawn by the script player, answering
// ids 0xFF06xxxx.
#pragma once
#include <cstdint>

#include "script/engine/erService.h"
#include "script/engine/erServiceEntries.h"
#include "ui/erEffectObject.h"

namespace er::script {

inline constexpr uint32_t kServiceEffectNumber = 0x06;
inline constexpr uint32_t kServiceEffectCommands = 3;

class CServiceEffect final : public CService {
 public:
  class CEntry {
   public:
    bool IsReady() const { return effect.IsReady(); }
    bool IsReleased() const { return effect.IsReleased(); }
    bool Failed() const { return failed; }
    void Release() {
      if (!effect.IsReleased()) effect.Release();
    }

    uint32_t handle = 0;
    uint32_t files[2] = {};  // effect, textures
    void* data[2] = {};
    uint32_t user = 0;
    int32_t order = 0;
    int32_t references = 0;
    bool failed = false;   // the effect could not be built
    bool dropped = false;  // destroyed: erased once released, found by no lookup
    CEffectObject effect;
  };

  CServiceEffect();
  ~CServiceEffect() override;

  ER_VM_RESULT CreateEffect(ER_VM_ARGS& args);       // 0
  ER_VM_RESULT DestroyEffect(ER_VM_ARGS& args);      // 1
  ER_VM_RESULT DestroyAllEffects(ER_VM_ARGS& args);  // 2

  CEntry* Find(uint32_t handle) { return entries_.Find(handle); }
  size_t EntryCount() const { return entries_.Size(); }

  void Draw() override;

 protected:
  void RunningStep() override;
  void ReleaseItems() override;
  bool SweepItems() override;

 private:
  void Start(CEntry& entry);
  void DropEntry(CEntry& entry);

  CServiceEntries<CEntry> entries_;
};

}  // namespace er::script
