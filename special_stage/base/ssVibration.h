// The special stage's pad vibration ("SsVibration"): other special-stage
// code writes a kind and a duration into a pad's request; once per frame the
// task turns the requests into motor values and sends a value to a pad only
// when it changed. Made by the build list's shared step, deleted by its
// take-down; one at a time. Game thread only.
#pragma once
#include <cstdint>

#include "shell/aoTaskOwner.h"

// Request kinds.
enum : int32_t {
  kSsVibrationNone = 0,
  kSsVibrationStrong = 1,  // 0x4000
  kSsVibrationWeak = 2,    // 8192
  kSsVibrationPulse = 3,   // 8192 in bursts of 7 frames, 8 off
};

struct SS_VIBRATION_REQUEST {
  int32_t kind;
  int32_t frames;  // left
};

class SS_VIBRATION final : public aoTaskOwner {
 public:
  SS_VIBRATION();
  ~SS_VIBRATION() override;
  int Update(int index) override;

  SS_VIBRATION_REQUEST requests[4]{};
  uint16_t lastValues[4]{};
};

// Null when none exists.
extern SS_VIBRATION* ssVibrationInst;

// Makes the object: requests and last values cleared, each pad's vibration
// on when game flag 0x40 is set (else off) and its motors stopped, the task
// bound at priority 0.
void ssVibrationCreate();
void ssVibrationDelete();
// A request for pad 0..3 (nothing for another pad or without the object).
void ssVibrationRequest(int32_t pad, int32_t kind, int32_t frames);
