// The game's effect service for cut-scenes: spawns the stage's own effect
// objects (through the stage's effect spawners) and lets scripts move,
// scale, turn, freeze, hide and query them, through ids 0xEF06xxxx. Each
// entry owns one game-effect actor.
#pragma once
#include <cstdint>

#include "script/engine/erService.h"
#include "script/engine/erServiceEntries.h"
#include "script/game/erGameEffectObject.h"
#include "script/game/gmScriptService.h"
#include "script/engine/erArgFloat.h"

namespace gm::script {

inline constexpr uint32_t kGameServiceEffectNumber = 0x06;
inline constexpr uint32_t kGameServiceEffectCommands = 32;

class CServiceEffect final : public er::script::CService {
 public:
  class CEntry {
   public:
    bool IsReady() const { return actor.IsReady(); }
    bool IsReleased() const { return actor.IsReleased(); }
    // A released actor is never started again.
    bool Failed() const { return actor.IsReleased(); }
    void Update() { freeze.Step(actor); }
    void Release() { freeze.Release(actor); }

    uint32_t handle = 0;
    int32_t kind = 0;
    int32_t value = 0;
    uint32_t files[2] = {};  // kind 4: model and texture files
    void* data[2] = {};
    int32_t motion = 0;
    int32_t further = 0;
    er::script::ER_FREEZE freeze;
    int32_t references = 0;
    bool dropped = false;  // never set: destroying every effect erases them at once
    er::script::CGameEffectObject actor;
  };

  CServiceEffect();
  ~CServiceEffect() override;

  // Kind 1-3, or 0 for any other kind, with the value: the handle, 0 when
  // the spawn made nothing.
  uint32_t CreateByKind(int32_t kind, int32_t value);

  CEntry* FindEntry(uint32_t handle) { return entries_.Find(handle); }
  size_t EntryCount() const { return entries_.Size(); }

  ER_VM_RESULT CreateFileEffect(ER_VM_ARGS& args);   // 0
  ER_VM_RESULT SpawnEffect(ER_VM_ARGS& args);        // 1
  ER_VM_RESULT DestroyEffect(ER_VM_ARGS& args);      // 2
  ER_VM_RESULT DestroyAllEffects(ER_VM_ARGS& args);  // 3
  ER_VM_RESULT IsDraw10Clear(ER_VM_ARGS& args);      // 4
  ER_VM_RESULT SetDraw10Clear(ER_VM_ARGS& args);     // 5
  ER_VM_RESULT IsDraw20Clear(ER_VM_ARGS& args);      // 6
  ER_VM_RESULT SetDraw20Clear(ER_VM_ARGS& args);     // 7
  ER_VM_RESULT IsFrozen(ER_VM_ARGS& args);           // 8
  ER_VM_RESULT Freeze(ER_VM_ARGS& args);             // 9
  ER_VM_RESULT GetPos(ER_VM_ARGS& args);             // 10
  ER_VM_RESULT SetPos(ER_VM_ARGS& args);             // 11
  ER_VM_RESULT IsMode80(ER_VM_ARGS& args);           // 12
  ER_VM_RESULT SetMode(ER_VM_ARGS& args);            // 13
  ER_VM_RESULT GetScale(ER_VM_ARGS& args);           // 14
  ER_VM_RESULT SetScale(ER_VM_ARGS& args);           // 15
  ER_VM_RESULT GetRotation(ER_VM_ARGS& args);        // 16
  ER_VM_RESULT SetRotation(ER_VM_ARGS& args);        // 17
  ER_VM_RESULT ClearResult(ER_VM_ARGS& args);        // 18
  ER_VM_RESULT AskReady(ER_VM_ARGS& args);           // 19
  ER_VM_RESULT GetSpeed(ER_VM_ARGS& args);           // 20
  ER_VM_RESULT SetSpeed(ER_VM_ARGS& args);           // 21
  ER_VM_RESULT GetAccel(ER_VM_ARGS& args);           // 22, 23
  ER_VM_RESULT IsAlive(ER_VM_ARGS& args);            // 24
  ER_VM_RESULT IsKilledOnRelease(ER_VM_ARGS& args);  // 25
  ER_VM_RESULT SetKilledOnRelease(ER_VM_ARGS& args); // 26
  ER_VM_RESULT SetAllDraw20Clear(ER_VM_ARGS& args);  // 27
  ER_VM_RESULT ReleaseAllEffects(ER_VM_ARGS& args);  // 28

 protected:
  void RunningStep() override;
  void ReleaseItems() override;
  bool SweepItems() override;

 private:
  // The ready entry's live object, or null.
  GM_OBJ_WORK* ObjectOf(uint32_t handle);
  bool Start(CEntry& entry);
  void DropEntry(CEntry& entry);
  ER_VM_RESULT TestDisp(ER_VM_ARGS& args, uint32_t bit);
  ER_VM_RESULT SetDisp(ER_VM_ARGS& args, uint32_t bit);
  // A vector of the ready entry's actor to w1-w3, or from them.
  using VecGet = GM_VEC3 (er::script::CGameEffectObject::*)() const;
  using VecSet = void (er::script::CGameEffectObject::*)(const GM_VEC3&);
  ER_VM_RESULT GetVec(ER_VM_ARGS& args, VecGet get);
  ER_VM_RESULT SetVec(ER_VM_ARGS& args, VecSet set, ER_FLOAT_RANGE range, const char* command);

  er::script::CServiceEntries<CEntry> entries_;
};

}  // namespace gm::script
