// Stand-in for the special stage's game loop "SsMain" until the loop is
// built: a step task (priority 0x2000) that runs for a scripted number of
// frames or until its end is requested, then deletes itself. A run it ends
// by itself leaves the empty result unless one was recorded. Tests script it
// (ssMainStandInScript); the entry object waits for it like for the loop.
#pragma once
#include <cstdint>

struct SS_MAIN_STAND_IN_SCRIPT {
  int32_t frames = 1;      // frames it runs before it ends (-1: until asked)
  int32_t failCreate = 0;  // 1: ssMainCreate makes nothing
};
extern SS_MAIN_STAND_IN_SCRIPT ssMainStandInScript;

// Makes the loop (the result record is cleared for the new run); null when
// it cannot be made.
void* ssMainCreate();
// 1 while the loop exists.
int ssMainExists();
// The loop's end request: when no result is recorded yet, the empty result
// is (ssResultRecordEmpty); the loop then ends on its next frame.
void ssMainRequestEnd();
