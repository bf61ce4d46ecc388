// Stand-in for the special stage's control object as far as the result
// screens use it: its state (normal, result pause, retry), the retry state's
// done byte and the play flag. The special stage built later replaces this
// file; its retry then runs its own exit before reporting done, where the
// stand-in reports done as soon as the retry is entered.
#pragma once
#include <cstdint>

struct GM_GAME_HOOKS;

enum : int32_t {
  kSsCtrlNormal = 0,
  kSsCtrlResultPause = 1,
  kSsCtrlRetry = 2,
};

struct SS_CTRL {
  int32_t state;      // kSsCtrl...
  int32_t frame;      // -1 on a change
  uint8_t retryDone;  // 1 once the retry state has finished
  uint8_t play;       // the play flag (cleared when the result panels start)
};
extern SS_CTRL ssCtrl;

// Each logged ("ssCtrl <state>") and entered with the frame counter at -1.
void ssCtrlResultPause();
void ssCtrlRetry();
void ssCtrlNormal();
int ssCtrlRetryDone();

// Fills the control's slots of the game manager's hooks.
void ssCtrlGameHooksFill(GM_GAME_HOOKS* hooks);
