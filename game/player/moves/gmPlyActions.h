// The table-driven action checks: once a frame, after the state hooks and
// before the state's frame callback, the state control runs the movement
// checks the current state's flag word selects (each re-reads the record of
// the state it is in, so after a change the later ones follow the new
// state) and then the action checks of its check mask in a fixed order,
// until the first one that changes the state. This is how the single
// player's states are left by input. Also the special-stage steering.
#pragma once
#include "game/player/base/gmPlyWork.h"

// 1 when an action check changed the state (or sent the other player away),
// else 0.
int gmPlyActionChecks(GM_PLY_WORK* ply);
// 1 when a jump button (0x1000 or 0x2000) was pressed this frame.
int gmPlyJumpPressed(const GM_PLY_WORK* ply);
// The special stage's steering: the stick turns the camera's roll, and the
// jump press with its cooldown of 30 frames.
void gmPlySpecialSteer(GM_PLY_WORK* ply);
