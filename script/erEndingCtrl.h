// The in-stage ending control, "ENDING_CTRL": the stage run of play mode 2.
// It fades the picture in from white, starts the stage song, waits for the
// goal (the goal's trigger areas move its state from 1 to 2 and 2 to 3
// through the gimmicks' hooks), picks the ending by the ring count, times
// the player's ending poses by the stage timer, fades out and leaves the
// scene. The stage's objects also read its state and result (the animals
// of the ending stand once it is past the poses with a result).
#pragma once
#include <cstdint>

struct GM_GMK_HOOKS;
struct GS_TASK_HEAD;

// flags
inline constexpr uint32_t kGmEndingGoal = 0x1;         // the goal was reached (state 2)
inline constexpr uint32_t kGmEndingWaiting = 0x2;      // waiting for the goal
inline constexpr uint32_t kGmEndingNotSettled = 0x4;  // the player was still in the air or rolling back

// The stage-timer marks of the poses and the fade-out.
inline constexpr int32_t kGmEndingPoseFrame = 721;
inline constexpr int32_t kGmEndingLeapFrame = 901;
inline constexpr int32_t kGmEndingFadeFrame = 1141;

struct GM_ENDING_WORK {
  int32_t state;   // 0 to 8
  int32_t result;  // 1: the ring threshold was reached; 2: the alternative ending
  uint32_t flags;  // kGmEnding...
  int32_t rings;   // the ring count when the goal test passed
  int32_t delay;   // frames before the fade-in
};

// Sets the play flag of the ending and hides the HUD, then creates the task
// (pause level 0) with state 0 and a delay of 16 frames, gives camera 0 the
// rest offset (0, 50, 0) and raises the map's bottom camera bound by 32.
// Null when the pool is full. A second call while it runs keeps the first.
GS_TASK_HEAD* gmEndingCtrlCreate();
// The running control's work, null while the task does not exist.
GM_ENDING_WORK* gmEndingCtrl();
// Ends the task when it runs.
void gmEndingCtrlEnd();

// The ending control's slots of the gimmicks' hooks: its state (-1 without
// it), the state's move from one value to the next, its result.
void erGmkHooksFill(GM_GMK_HOOKS* hooks);
