// Breakable rock walls and floors (side walls 103-108 and 490, the wall
// turned a quarter 113, floors 109 and 491). While a qualifying player
// presses into a wall its touch box is cut back to the player's edge and
// its solid gives way; once he has pushed within 16 of its centre it
// shatters into tumbling fragments with "BreakWall", a dust effect (one
// per 8 frames for all walls) and a pad vibration. A player who stops
// pushing earlier finds the wall whole again the next frame.
#pragma once
#include <cstdint>

#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/objects/gmModelSlots.h"
#include "game/objects/gmObjTypeTable.h"

struct GM_EVT_REC;
struct GM_PLY_WORK;

inline constexpr int32_t kGmGmkBreakWallModelSlot = kGmSlotGmkBreakWall;
inline constexpr int32_t kGmGmkBreakWallMatSlot = kGmSlotGmkBreakWall + 2;

struct GM_GMK_BREAK_WALL {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;
  int32_t shape;    // 0 side wall, 1 turned wall (113), 2 floor
  int32_t variant;  // 0-7: model and fragment list
  int32_t touched;  // a qualifying player touched it this frame
  int16_t code;     // 1 from the left, 2 right, 3 above, 4 below; negated to break
  uint16_t bits;    // record flags & 0x7 (walls) or & 0x1 (floors)
  uint16_t slot;    // the breaking player's slot
  GM_OBJ_HANDLE toucher;
};

// One fragment: model of the wall set, offset, angles and speed.
struct GM_GMK_WALL_FRAGMENT {
  uint16_t model;
  int16_t dx, dy;
  uint16_t angle;
  int16_t angle2;
  uint16_t speed;
};

// The module's dust bookkeeping, shared by all walls.
struct GM_GMK_WALL_DUST {
  int32_t lastFrame;
  float height;
};
extern GM_GMK_WALL_DUST gmGmkWallDust;

inline constexpr GM_OBJ_TYPE_IDS kGmGmkBreakWallTypes[] = {{103, 108}, {113, 113}, {490, 490}};

GM_OBJ_WORK* gmGmkBreakWallCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
inline constexpr GM_OBJ_TYPE_IDS kGmGmkBreakFloorTypes[] = {{109, 109}, {491, 491}};

GM_OBJ_WORK* gmGmkBreakFloorCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
// The touch box's contact (on-defence) with a player's box.
void gmGmkBreakWallTouch(GM_HIT_BOX* own, GM_HIT_BOX* other);
// Variant of a type id (-1 for other ids).
int32_t gmGmkBreakWallVariant(uint32_t type);
// The fragment list of a zone row for a variant and its length (0: none).
int32_t gmGmkWallFragments(int32_t zoneRow, int32_t variant, const GM_GMK_WALL_FRAGMENT** list);
// The dust column of a wall for its touching player (-1: none).
int32_t gmGmkBreakWallDustColumn(const GM_GMK_BREAK_WALL* w);
