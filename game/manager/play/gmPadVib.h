// Pad rumble during a stage: one task, "GM_PAD_VIB", turns a request record
// per player slot into motor values every frame. Callers start a rumble by
// writing a slot's record directly (gmPadVibStart is the shared way to do
// it) while game flag 0x40 allows vibration.
#pragma once
#include <cstdint>

struct GS_TASK_HEAD;

enum GM_PAD_VIB_KIND : int32_t {
  kGmPadVibOff = 0,
  kGmPadVibConstant = 1,
  kGmPadVibFadeOut = 2,
  kGmPadVibFadeIn = 3,
  kGmPadVibPulse = 4,
};

// flags
inline constexpr uint32_t kGmPadVibPulseOff = 0x1;
inline constexpr uint32_t kGmPadVibHeldPause = 0x2;
inline constexpr uint32_t kGmPadVibHeldHold = 0x4;
inline constexpr uint32_t kGmPadVibHeldStatus = 0x8;

// One request (gmPadVibRecord).
struct GM_PAD_VIB {
  int32_t kind;    // GM_PAD_VIB_KIND
  float duration;  // frames; not above 0: no end
  float fade;      // frames of the fade (kinds 2 and 3)
  float onTime;    // pulse: frames on
  float offTime;   // pulse: frames off
  uint16_t strength[2];  // left and right motors
  uint32_t flags;
  float elapsed;
  float pulseTime;
  int32_t priority;    // strength of the running request; 0 none
  int32_t pad;         // 0 to 3, -1 no pad
  int32_t pauseLevel;  // the game pause at or above this level silences it
};

struct GM_PAD_VIB_WORK {
  GM_PAD_VIB rec[2];
};

using gmPadVibRecord = GM_PAD_VIB;

// The running task's work; null while no task runs.
extern GM_PAD_VIB_WORK* gmPadVibWork;

// Makes "GM_PAD_VIB" (priority 0x1080, pause level 4) for up to two pads;
// an index outside 0 to 3, or a missing one, means no pad. Null when the
// task pool is full.
GS_TASK_HEAD* gmPadVibCreate(int count, const int32_t* pads);
// The running task, null when none.
GS_TASK_HEAD* gmPadVibTask();

// The request a caller starts, as it lands in the record.
struct GM_PAD_VIB_REQUEST {
  int32_t kind;
  float duration;
  float fade;
  float onTime;
  float offTime;
  uint16_t left, right;
  int32_t pauseLevel;
};
// Starts a request on a slot (0 or 1): only with vibration allowed, a pad in
// the slot and a strength (the larger motor) not below the running
// priority; the motors are set at once. 1 when taken.
int gmPadVibStart(int slot, const GM_PAD_VIB_REQUEST& request);
// The same with a strength of the caller's own in place of the larger motor
// (a request that must hold against stronger motors of later ones).
int gmPadVibStartAt(int slot, const GM_PAD_VIB_REQUEST& request, int32_t strength);
// Stops a slot's rumble at once (same conditions but no priority test).
void gmPadVibStop(int slot);
