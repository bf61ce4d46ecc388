#include "shell/gsTimeDigits.h"

#include <cstdint>

void gsFramesToClock(int frames, int* minutes, int* seconds, int* hundredths) {
  if (frames > 215999) frames = 215999;
  const int rest = frames % 3600;
  const int hundred = ((rest % 60) * 433) >> 8;
  if (minutes) *minutes = frames / 3600;
  if (seconds) *seconds = rest / 60;
  if (hundredths) *hundredths = hundred > 99 ? 99 : hundred;
}

int gsSplitDigits(int value, int* digits, int count) {
  // Powers stop growing once they pass every 32-bit value: from there each
  // further digit is 0 and nothing is left.
  constexpr int64_t kCap = 10000000000;
  int64_t power = 1;
  for (int i = 0; i < count; ++i) {
    const int64_t next = power < kCap ? power * 10 : power;
    digits[i] = static_cast<int>((value % next) / power);
    power = next;
  }
  return static_cast<int>(value - value % power);
}
