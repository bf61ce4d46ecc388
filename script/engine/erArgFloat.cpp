/*
 * Reads a run of script arguments in two passes, the first only checking and the second clamping
 * and writing, so a bad last value cannot leave the output half filled.
 */
#include "script/engine/erArgFloat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "framework/kyDebugRepeat.h"

bool erArgFloats(const ER_VM_ARGS& args, uint32_t first, uint32_t count, ER_FLOAT_RANGE range, const char* command,
                 float* out) {
  const char* name = command ? command : "?";
  char cause[96];
  for (uint32_t i = first; i < first + count; ++i) {
    const float v = args.F(i);
    if (std::isfinite(v)) continue;
    // The cause holds the command but neither index nor value, so it stays the same text while the
    // bad numbers vary.
    std::snprintf(cause, sizeof cause, "script float refused %s", name);
    kyDebugRepeat(cause, "script: command %s refused: its value %u is %g, not a finite number; nothing is changed\n",
                  name, i, double(v));
    return false;
  }
  bool said = false;
  for (uint32_t k = 0; k < count; ++k) {
    const float v = args.F(first + k);
    out[k] = std::clamp(v, range.low, range.high);
    // Only the line is skipped once said, not the clamp: 0.5, 1.5, -2 held to 0..1 gives 0.5, 1, 0
    // and names just the 1.5.
    if (out[k] == v || said) continue;
    // One line a call, naming the first value held.
    said = true;
    std::snprintf(cause, sizeof cause, "script float clamped %s", name);
    kyDebugRepeat(cause, "script: command %s: its value %u (%g) is held to %g\n", name, first + k, double(v),
                  double(out[k]));
  }
  return true;
}
