/*
 * Counts down a timed vibration request per pad and drives the motors from it. Constructing the
 * object publishes it in ssVibrationInst, through which ssVibrationRequest writes; Update then
 * turns the slot into a motor value. A new request overwrites the pad's old one, and without the
 * object requests are dropped.
 */
#include "special_stage/base/ssVibration.h"

#include <new>

#include "framework/kyPad.h"
#include "game/manager/base/gmGameGlobals.h"

SS_VIBRATION* ssVibrationInst = nullptr;

namespace {

constexpr uint32_t kGameFlagVibration = 0x40;
constexpr uint16_t kStrong = 0x4000;
constexpr uint16_t kWeak = 8192;
constexpr int32_t kPulsePeriod = 15;
constexpr int32_t kPulseOff = 8;

}  // namespace

SS_VIBRATION::SS_VIBRATION() {
  ssVibrationInst = this;
  const int on = (gmGameFlags & kGameFlagVibration) ? 1 : 0;
  for (int pad = 0; pad < kKyPadCount; ++pad) {
    kyPadEnableVibration(pad, on);
    kyPadVibration(pad, 0, 0);
  }
  Bind("SsVibration", 0);
}

SS_VIBRATION::~SS_VIBRATION() {
  if (ssVibrationInst == this) ssVibrationInst = nullptr;
  Unbind();
}

int SS_VIBRATION::Update(int) {
  for (int pad = 0; pad < kKyPadCount; ++pad) {
    SS_VIBRATION_REQUEST& r = requests[pad];
    // Counted before the test, so a request of n frames lasts n - 1 updates, and one of 1 frame
    // has no effect.
    if (r.frames > 0) --r.frames;
    uint16_t value = 0;
    if (r.frames > 0) {
      switch (r.kind) {
        case kSsVibrationStrong:
          value = kStrong;
          break;
        case kSsVibrationWeak:
          value = kWeak;
          break;
        case kSsVibrationPulse:
          // A pulse runs at remainders 14 to 8, then rests from 7 to 0, so a 15-frame request
          // starts with the motors on.
          value = r.frames % kPulsePeriod < kPulseOff ? 0 : kWeak;
          break;
        default:
          r.frames = 0;
          break;
      }
    } else {
      r.kind = kSsVibrationNone;
    }
    if (value != lastValues[pad]) {
      kyPadVibration(pad, value, value);
      lastValues[pad] = value;
    }
  }
  return 0;
}

void ssVibrationCreate() {
  if (!ssVibrationInst) new (std::nothrow) SS_VIBRATION();
}

void ssVibrationDelete() {
  delete ssVibrationInst;
  ssVibrationInst = nullptr;
}

void ssVibrationRequest(int32_t pad, int32_t kind, int32_t frames) {
  if (!ssVibrationInst || pad < 0 || pad >= kKyPadCount) return;
  ssVibrationInst->requests[pad] = {kind, frames};
}
