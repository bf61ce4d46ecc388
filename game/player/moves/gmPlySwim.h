// Swimming under water: stroke kicks on the stroke buttons, slow drifting
// and sinking between them, and the body's pitch toward the direction of
// motion (drawn through the pose matrix).
#pragma once
#include "game/player/base/gmPlyWork.h"

// Stroke buttons: either one kicks.
inline constexpr uint16_t kGmPlySwimStroke = 0x3000;
inline constexpr int32_t kGmPlySwimPitchMax = 0x4000;

void gmPlySwimControl(GM_PLY_WORK* ply);
void gmPlySwimPitch(GM_PLY_WORK* ply);
// Straightens the body: the pitch back to 0 by 0x400 a frame.
void gmPlySwimPitchReset(GM_PLY_WORK* ply);
