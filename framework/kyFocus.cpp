#include "framework/kyFocus.h"

namespace {

KY_FOCUS_HOOK gLost = nullptr;
KY_FOCUS_HOOK gRegained = nullptr;
bool gFired = false;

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
  if (gFired) return;
  gFired = true;
  if (gLost) gLost(reason);
}

void kyFocusRegained(int reason) {
  if (!gFired) return;
  if (gRegained) gRegained(reason);
  gFired = false;
}

bool kyFocusFired() {
  return gFired;
}
