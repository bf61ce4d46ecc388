// The cart ride's own entries of states 0 (stand), 1 (ride), 6 and 7
// (crouch), 13 and 14 (lean), 16 (fall) and 17 (jump): the cart table holds
// them in place of the common ones. Launches on the cart turn by the
// object's gravity angle minus the cart heading. And the idle on the cart and
// the cart ride's collision and map-collision callbacks.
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

// State 111: idle on the cart (motion 135, looping), or standing.
void gmPlyLorryIdle(GM_PLY_WORK* ply);

// Extra flag: the cart left the ground at a bend (landing counts the
// displacement at half weight).
inline constexpr uint32_t kGmPlyExCartLeft = 0x1;

// The cart ride's collision callback: the attack box is on in the air, or
// on the ground above ground speed 256, unless carried or hurt.
void gmPlyCartCollide(GM_OBJ_WORK* obj);
// The cart ride's map collision: a cart at speed 4 or more that the map
// would bend sharply (0x1000..0x4000 forward, 0x8000..0xf000 backward) leaves
// the ground instead (extra flag 1); standing in the cart, the slope follows
// the map by at most 0x400 a frame.
void gmPlyCartMapCollide(GM_OBJ_WORK* obj);
