// The forced end of an online session, scene 18 of the sequence: the task
// object "compulsion" tears the session down while it still pumps the
// network (channels, sync manager, the lobby left, the session deleted,
// online mode 3, the lobby-active flag cleared), then hands a pending
// invitation to the lobby (exit code 2, to the main menu, which opens the
// lobby with the join-invitation flag) or goes back to the title (exit 0).
//
// Game thread only; it lives in the online context that is current when it
// is made.
#pragma once
#include <cstdint>

#include "shell/gmStepTask.h"
#include "ui/dmMsgBox.h"

inline constexpr const char* kGmNetCompulsionTask = "compulsion";
// The exit code before a step chose one.
inline constexpr int32_t kGmNetCompulsionNoExit = 5;

class gmNetCompulsion final : public gm::CStepTaskOwner {
 public:
  static void* operator new(size_t size) noexcept;
  static void operator delete(void* p);

  gmNetCompulsion();
  ~gmNetCompulsion() override;

  // One frame; with no step left the scene ends with the exit code (an
  // object ended before a step chose one removes both players and ends
  // with 0) and the object deletes itself (1).
  int Update(int index) override;

  void StepTeardown();
  void StepCheck();
  void StepTakeInvitation();

  // Made with the object and never opened by it.
  dmMsgBox box;
  int32_t exitCode = kGmNetCompulsionNoExit;
};

// The create function of sequence entry 18 (the argument block is unused).
void gmNetCompulsionCreate(void* args);
// The object while it exists (tests).
gmNetCompulsion* gmNetCompulsionGet();
