// The special stage's pause: one object, made by the game loop when a player
// pauses, that freezes the picture (captures the screen and shows the
// captured image in place of the running stage), opens the game manager's
// pause menu, carries out the chosen item (restart, help and options,
// rankings, quit) and leaves its result in ssPauseResult: 0 resume, 1
// restart, 2 quit. While it exists the loop does not run the stage; once it
// has deleted itself the loop reads the result.
//
// Help and options are reached through the game manager's helpOpt... slots
// and the special stage's helpOptCanOpen / helpOptChain; the rankings through
// the game manager's rankMenu... slots; the preloader directly.
#pragma once
#include <cstdint>

#include "shell/gmStepTask.h"

enum : int32_t {
  kSsPauseResume = 0,
  kSsPauseRestart = 1,
  kSsPauseQuit = 2,
};

// The fades of the two leaving items: kind (white, black) and length.
inline constexpr int kSsPauseRestartFade = 3;
inline constexpr int kSsPauseQuitFade = 1;
inline constexpr float kSsPauseFadeFrames = 32.0f;

namespace ss {

class CPause final : public gm::CStepTaskOwner {
 public:
  explicit CPause(void (*drawSwitch)(int32_t on));
  ~CPause() override;

  void StepCapture();
  void StepMenu();
  void StepRestart();
  void StepQuit();
  void StepHelp();
  void StepRanking();
  void StepReopen();
  void StepClose();

  // Set by the loop when it must end or restart while the pause is open.
  int32_t closeRequest = 0;
  // Switches the loop's drawing of the stage off while the captured picture
  // stands in for it, and on again as the pause closes; null: nothing.
  void (*drawEnabled)(int32_t on) = nullptr;

 private:
  // With the close request set: goes to StepClose and answers true.
  bool CloseOnRequest();
  void Leave(int kind, int32_t result);
};

}  // namespace ss

// The pause while it exists; null otherwise.
extern ss::CPause* ssPauseInst;
// The result of the pause that ended last (kSsPause...).
extern int32_t ssPauseResult;

// Makes the pause (nothing while one exists; the pointer stays null when it
// cannot be made); drawEnabled switches the loop's drawing (may be null).
void ssPauseCreate(void (*drawEnabled)(int32_t on));
// Sets the pause's close request: it closes the menu and ends with result 0.
void ssPauseRequestClose();
