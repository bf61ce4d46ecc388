// The reactions in which an object carries the player or the player works it
// from beside or on top: pushing and surfing a rolling rock, hanging from a
// pulley, standing still on a holder, walking on a turning gear, climbing
// into the cart and riding a card.
#pragma once
#include <cstdint>

#include "game/player/base/gmPlyWork.h"

// Action flag of the player held by a carrying object.
inline constexpr uint32_t kGmPlyAcCarried = 0x4000;

// Layout type of the rolling rock, whose push makes it sway and roll.
inline constexpr uint16_t kGmPlyBigRockType = 122;

// State 102: the push (45 frames), a wait (30), then a hop off the rock.
void gmPlyRockPush(GM_PLY_WORK* ply, GM_OBJ_WORK* rock);
void gmPlyRockPushMain(GM_PLY_WORK* ply);
// State 103: balancing on the rock, whose ground speed is the leaned-against
// one; a lean 3 or more away from it throws the player off.
void gmPlyRockRide(GM_PLY_WORK* ply, GM_OBJ_WORK* rock);
void gmPlyRockBalance(GM_PLY_WORK* ply);
// The rock's release: a launch with the current velocity.
void gmPlyRockRelease(GM_PLY_WORK* ply);

// State 104: hanging 40 below the pulley, which takes the player's speed.
void gmPlyPulleyHang(GM_PLY_WORK* ply, GM_OBJ_WORK* pulley);
// State 107: held still by the object until it launches the player.
void gmPlyHoldStill(GM_PLY_WORK* ply, GM_OBJ_WORK* object);

// The gear's control words: kind flags (word 0), mode (word 1) and surface
// speed (word 2, integer).
inline constexpr uint32_t kGmGearAuto = 0x1;     // no jumping off; the player turns with the motion
inline constexpr uint32_t kGmGearStill = 0x2;    // the gear holds the player still
inline constexpr uint32_t kGmGearGentle = 0x4;   // the gentle acceleration bands
inline constexpr uint32_t kGmGearReverse = 0x8;  // the surface runs the other way

// State 126: walking on a gear; cameraFlag moves the camera up 48.
void gmPlyGearRide(GM_PLY_WORK* ply, GM_OBJ_WORK* gear, int32_t cameraFlag);
void gmPlyGearMain(GM_PLY_WORK* ply);

// State 142: drawn over the cart and seated 15 above its base, then the cart
// ride starts with the cart's map box.
void gmPlyLorryBoard(GM_PLY_WORK* ply, GM_OBJ_WORK* cart);
void gmPlyLorryBoardMain(GM_PLY_WORK* ply);

// State 139: carried along the card's model while its ride step answers 1;
// then released 15 higher with the last step's x movement as ground speed.
void gmPlyCardRide(GM_PLY_WORK* ply, GM_OBJ_WORK* card);
void gmPlyCardRideMain(GM_PLY_WORK* ply);
