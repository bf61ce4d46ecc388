// What the ground, roll and air states and the action checks share inside the
// player folder: the state's counter and timer words, the cue of a kind, the
// standard rumble and the per-state test of the table-driven checks.
#pragma once
#include <cstdint>

#include "game/player/base/gmPlyWork.h"

// The object's second timer word, a frame counter of the states.
inline int32_t& gmPlyCounter(GM_PLY_WORK* p) { return p->obj.word[1].i; }
// The object's timer word: a frame count in most states, a float in the homing
// attack.
inline GM_OBJ_WORD& gmPlyTimer(GM_PLY_WORK* p) { return p->obj.word[2]; }

// Held direction bits.
inline constexpr uint16_t kGmPlyUp = 0x1;
inline constexpr uint16_t kGmPlyDown = 0x2;
inline constexpr uint16_t kGmPlyLeft = 0x4;
inline constexpr uint16_t kGmPlyRight = 0x8;
// The movement's edge hold sets it while the player pushes against the
// shared screen's edge: the states take that as pushing against a wall.
inline constexpr uint32_t kGmPlyMdPushing = kGmPlyMdEdgeHeld;

// Plays `name`, or `rivalName` for the rival, on the player's cue player.
void gmPlyPlayCue(GM_PLY_WORK* ply, const char* name, const char* rivalName);
// The slot's pad rumbles at 0x2000 on both motors for 30 frames unless a
// stronger rumble runs (slots 0 and 1, vibration on).
void gmPlyRumble(GM_PLY_WORK* ply);
// The frame callback of states with none of their own.
void gmPlyNoFrame(GM_PLY_WORK* ply);
// Input against or toward the facing (the cart's trigger balance counts).
bool gmPlyInputAgainstFacing(const GM_PLY_WORK* ply);
bool gmPlyInputTowardFacing(const GM_PLY_WORK* ply);
// Faces the direction of the last frame's displacement, sets the push motion
// 59 looping with the footstep dust and stops the pose smoothing.
void gmPlyStartPushMotion(GM_PLY_WORK* ply);
