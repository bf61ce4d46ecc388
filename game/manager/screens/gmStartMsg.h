// The stage start message.
//
// When a stage opens, its start demo plays; when the demo ends the stage
// clocks and the players are let go. On the first visit of stage 12 a message
// box opens at that moment instead, and the stage stays frozen until the
// player has closed it. The object lives from the stage load (the loader
// waits until its box is built) until its box was shown and released, or
// released unshown after a quit request; it then deletes itself.
#pragma once
#include <cstdint>

#include "game/objects/gmStageHooks.h"
#include "shell/aoTaskOwner.h"
#include "ui/dmMsgBox.h"
#include "ui/dmProgram.h"

// gmMainStatus bit: the start message is pending or on screen.
inline constexpr uint32_t kGmStStartMsg = 0x1000000;
// The object pause the message holds (level 5, owner 3).
inline constexpr int32_t kGmStartMsgPauseLevel = 5;
inline constexpr int32_t kGmStartMsgPauseOwner = 3;
// Draw key of the box.
inline constexpr int32_t kGmStartMsgDrawKey = 17;

class gmStartMsgObject final : public aoTaskOwner {
 public:
  gmStartMsgObject();
  // Clears 0x1000000, pops its pause when frozen, sets both clock bits.
  ~gmStartMsgObject() override;

  int Update(int index) override;

  // Steps.
  void StBuild();
  void StWaitBuilt();
  void StWaitEnable();
  void StShown();
  void StRelease();
  void StWaitReleased();

  DM_STATE<gmStartMsgObject> step;
  int32_t quit = 0;
  int32_t built = 0;
  int32_t enabled = 0;  // the script-request word
  dmMsgBox box;
  int32_t kind = 0;
  int32_t frozen = 0;

 private:
  void FreezeTest();
};

// The object, made on first use (framework heap); null when the heap refuses.
gmStartMsgObject* gmStartMsgGet();
// The object when it exists (nothing is made).
gmStartMsgObject* gmStartMsgFind();
// No rival, not online co-op, stage 12, and no result saved for it.
bool gmStartMsgApplies();
// 30 on stage 12 online, 29 on stage 12, else 0.
int32_t gmStartMsgChooseKind();
// Pushes the pause (when the stack has room), stops the clocks, marks frozen.
void gmStartMsgFreeze();
// Sets the quit request of an existing object.
void gmStartMsgFinish();
// The loader's client: ready once built (or when no object could be made),
// released once the object is gone.
GM_STAGE_CLIENT gmStartMsgStageClient();

// Run by every start demo when it lets the stage go: the players and the
// clocks go, or the message opens when it applies.
void gmStartDemoDone();
