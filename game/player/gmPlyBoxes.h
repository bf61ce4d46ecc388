// The player's hit-box presets that states and gimmicks switch between.
#pragma once
#include "game/player/gmPlyWork.h"

// Sets an extent (x, y; z always -500..500).
void gmPlyBoxExtent(GM_HIT_BOX* box, int16_t x0, int16_t x1, int16_t y0, int16_t y1);
// Standard attack box, x -16..16, y -19..13, switched on; unless flag 0x400
// is set, flags 0x300 are cleared.
void gmPlySetAttackBox(GM_PLY_WORK* ply);
// The super form's wide attack extent, x -32..32, y -51..13; otherwise the
// standard extent.
void gmPlySetAttackBoxWide(GM_PLY_WORK* ply);
// Standard extent again and switched off.
void gmPlyAttackBoxOff(GM_PLY_WORK* ply);
// Body box resistance: 4 in super form, else 1.
void gmPlySetBodyResistance(GM_PLY_WORK* ply);
// A box callback of the co-op states: the standard attack extent tested at
// eight points from the current position back toward the previous one; 1 at
// the first overlap. The box keeps its bounds and offset and stays on.
int gmPlyAttackSweep(GM_HIT_BOX* box, GM_HIT_BOX* other);
