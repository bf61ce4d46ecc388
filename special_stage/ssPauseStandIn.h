// Stand-in for the special stage's pause screen until it is built: the game
// loop opens it, waits while it exists, may ask it to close, and reads its
// result once it has gone (0 go on, 1 retry, 2 quit). The stand-in is a task
// that lives for a scripted number of frames (or until asked to close) and
// then leaves the scripted result; tests script it.
#pragma once
#include <cstdint>

struct SS_PAUSE_SCRIPT {
  int32_t frames = 1;  // frames it stays open (-1: until asked to close)
  int32_t result = 0;  // its result when it ends by itself
  // What the loop did, for tests.
  int32_t opens = 0;
  int32_t lastRequest = 0;  // 1 main pad, 2 sub pad
  int32_t closeRequests = 0;
};
extern SS_PAUSE_SCRIPT ssPauseScript;

// Opens the screen for the pad of the request (1 main, 2 sub).
void ssPauseOpen(int32_t request);
// 1 while the screen exists.
int ssPauseExists();
// Asks the screen to close: it ends with result 0.
void ssPauseRequestClose();
// The result of the screen that ended last.
int32_t ssPauseResult();
// Ends a screen that is still open (tests).
void ssPauseDelete();
