// The game-main service: the game-side commands of a cut-scene script and
// the state they share (the script's own far scenery, a camera sway, the
// staff-roll link). Its command groups are added by number into its table.
#pragma once
#include <cstdint>

#include "game/manager/gmMapFar.h"
#include "script/engine/erService.h"
#include "script/engine/erVm.h"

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

class CServiceGameMain final : public er::script::CService {
 public:
  CServiceGameMain();
  ~CServiceGameMain() override;

  // Stops the far scenery's tasks and lets go of the staff roll; every
  // command answers 1 from now on.
  void StartRelease() override;
  // The step, then the sway; camera 0 is placed at the sway's base plus its
  // offset when the script holds the camera, else the offset shakes it.
  void Update() override;

  GM_MAPFAR* Far() { return &far_; }
  GM_SCRIPT_SWAY& Sway() { return sway_; }

 protected:
  void ReleaseItems() override;
  // The release steps in order: far scenery built, far scenery loaded, staff
  // roll; true once none is left.
  bool SweepItems() override;

 private:
  GM_MAPFAR far_{};
  GM_SCRIPT_SWAY sway_{};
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
