// The game's event service for cut-scenes: places ordinary game objects
// (enemies, gimmicks, props) by object type id as the placement layer would,
// then shows, hides, pauses, moves, scales and turns them, through ids
// 0xEF09xxxx. Entries hold their object by handle: an object the game ends
// reads as gone, and the running step erases its entry.
#pragma once
#include <cstdint>
#include <map>

#include "game/objects/gmObjHandle.h"
#include "script/engine/erService.h"
#include "script/game/gmScriptService.h"

struct GM_OBJ_WORK;

namespace gm::script {

inline constexpr uint32_t kGameServiceEventNumber = 0x09;
inline constexpr uint32_t kGameServiceEventCommands = 32;

class CServiceEvent final : public er::script::CService {
 public:
  class CEntry {
   public:
    GM_OBJ_WORK* Object() const;
    bool IsReady() const { return Object() != nullptr; }
    // The object was made and has gone (or was told to go and has).
    bool IsReleased() const { return !failed && !IsReady(); }
    // Tells the object to go at the next frame.
    void Release();

    uint32_t handle = 0;
    uint16_t type = 0;
    uint16_t placement = 0;
    uint8_t param[4] = {};
    int32_t extra = 0;
    bool bare = false;
    bool failed = false;  // the spawn made nothing
    GM_OBJ_HANDLE object{};
    int32_t count = 0;
  };

  CServiceEvent();
  ~CServiceEvent() override;

  ER_VM_RESULT CreateObject(ER_VM_ARGS& args);      // 0x00
  ER_VM_RESULT DestroyObject(ER_VM_ARGS& args);     // 0x01
  ER_VM_RESULT DestroyAllObjects(ER_VM_ARGS& args); // 0x02
  ER_VM_RESULT IsRunning(ER_VM_ARGS& args);         // 0x03
  ER_VM_RESULT SetRunning(ER_VM_ARGS& args);        // 0x04
  ER_VM_RESULT IsVisible(ER_VM_ARGS& args);         // 0x05
  ER_VM_RESULT SetVisible(ER_VM_ARGS& args);        // 0x06
  ER_VM_RESULT GetPos(ER_VM_ARGS& args);            // 0x07
  ER_VM_RESULT SetPos(ER_VM_ARGS& args);            // 0x08
  ER_VM_RESULT IsMode80(ER_VM_ARGS& args);          // 0x09
  ER_VM_RESULT SetMode80(ER_VM_ARGS& args);         // 0x0A
  ER_VM_RESULT GetScale(ER_VM_ARGS& args);          // 0x0B
  ER_VM_RESULT SetScale(ER_VM_ARGS& args);          // 0x0C
  ER_VM_RESULT GetAngles(ER_VM_ARGS& args);         // 0x0D
  ER_VM_RESULT SetAngles(ER_VM_ARGS& args);         // 0x0E
  ER_VM_RESULT GetSpeed(ER_VM_ARGS& args);          // 0x0F
  ER_VM_RESULT SetSpeed(ER_VM_ARGS& args);          // 0x10
  ER_VM_RESULT GetAccel(ER_VM_ARGS& args);          // 0x11
  ER_VM_RESULT SetAccel(ER_VM_ARGS& args);          // 0x12
  ER_VM_RESULT IsLooping(ER_VM_ARGS& args);         // 0x13
  ER_VM_RESULT SetLooping(ER_VM_ARGS& args);        // 0x14
  ER_VM_RESULT CreateBareObject(ER_VM_ARGS& args);  // 0x15

  CEntry* FindEntry(uint32_t handle);
  // The object of a handle, or null.
  GM_OBJ_WORK* FindObject(uint32_t handle);
  size_t EntryCount() const { return entries_.size(); }

 protected:
  void RunningStep() override;
  void ReleaseItems() override;
  bool SweepItems() override;

 private:
  ER_VM_RESULT Create(ER_VM_ARGS& args, bool bare);
  void Spawn(CEntry& entry);
  ER_VM_RESULT TestDisp(ER_VM_ARGS& args, uint32_t bit, bool wantSet);
  ER_VM_RESULT SetDisp(ER_VM_ARGS& args, uint32_t bit, bool setWhenOn);

  std::map<uint32_t, CEntry> entries_;
};

}  // namespace gm::script
