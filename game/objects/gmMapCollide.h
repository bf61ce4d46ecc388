// The per-object passes of the map collision, run for every moving object at
// every movement step of at most 4 units: a wall pass, a ground and ceiling
// pass, and a second wall pass. They push the object out of the map and the
// solids, set contact bits, adopt the ground angle and cut the speed that
// runs into a surface.
#pragma once
#include <cstdint>

struct GM_OBJ_WORK;
struct GM_MAP_PROBE;

// The world's gravity direction: 0 normally.
extern uint16_t gmGravityAngle;

// moveFlags of the passes
inline constexpr uint32_t kGmMoveCeiling = 0x2;
inline constexpr uint32_t kGmMoveWallAhead = 0x4;
inline constexpr uint32_t kGmMoveWallBehind = 0x8;
inline constexpr uint32_t kGmMoveFree = 0x10;
inline constexpr uint32_t kGmMoveSolidsOff = 0x200;
inline constexpr uint32_t kGmMoveNoWalls = 0x400;
inline constexpr uint32_t kGmMoveNoGroundPass = 0x800;
inline constexpr uint32_t kGmMoveSolidsOnly = 0x1000;
inline constexpr uint32_t kGmMoveKeepSpeed = 0x4000;
inline constexpr uint32_t kGmMoveRestOne = 0x10000;
inline constexpr uint32_t kGmMoveBoundsWall = 0x80000;
inline constexpr uint32_t kGmMovePassSolid = 0x100000;
inline constexpr uint32_t kGmMoveWholeEdge = 0x200000;
inline constexpr uint32_t kGmMoveAngleStep = 0x800000;
inline constexpr uint32_t kGmMoveNoAngle = 0x10000000;
inline constexpr uint32_t kGmMoveKeepX = 0x20000000;
inline constexpr uint32_t kGmMoveDeep = 0x40000000;

// The nearer of the cell probe and one of the solids-only probes.
float gmMapProbeCellSolidsA(const GM_MAP_PROBE* probe);
float gmMapProbeCellSolidsB(const GM_MAP_PROBE* probe);
// One collision step.
void gmMapCollide(GM_OBJ_WORK* obj);
void gmMapWallPass(GM_OBJ_WORK* obj, int second, float displacement);
void gmMapGroundPass(GM_OBJ_WORK* obj);

// Fills the object system's map-collision and solid-list services and
// points the collision at the stage's record.
void gmMapCollServicesInstall();
// The block map points the collision at the record (the stage map is
// loaded) and forgets it again.
void gmMapCollAttach();
void gmMapCollForget();
