// The player's movement step, the object move callback of every player:
// the ground and air control steps the state's attribute word asks for, the
// spring timer, the roll, board, spin-hold and plane-return steps, the push
// of the chase stages, the integration, and in online co-op the hold that
// keeps each player inside the shared screen.
#pragma once
#include "game/player/base/gmPlyWork.h"

// Attribute word bits of the movement sub-steps (the state flag word).
inline constexpr uint32_t kGmPlyAtRun = 0x80000000;
inline constexpr uint32_t kGmPlyAtAir = 0x40000000;
inline constexpr uint32_t kGmPlyAtRollFriction = 0x20000000;
inline constexpr uint32_t kGmPlyAtPlaneReturn = 0x10000000;
inline constexpr uint32_t kGmPlyAtRollSlope = 0x8000000;
inline constexpr uint32_t kGmPlyAtBoardRun = 0x4000000;
inline constexpr uint32_t kGmPlyAtSpinHold = 0x2000000;

// Status flag: a spring flight runs; the air steps leave velocity x alone.
inline constexpr uint32_t kGmPlyStSpring = 0x20;

void gmPlyMain(GM_OBJ_WORK* obj);
// The three speed steps the attribute word's bits select, in this order: the
// roll friction, the roll's slope pull and the board run. The special stage's
// player runs them too.
void gmPlySpeedSteps(GM_PLY_WORK* ply, uint32_t attr);
// Attaches the player to an object (state word 1), or lets go of it.
void gmPlyAttach(GM_PLY_WORK* ply, GM_OBJ_WORK* to);
// While attached (state word set and the object alive): the player's
// position becomes the object's. The player's post step (after the map's
// collision) starts with it; whoever moves the object later calls it again.
void gmPlyAttachFollow(GM_PLY_WORK* ply);
// 1 while the player rides on the other player (status 0x400), respawns next
// to it (state 31) or waits beside it (state 33).
int gmPlyIsCarried(const GM_PLY_WORK* ply);
// The special-stage movement mode: game flag 0x80 with the slot-0 player's
// status 0x10000 clear.
bool gmPlySpecialMoveMode();
// The push (step 5) and the online co-op screen-edge hold (step 7) on their
// own.
void gmPlyPushStep(GM_PLY_WORK* ply);
void gmPlyEdgeHold(GM_PLY_WORK* ply);
// 1 when the contact that the screen edge (0 left, 1 right) pushes a player
// against is set, for its ground quarter q, facing and vertical flip.
bool gmPlyEdgePinned(const GM_OBJ_WORK& obj, int q, int edge);
