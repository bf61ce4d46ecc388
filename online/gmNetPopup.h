// The online popup: the small task object ("Popup") that owns the message
// box through which an online stage or special stage asks the player whether
// to leave the online game ("ONLINE011", two rows, the cursor on the second).
// The stage builds it while it loads, shows the question on request, the
// game manager or the special stage may ask it to close, an invitation closes
// it while it opens, and the answer is left in the quit byte. At unload the
// stage opens it in its plain mode: the box is released and the object
// deletes itself.
//
// Lifecycle: create (build) -> built, idle, no task -> message -> answered
// -> plain mode (release) -> deleted. A built box keeps the object alive
// without a task until the next open. Game thread only.
#pragma once
#include <cstdint>

#include "shell/gmStepTask.h"
#include "ui/dmMsgBox.h"

struct GM_STAGE_HOOKS;
struct GM_GAME_HOOKS;
struct SS_HOOKS;

inline constexpr const char* kGmNetPopupTask = "Popup";
inline constexpr int32_t kGmNetPopupMsgKind = 45;  // "ONLINE011"
inline constexpr int32_t kGmNetPopupSelectType = 2;  // two rows
inline constexpr int32_t kGmNetPopupCursor = 1;      // on the second row
// The box's draw key and the late DRAW task that carries it out.
inline constexpr uint32_t kGmNetPopupDrawKey = 74;
inline constexpr uint16_t kGmNetPopupDrawPriority = 0xE800;

class gmNetPopup final : public gm::CStepTaskOwner {
 public:
  static void* operator new(size_t size) noexcept;
  static void operator delete(void* p);

  gmNetPopup();
  ~gmNetPopup() override;

  // One frame: the step, or with none the task's end; a released box that
  // is not built then deletes the object (1).
  int Update(int index) override;

  void StepBuild();
  void StepRelease();
  void StateMessage();

  // Whether the question is up (the message step runs).
  bool InMessage() const { return CurrentStep() == StepOf(&gmNetPopup::StateMessage); }

  dmMsgBox box;
  uint8_t built = 0;  // the box's parts are built
  uint8_t hold = 0;   // close the box at once (the game asks)
  uint8_t quit = 0;   // the box ended on its first row: leave the game
  // The message argument of the open (46 from the stage, 34 from the
  // special stage). The message files' texts take no argument here: it is
  // kept for whoever asks.
  int32_t argument = 0;
};

// The popup, null when none exists.
gmNetPopup* gmNetPopupGet();

// Makes the popup (nothing when one exists): task "Popup" at priority 0,
// first step build. The special stage's ready lists know it as
// gmNetPopupBuild.
void gmNetPopupCreate();
void gmNetPopupBuild();
// The popup exists and its box is built.
int gmNetPopupIsOpen();
// No popup exists.
int gmNetPopupGone();
// The question is up (the stage waits with its plain open until it is not).
int gmNetPopupInUse();
// Plain mode: built 0, step release, task bound again; the object deletes
// itself once the box is released. Also gmNetPopupShow. Nothing without a
// popup.
void gmNetPopupOpen();
void gmNetPopupShow();
// Sets the hold byte: a question that is still opening closes at once.
void gmNetPopupClose();
// Shows the question with the argument: hold byte 0, step message, task
// bound again. Nothing unless the popup exists with its box built.
void gmNetPopupOpenMsg(int32_t argument);

// The popup's slots of the stage's, the game manager's and the special
// stage's hooks.
void aoStageHooksFill(GM_STAGE_HOOKS* hooks);
void aoPopupGameHooksFill(GM_GAME_HOOKS* hooks);
void aoPopupSsHooksFill(SS_HOOKS* hooks);
