// Drawing the players: the submission of the current model to a camera and
// the three draw callbacks creation chooses between (the late set's stages
// from 28 on, the partner below them, the standard draw otherwise).
#pragma once
#include "game/player/base/gmPlyWork.h"

// The player's model layer under the fixed camera, and that camera.
inline constexpr uint32_t kGmPlyFixedLayer = 15;
inline constexpr int32_t kGmPlyFixedCamera = 7;

// The active camera for the current model's draw layer.
void gmPlyDrawModel(GM_PLY_WORK* ply);
// Camera object 7 in draw layer 15, the current model moved to that layer
// (the draw callbacks put its own layer back after drawing).
void gmPlyDrawModelFixed(GM_PLY_WORK* ply);

void gmPlyDrawStd(GM_OBJ_WORK* obj);
void gmPlyDrawLate(GM_OBJ_WORK* obj);
void gmPlyDrawPartner(GM_OBJ_WORK* obj);
// The draw callback creation installs for this kind in the current stage.
GM_OBJ_FUNC gmPlyDrawFor(int32_t kind);
