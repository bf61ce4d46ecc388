// Breakable objects (types 100 and 465, alike): a block that a rolling
// player, a player on the cart or a co-op-linked player pushes through. Its
// touch box gives way to the pushing player; once one side has been pushed
// in it bursts into six tumbling pieces with the zone's effect, "BreakOBJ"
// and 100 points, and is destroyed for good. A player who stops short finds
// it whole again the next frame he does not touch it. Size, touch box,
// effect and pieces come from tables by zone row.
#pragma once
#include <cstdint>

#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/objects/gmModelSlots.h"

struct GM_EVT_REC;

inline constexpr uint16_t kGmGmkBreakObjType = 100;
inline constexpr uint16_t kGmGmkBreakObjType2 = 465;
// Models of the set: 0 whole, 1 to 4 pieces; slot 1953 the final zone's
// material animations.
inline constexpr int32_t kGmGmkBreakObjModelSlot = kGmSlotGmkBreakObj;
inline constexpr int32_t kGmGmkBreakObjMatSlot = kGmSlotGmkBreakObj + 2;
inline constexpr int32_t kGmGmkBreakObjPieces = 6;

struct GM_GMK_BREAK_OBJ {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;
  int32_t zoneRow;
  int16_t leftLimit;   // solid left - 4
  int16_t rightLimit;  // solid left + solid width
  int16_t topLimit;    // solid top - 4
  int32_t touched;     // a qualifying player touched it this frame
  uint16_t pushed;     // the touch box has been pushed in
};

GM_OBJ_WORK* gmGmkBreakObjCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
// Solid, touch box and body box of the zone row, touched and pushed cleared.
void gmGmkBreakObjSetup(GM_GMK_BREAK_OBJ* w);
// The touch box's contact (on-defence) with a player's box.
void gmGmkBreakObjPush(GM_HIT_BOX* own, GM_HIT_BOX* other);
// The break effect column of a zone row at the object's y (-1: none).
int32_t gmGmkBreakObjEffectColumn(int32_t zoneRow, float y, int16_t topLimit);
