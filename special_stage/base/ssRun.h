// The special stage's run record: the small state the loop, the fixed
// display and the course objects share (both players' rings, push requests,
// the path-switch request, the ring gate's words, the pause words,
// checkpoint, emerald and trigger words).
//
// One record lives from the build list's shared step to its take-down and is
// reset on every start of a run. Every call does nothing (or answers 0)
// without a record. Game thread only.
#pragma once
#include <cstdint>

struct SS_RUN_PLAYER {
  uint32_t rings;
  uint32_t ringsPending;  // still to be counted into the display
  int32_t pushFrames;
  float pushAngle;  // 0..65535
  int32_t pushFlag;  // 1 pending
  int32_t pushValue;
  // The play state's and the course objects' hit words.
  int32_t knockTimer;
  int32_t knockSlow;
  int32_t scatter;
  int32_t keepControl;
  int32_t damage;
  int32_t scatterCount;
  int32_t markValue;
  int32_t markCounter;
  float markFloat;
};

// Gate states.
enum : int32_t { kSsGateRunning = 0, kSsGatePassed = 1, kSsGateNone = 2 };

struct SS_RUN_RECORD {
  int32_t runFrames;
  SS_RUN_PLAYER player[2];
  // Path-switch request of springs and launch triggers.
  int32_t switchFlag;
  int32_t switchPlayer;
  int32_t switchPath;
  int32_t switchDistance;
  float switchAngle;
  int32_t switchVariant;
  // Ring gate.
  int32_t gateTime;
  int32_t gateLeft;
  int32_t gateFailFrames;  // -1 none
  int32_t gateCounted;     // bonus rings counted while time is left, at most gateNeeded
  int32_t gateNeeded;
  int32_t gateState;  // kSsGate...
  int32_t pauseAllowed;
  int32_t paused;
  int32_t checkpointReached;
  int32_t checkpointPlayer;
  int32_t checkpointPassed;
  int32_t checkpointNumber;
  int32_t emeraldReached;
  int32_t emeraldPassed;
  // Trigger pair: while the countdown runs the partner steers from older input.
  int32_t triggerFirst;
  int32_t triggerCountdown;
};

// The record while the special stage is built; null otherwise.
extern SS_RUN_RECORD* ssRunInst;

// Made (and reset) by the build list's shared step; freed, with the input
// history, by its take-down.
void ssRunCreate();
void ssRunDelete();

// Everything 0 except both mark floats (32767.0), the failure frames (-1)
// and the gate state (none); the players' push values, the path-switch
// request's player and its variant are kept.
void ssRunReset();
// Each player's total less pending (0 when pending is more), each capped at
// 999, and their sum capped at 999.
uint32_t ssRunRingTotal();
// One player's shown count: total less pending, 0..999.
uint32_t ssRunPlayerRings(int32_t player);
// Player index above 1 is 1; the total drops by n, not below 0.
void ssRunLoseRings(int32_t player, uint32_t n);
// A pending push: frames, angle turned half a circle (wrapped), value.
void ssRunPush(int32_t player, float angle, int32_t frames, int32_t value);
void ssRunSetMark(int32_t player, int32_t value);
// The emerald reached, with enough rings (passed 1) or not: the emerald words
// and the run's result (cleared or failed) with both players' rings and the
// run time.
void ssRunEmeraldReach(int32_t passed);

// The frames a failed ring gate's panel stays (ssRingGate.h runs the gate).
inline constexpr int32_t kSsGateFailShown = 60;
// What the display blinks: -1 nothing (no gate, passed, or enough rings
// counted), the time left while running, after a failure 60 less the
// failure frames while below 60, else 0. A gate whose time ran out shows 0.
int32_t ssGateTimeShown();
