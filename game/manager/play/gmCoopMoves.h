// The co-operative moves unlocked for the stage: set at every stage start
// from the game flags (0x2000 -> 1, 0x4000 -> 2, 0x8000 -> 4); the move
// boards add theirs during the stage; the player's co-op checks read it.
#pragma once
#include <cstdint>

extern uint32_t gmCoopMoveFlags;
// The stage start's value from gmGameFlags.
void gmCoopMoveFlagsStart();
