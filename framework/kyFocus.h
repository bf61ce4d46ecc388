// The two focus hooks: the shell installs functions that mute or pause the
// game when the window loses the focus and undo it when the focus returns.
// Called on the game thread only.
//
// Each reason keeps its own fired flag, so the two can overlap in any order:
// a move loop that starts and ends while the focus is away neither undoes
// nor repeats the mute of the focus loss.
#pragma once

// reason: 1 focus change or device reset, 2 a window move or size loop
// (the suspend toggle).
using KY_FOCUS_HOOK = void (*)(int reason);

void kyFocusHooksSet(KY_FOCUS_HOOK lost, KY_FOCUS_HOOK regained);
void kyFocusHooksClear();
// Unless the reason's fired flag is set: set it and call the lost hook.
// Reasons other than 1 and 2 do nothing.
void kyFocusLost(int reason = 1);
// When the reason's fired flag is set: call the regained hook and clear it.
void kyFocusRegained(int reason = 1);
bool kyFocusFired(int reason = 1);

// Called by the window when a move or size loop (or a minimise) begins and
// when it ends: flips the suspended state (the fired flag of reason 2) and
// calls the lost hook when becoming suspended, the regained hook when
// leaving it, both with reason 2.
void kySuspendToggle();
