// The cart ride's own entries of states 0 (stand), 1 (ride), 6 and 7
// (crouch), 13 and 14 (lean), 16 (fall) and 17 (jump): the cart table holds
// them in place of the common ones. Launches on the cart turn by the
// object's gravity angle minus the cart heading.
#pragma once
#include "game/player/base/gmPlyWork.h"

// Action flag: the rider faces backward in the cart.
inline constexpr uint32_t kGmPlyAcCartBackward = 0x100000;
// Frames of backward riding before the rider turns round.
inline constexpr float kGmPlyCartTurnFrames = 60.0f;

void gmPlyEnterCartStand(GM_PLY_WORK* ply);        // 0
void gmPlyEnterCartRide(GM_PLY_WORK* ply);         // 1
void gmPlyEnterCartCrouch(GM_PLY_WORK* ply);       // 6
void gmPlyEnterCartCrouchHold(GM_PLY_WORK* ply);   // 7
void gmPlyEnterCartLean(GM_PLY_WORK* ply);         // 13 and 14 by the state
void gmPlyEnterCartFall(GM_PLY_WORK* ply);         // 16
void gmPlyEnterCartJump(GM_PLY_WORK* ply);         // 17
// The frame callback while airborne on the cart.
void gmPlyFallMainLorry(GM_PLY_WORK* ply);
