// What the object reactions share: gimmicks, enemies, bosses and scripts take
// hold of a player only through the reaction entry points, which put it into
// an object-driven state (101 and up) whose behaviour is the frame callback
// the entry installs and the object that holds the player. Here: the
// take-over guards, the launch back into the air, the attachment to a holder,
// the speed impulses by surface quarter, the keep-near and the rumbles.
#pragma once
#include <cstdint>

#include "game/player/moves/gmPlyCartStates.h"
#include "game/player/moves/gmPlyMove.h"
#include "game/player/base/gmPlyWork.h"

struct GM_CARRY;

// Status flags the reactions use.
inline constexpr uint32_t kGmPlyStFollow = 0xF;          // follow modes while held
inline constexpr uint32_t kGmPlyStFollowPos = 0x1;       // holder position
inline constexpr uint32_t kGmPlyStFollowOffset = 0x2;    // + carry offset
inline constexpr uint32_t kGmPlyStFollowRadius = 0x4;    // rotated up axis x carry radius
inline constexpr uint32_t kGmPlyStFollowAngles = 0x8;    // takes the carry angles
inline constexpr uint32_t kGmPlyStCatchKeep = 0x80;

// The common guard of the entry points: the holder is already `holder`
// (entries called on every frame of contact), the player is carried by the
// other player or in state 31 or 33, or already in `state` (-1: no test).
bool gmPlyReactRefused(const GM_PLY_WORK* ply, const GM_OBJ_WORK* holder, int32_t state);

// Faces left (display mirror) or right.
void gmPlyReactFace(GM_PLY_WORK* ply, bool left);
// Sets a motion that loops.
void gmPlyReactLoop(GM_PLY_WORK* ply, int32_t motion);
// The playback speed of the current motion, as given.
void gmPlyReactPlaySpeed(GM_PLY_WORK* ply, float speed);
// The blend step of the next blend into a motion (1 / frames).
void gmPlyReactBlend(GM_PLY_WORK* ply, float step);

// Launch into the air with (vx, vy) in the player's gravity frame (the cart's
// heading on the cart); a 0 component keeps what the ground speed gives.
// Installs the fall callback; the state number stays the caller's.
void gmPlyLaunch(GM_PLY_WORK* ply, float vx, float vy, int setMotion);

// Hands the player to a holder that carries it (gmPlyFollowHolder runs each
// frame); the caller then sets the follow mode bits of the status flags.
void gmPlyAttachToHolder(GM_PLY_WORK* ply, GM_OBJ_WORK* holder, float offsetX, float offsetY, float offsetZ);
// Frame callback: moves the player with its holder, or lets go when the
// holder's release word says so. A holder that is gone reads as none and
// ends the hold.
void gmPlyFollowHolder(GM_PLY_WORK* ply);
// The holder's carry block, null when it has none (not a placed object).
GM_CARRY* gmPlyHolderCarry(GM_OBJ_WORK* holder);

// Raise the speed to at least a (along the surface) and b (vertical),
// relative to the surface quarter; the air and cart forms act on the air
// velocity while airborne.
void gmPlyImpulse(GM_PLY_WORK* ply, float a, float b);
void gmPlyImpulseAir(GM_PLY_WORK* ply, float a, float b);
void gmPlyImpulseLorry(GM_PLY_WORK* ply, float a, float b);

// Keeps the player within 58 units of the holder horizontally: inside it
// drifts outward at dx / 64 a frame.
void gmPlyKeepNearHolder(GM_PLY_WORK* ply, const GM_OBJ_WORK* holder);

// The reactions' rumbles on a slot's record (0 or 1; nothing for others):
// 8192 on both motors for 30 frames unless a stronger one runs; the pulse
// (30 on, 30 off, until stopped); the stop.
void gmPlyReactRumble(int slot);
void gmPlyReactRumblePulse(int slot);
void gmPlyReactRumbleStop(int slot);

