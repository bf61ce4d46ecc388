// The game-main service: the game-side commands of a cut-scene script and
// the state they share (the script's own far scenery, a camera sway, the
// staff-roll link). Its commands are plain functions, one file per group,
// listed by number in gmScriptCmdTable.cpp.
#pragma once
#include <cstdint>

#include "game/manager/scenery/gmMapFar.h"
#include "game/objects/gmObjHandle.h"
#include "game/objects/gmObjWork.h"
#include "script/engine/erService.h"
#include "script/engine/erVm.h"

struct GM_PLY_WORK;
struct GS_TASK_HEAD;
class dmMsgBox;

namespace gm::script {

inline constexpr uint32_t kServiceGameMainNumber = 0x00;
inline constexpr uint32_t kServiceGameMainCommands = 304;

// Flag bits beyond the common ones.
enum : uint32_t {
  kGameMainReleasing = 0x10,  // every command answers 1 without running
  kGameMainFarLoaded = 0x20,
  kGameMainFarBuilt = 0x40,
  kGameMainStaffRoll = 0x80,
  kGameMainMenuReady = 0x100,
  kGameMainStaffProgram = 0x200,
};

// The camera sway: every period frames each axis's angle moves on by a
// random amount; the offset is amplitude × sin(angle) per axis.
struct GM_SCRIPT_SWAY {
  float base[3];
  float amplitude[3];
  int32_t period;
  int32_t counter;
  int32_t angle[3];  // the angle in the low 16 bits
};

// One frame of the sway record.
void gmScriptSwayStep(GM_SCRIPT_SWAY* sway);
// amplitude × sin(angle) per axis.
void gmScriptSwayOffset(const GM_SCRIPT_SWAY* sway, float out[3]);

// A player the script holds: its saved callbacks come back when it is let go.
struct GM_SCRIPT_HELD {
  GM_OBJ_HANDLE player;
  uint32_t motionArchive;  // the file handle of its bound motions
  GM_OBJ_FUNC savedMain2;
  GM_OBJ_FUNC savedMain;
};
inline constexpr int kScriptHeldPlayers = 3;

// One frame of steering a held player toward its facing point: the
// difference (in y-up space) clamped to length 9 gives the direction
// (dx, dy, -0.25 × length) with magnitude 0.9 × length.
void gmScriptSteer(GM_PLY_WORK* player);
// The destroy callback of a held player the script created: its held record
// is cleared, then the object is destroyed as usual.
void gmScriptHeldEndHook(GS_TASK_HEAD* head);

class CServiceGameMain final : public er::script::CService {
 public:
  CServiceGameMain();
  ~CServiceGameMain() override;

  // Not this service's unless it is ready and the id is 0xEF00xxxx with a
  // filled number xxxx (gmScriptCmdAt); 1 while releasing; else the
  // command's result.
  ER_VM_RESULT Call(uint32_t id, ER_VM_ARGS& args) override;

  // Stops the far scenery's tasks and lets go of the staff roll; every
  // command answers 1 from now on.
  void StartRelease() override;
  // Register clears the held players.
  bool Register(er::script::CScriptPlayer* player) override;
  // The step, the held players' steering, then the sway; camera 0 is placed at the sway's base plus its
  // offset when the script holds the camera, else the offset shakes it.
  void Update() override;

  GM_MAPFAR* Far() { return &far_; }
  GM_SCRIPT_SWAY& Sway() { return sway_; }
  GM_SCRIPT_HELD& Held(int slot) { return held_[slot]; }
  // The post-effect switches (bloom, god rays, tone) the stage had before
  // the script's far scenery replaced its own.
  uint8_t* SavedPfx() { return savedPfx_; }
  // The far scenery's set-up and settings archives, taken over from the
  // file service; freed with the far scenery.
  void SetFarArchives(void* setup, void* settings) {
    farArchive_[0] = setup;
    farArchive_[1] = settings;
  }
  // Releases the far scenery's record and frees its archives.
  void ReleaseFar();
  // The message box of the message commands: made by the first build (null
  // when the heap refuses), kept until the service's release has released
  // it.
  dmMsgBox* MakeBox();
  dmMsgBox* Box() { return box_; }

 protected:
  void ReleaseItems() override;
  // The release steps in order: far scenery built, far scenery loaded, staff
  // roll, message box (closed, released, then deleted); true once none is
  // left.
  bool SweepItems() override;

 private:
  // Closes a box that shows its message.
  void CloseBox();

  GM_MAPFAR far_{};
  void* farArchive_[2]{};
  // The built scenery's models and background effect are being let go (the
  // first release step waits for the effect).
  bool farLetGo_ = false;
  uint8_t savedPfx_[3]{};
  GM_SCRIPT_SWAY sway_{};
  GM_SCRIPT_HELD held_[kScriptHeldPlayers]{};
  dmMsgBox* box_ = nullptr;
};

// The address a script word names and the number of words from there to the
// end of its area: 0 null; below 1024 a global word; a value with bit 31
// set an index (its low 30 bits) into the image's code and constant pool;
// anything else null with 0 words.
struct GM_SCRIPT_ADDRESS {
  uint32_t* words;
  uint32_t count;
};
GM_SCRIPT_ADDRESS gmScriptArgAddress(ER_VM_CONTEXT* machine, uint32_t value);

}  // namespace gm::script
