/*
 * Formats a fade's arguments into one bounded text line for the call log and keeps no fade state
 * between calls.
 */
#include "ui/dmFadeStandIn.h"

#include <cstdio>

#include "platform/plCallLog.h"

int dmFadeSet(int pauseLevel, int mode, int r0, int g0, int b0, int a0, int r1, int g1, int b1, int a1,
              float frames) {
  char line[160];
  std::snprintf(line, sizeof line, "dmFadeSet(%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%g)", pauseLevel, mode, r0, g0, b0, a0,
                r1, g1, b1, a1, static_cast<double>(frames));
  plCallLog(line);
  return 0;
}
