/*
 * Passes each loss or return of focus to its hook only when that reason's flag changes; the flags
 * change even with no hook installed.
 */
#include "framework/kyFocus.h"

namespace {

constexpr int kReasons = 2;

KY_FOCUS_HOOK gLost = nullptr;
KY_FOCUS_HOOK gRegained = nullptr;
bool gFired[kReasons] = {};

// Reason 2 gives &gFired[1]; 0 or 3 gives null, which callers test before reading the flag.
bool* firedFlag(int reason) {
  return reason >= 1 && reason <= kReasons ? &gFired[reason - 1] : nullptr;
}

}  // namespace

void kyFocusHooksSet(KY_FOCUS_HOOK lost, KY_FOCUS_HOOK regained) {
  gLost = lost;
  gRegained = regained;
}

void kyFocusHooksClear() {
  gLost = nullptr;
  gRegained = nullptr;
}

void kyFocusLost(int reason) {
  bool* fired = firedFlag(reason);
  if (!fired || *fired) return;
  *fired = true;
  if (gLost) gLost(reason);
}

void kyFocusRegained(int reason) {
  bool* fired = firedFlag(reason);
  if (!fired || !*fired) return;
  // The flag clears after the hook, so kyFocusFired still returns true inside it.
  if (gRegained) gRegained(reason);
  *fired = false;
}

bool kyFocusFired(int reason) {
  const bool* fired = firedFlag(reason);
  return fired && *fired;
}

void kySuspendToggle() {
  if (kyFocusFired(2)) {
    kyFocusRegained(2);
  } else {
    kyFocusLost(2);
  }
}
