// The two focus hooks: the shell installs functions that mute or pause the
// game when the window loses the focus and undo it when the focus returns.
// Called on the game thread only.
#pragma once

// reason: 1 focus change or device reset, 2 a window move or size loop
// (the suspend toggle).
using KY_FOCUS_HOOK = void (*)(int reason);

void kyFocusHooksSet(KY_FOCUS_HOOK lost, KY_FOCUS_HOOK regained);
void kyFocusHooksClear();
// Unless the fired flag is set: set it and call the lost hook.
void kyFocusLost(int reason = 1);
// When the fired flag is set: call the regained hook and clear the flag.
void kyFocusRegained(int reason = 1);
bool kyFocusFired();
