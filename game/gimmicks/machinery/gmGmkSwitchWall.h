// Switch walls (types 249 to 260): rows of 32-unit segments along a span of
// L units that retract and extend with a shared switch; the extent (0 to L)
// grows from one end and the solid covers exactly that much. Record flag
// 0x1 inverts the logic, flag 0x2 delays the move the switch turning on
// causes; a switch driven by an analog value (a big gear) is followed
// directly. Types 257 to 260 carry a gear mechanism beside them.
//
// Type 704 is the co-op point: the newest one is the target of the players'
// double move when its number is asked for.
#pragma once
#include <cstdint>

#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/objects/gmModelSlots.h"
#include "game/objects/gmObjTypeTable.h"

struct GM_EVT_REC;

inline constexpr uint16_t kGmGmkSwitchWallFirst = 249;
inline constexpr uint16_t kGmGmkSwitchWallLast = 260;
inline constexpr uint16_t kGmGmkCoopPointType = 704;
// The switch-wall model set (textures in 2085) and its material animation.
inline constexpr int32_t kGmGmkSwitchWallModelSlot = kGmSlotGmkSwitchWall;
inline constexpr int32_t kGmGmkSwitchWallMatSlot = kGmSlotGmkSwitchWall + 2;

// Stage-object flags of the walls.
inline constexpr uint32_t kGmGmkSwWallGear = 0x1;      // has the gear mechanism
inline constexpr uint32_t kGmGmkSwWallAnimated = 0x2;  // material animation and cue player
inline constexpr uint32_t kGmGmkSwWallMirror = 0x4;    // mechanism mirrored, gear turning back

struct GM_GMK_SWITCH_WALL {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;   // model 0: the segment
  GM_MODEL model1;  // segment detail, or the gear
  GM_MODEL model2;  // animated face, or the fixed part
  int32_t number;
  float span;    // L
  float extent;  // 0..L
  uint16_t orientation;  // 0 right from the left end, 1 left from the right end, 2 down, 3 up
  int16_t gearAngle;
  uint16_t gearBase;  // w
  GM_VEC3 gearPos;
  GM_VEC3 fixedPos;
  float speed;  // 4, or 0 while following an analog value
};

inline constexpr GM_OBJ_TYPE_IDS kGmGmkSwitchWallTypes[] = {{249, 260}};

GM_OBJ_WORK* gmGmkSwitchWallCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
// The solid along the span for the extent: a size in steps of 8 and its
// offset from the wall's centre.
void gmGmkSwitchWallSetSolid(uint16_t orientation, GM_SOLID* solid, float span, float extent);
// The drawn segments: their count and the centre of the first (at the
// moving end); each next one lies 32 further toward the base.
int32_t gmGmkSwitchWallSegments(const GM_OBJ_WORK* wall, GM_VEC3* first, GM_VEC3* step);

GM_OBJ_WORK* gmGmkCoopPointCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
// The newest co-op point, or null.
GM_OBJ_WORK* gmGmkCoopPoint();
// The point for the players' double move: the co-op point's position when
// its number is `id` (1), else nothing (0).
int gmGmkCoopPointFind(int32_t id, float point[2]);
