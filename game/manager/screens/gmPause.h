// The stage's pause, "GM_PAUSE": freezes the stage (object pause level 3 of
// owner 0, the running clocks stopped), captures the last game picture as
// the backdrop, opens the pause menu (the menu object below stage 28, the
// layout menu from 28), waits for the choice and carries it out: back to
// play, help and options, the ranking boards (both reopen the menu with a
// fresh capture), or an ending choice that GM_MAIN_POST turns into a
// restart or an exit after a 20-frame fade.
#pragma once
#include <cstdint>

#include "framework/gsTask.h"

// gmMainStatus bit: a pause exists.
inline constexpr uint32_t kGmStPaused = 0x40;
// Status2 bit that closes the menu (and keeps the backdrop off).
inline constexpr uint32_t kGmSt2PauseClose = 0x2;

inline constexpr uint16_t kGmPausePriority = 0x7100;
inline constexpr int32_t kGmPauseFadeFrames = 20;
// The draw key of the game picture's snapshot for the pause backdrop: the
// picture as it is before the 2D layers (key 6) draw over it.
inline constexpr int32_t kGmPauseSnapKey = 6;

// GM_PAUSE's steps.
enum : int32_t {
  kGmPauseStepBegin = 1,
  kGmPauseStepCapture,
  kGmPauseStepOpen,
  kGmPauseStepWatch,
  kGmPauseStepResult,
  kGmPauseStepHelp,
  kGmPauseStepRanking,
  kGmPauseStepEnd,
  kGmPauseStepLeave,
  kGmPauseStepBack,
};

// 0 while a pause exists, during the stage states of 0x11F710E8 (or 0x6 in
// the second word), or without a living player; else 1.
int gmPauseAllowed();
// The object pause, the status bits and the task.
void gmPauseCreate();
// The buttons that leave an open pause menu for play: cancel (B), Start,
// and Back, the button that opens the pause (the Escape and Backspace keys
// by default), so the key that paused also resumes.
uint16_t gmPauseCloseButtons();
// Closes an open menu and ends "GM_PAUSE" when it runs.
void gmPauseKill();
// The running pause task, null when none.
GS_TASK_HEAD* gmPauseTask();
// Its step, 0 when none.
int32_t gmPauseStep();

// Below 28 the menu object's, else the layout menu's.
int32_t gmPauseMenuChoice();
// The trace of the yes/no question the retry and end rows ask (both menus):
// "pause menu asks whether to retry|end (the answer starts on no)", then
// "pause menu answer: yes|no".
void gmPauseTraceQuestion(int32_t choice);
void gmPauseTraceAnswer(bool yes);
void gmPauseMenuOpen(uint16_t priority);
// The load wait's start (the layout menu's Load from 28, else the menu
// object's load) and its test.
void gmPauseMenuLoadStart();
int gmPauseMenuLoaded();
// The stage start's reset of the menu's words.
void gmPauseStateClear();

// On: the requested task pause level 3, the capture drawn as the backdrop;
// off: -1 and no backdrop. Nothing while the capture is being released.
void gmPauseBackdrop(int on);
