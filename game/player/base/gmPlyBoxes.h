// The player's hit-box presets that states and gimmicks switch between.
#pragma once
#include "game/player/base/gmPlyWork.h"

// Sets an extent (x, y; z always -500..500).
void gmPlyBoxExtent(GM_HIT_BOX* box, int16_t x0, int16_t x1, int16_t y0, int16_t y1);
// Standard attack box, x -16..16, y -19..13, switched on; unless flag 0x400
// is set, flags 0x300 are cleared.
void gmPlySetAttackBox(GM_PLY_WORK* ply);
// Standard extent again and switched off.
void gmPlyAttackBoxOff(GM_PLY_WORK* ply);
// Super form: the standard box widened to x -32..32, y -51..13; otherwise
// the standard box.
void gmPlySetAttackBoxWide(GM_PLY_WORK* ply);
// In states 52-55 and 77-97 only: the standard box narrowed to x -20..20,
// y -27..13, and a touch box that strikes nothing (strength 0, resistance 4).
void gmPlySetCoopStrikeBox(GM_PLY_WORK* ply);
// The attack box off at its standard extent, the touch box back to strength 2
// and resistance 1.
void gmPlyResetCoopBoxes(GM_PLY_WORK* ply);
// In state 154 only: the standard box moved to x 0..80, y -51..45, the touch
// box the same with strength 0 and resistance 4; mode flag 0x80000 set.
void gmPlySetTornadoBoxes(GM_PLY_WORK* ply);
// The co-op reset with the touch box back to x -8..8, y -19..13; mode flag
// 0x80000 cleared.
void gmPlyEndTornadoBoxes(GM_PLY_WORK* ply);
inline constexpr uint32_t kGmPlyMdTornadoBoxes = 0x80000;
// Body box resistance: 4 in super form, else 1.
void gmPlySetBodyResistance(GM_PLY_WORK* ply);
// A box callback of the co-op states: the standard attack extent tested at
// eight points from the current position back toward the previous one; 1 at
// the first overlap. The box keeps its bounds and offset and stays on.
int gmPlyAttackSweep(GM_HIT_BOX* box, GM_HIT_BOX* other);
