// Geometry on the player's map-collision rectangle: the free distance in one
// direction, a swept test of a move against the map and the solids, and the
// clamp of the player into the camera view.
#pragma once
#include <cstdint>

struct GM_PLY_WORK;

// Contact flags of gmPlyProbeMove (as the movement flags name them).
inline constexpr uint32_t kGmPlyProbeFloor = 0x1;
inline constexpr uint32_t kGmPlyProbeCeiling = 0x2;
inline constexpr uint32_t kGmPlyProbeWallAhead = 0x4;
inline constexpr uint32_t kGmPlyProbeWallBehind = 0x8;

// The free distance from the rectangle's edge in direction dir (0 right,
// 1 left, 2 down, 3 up; the horizontal ones mirror with the facing), moved by
// offset (x mirrored too; null: none), in steps of 8 up to limit rounded up
// to a whole step. 0 when limit <= 0.
float gmPlyProbeDistance(int dir, GM_PLY_WORK* ply, float limit, const float* offset);
// Sweeps (dx, dy) in steps of 8 along the longer axis. On a contact: flags,
// the distance walked on the axis that touched and the asked-for move on the
// other. Without one all three are 0.
void gmPlyProbeMove(GM_PLY_WORK* ply, float dx, float dy, float* outDx, float* outDy, uint32_t* outFlags);
// Keeps the player within 64 units of the (zoomed) camera view.
void gmPlyClampToView(GM_PLY_WORK* ply);
