// The player's own integration steps, for the cart ride and the
// special-stage movement mode (the object layer's gmObjMove serves
// otherwise), and the steps that return a player moved in depth or tilted
// to the play plane.
#pragma once
#include <cstdint>

#include "game/player/base/gmPlyWork.h"

// The cart reference gravity angle: the slope the cart measures is the
// gravity angle less this plus the surface angle. The stage start, the
// gravity gimmick's player hook and the cart states write it.
extern uint16_t gmPlyCartGravity;

// Movement flag: the slope pull only acts with a non-zero ground speed.
inline constexpr uint32_t kGmMoveSlopeWhileMoving = 0x40000;

// The cart's integration: a slope pull of at least 0.0625 that never takes
// the cart below 10 units a frame in one step.
void gmPlyCartMove(GM_PLY_WORK* ply);
// The special-stage integration: the slope pull only on the floor, scaled
// by speed band; elsewhere the ground speed stops.
void gmPlyGravityMove(GM_PLY_WORK* ply);
// Tilt (surface angle by 0x200, x angle by 0x400 a call) back toward 0, and
// from stage 28 on the depth toward 0 by 4 units.
void gmPlyPlaneReturn(GM_PLY_WORK* ply);
// The same with the depth part in every stage.
void gmPlyPlaneReturnFull(GM_PLY_WORK* ply);
// The same with the depth put to 0 at once.
void gmPlyPlaneReturnCart(GM_PLY_WORK* ply);
