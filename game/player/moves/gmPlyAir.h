// Air control and landing: the three air steps steer velocity x from the
// pad (the cart's without it) and bleed off the ground speed kept from the
// ground; gmPlyLand ends an airborne phase and turns the air motion into a
// ground speed. Every state, gimmick, boss and reaction that puts the player
// back on a surface calls gmPlyLand before changing state.
#pragma once
#include <cstdint>

#include "game/player/base/gmPlyWork.h"

void gmPlyAirStep(GM_PLY_WORK* ply);
// The push's air step (status 0x8000): holding right never adds speed, the
// limit is the air top speed plus the push value.
void gmPlyPushAirStep(GM_PLY_WORK* ply);
// The cart in the air (status 0x40000): drifts down toward 6 units a frame.
void gmPlyCartAirStep(GM_PLY_WORK* ply);
// Lands on a surface of the given angle; 0 keeps the current surface angle.
void gmPlyLand(GM_PLY_WORK* ply, uint16_t angle);
