// The invitation listener: always running from system initialisation to the
// teardown, it takes lobby join requests from the service and keeps the
// pending one (flag and lobby id) for the screens that leave what they do.
// While an invitation waits for the player's answer, each frame draws a line
// saying who invites and which keys answer, at the bottom of the window (the
// debug-text overlay, above every scene).
#pragma once
#include <cstdint>

#include "platform/online/plOnlineTypes.h"
#include "shell/gmStepTask.h"

class aoInviteListener final : public gm::CStepTaskOwner, public PlOnlineHandler {
 public:
  static void* operator new(size_t size) noexcept;
  static void operator delete(void* p);

  aoInviteListener();
  ~aoInviteListener() override;

  int Update(int index) override;
  void onOnline(int id, const void* data, bool ioFailure) override;

  int32_t pending = 0;    // a join request waits
  PlOnlineId lobby = 0;   // the lobby it asks to join

 private:
  void StepEmpty() {}
  void ShowOffer();
};

// The cell of the invitation line (16-pixel cells of a 1280 x 720 picture).
inline constexpr int kAoInviteColumn = 2;
inline constexpr int kAoInviteRow = 42;

// Makes the context's listener (nothing when one exists); logs the call.
void aoInviteListenerCreate();
// Deletes it (nothing when none); logs the call.
void aoInviteListenerDelete();
aoInviteListener* aoInviteListenerGet();
// The listener's pending flag (0 without a listener).
int32_t aoInvitePending();
