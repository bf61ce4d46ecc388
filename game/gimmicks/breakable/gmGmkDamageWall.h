// Damage walls (types 515-518, four sizes): a wall that takes one to three
// hits from a rolling or dashing player, shows its damage by its model,
// pushes the hitter back after every hit and shatters on the last one. A
// flagged wall gives way only to a powered player (co-op-linked, mode bit
// 0x80000 or super form), who also passes through its solid.
#pragma once
#include <cstdint>

#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/objects/gmModelSlots.h"
#include "game/objects/gmObjTypeTable.h"

struct GM_EVT_REC;

inline constexpr uint16_t kGmGmkDamageWallType = 515;
inline constexpr int32_t kGmGmkDamageWallModelSlot = kGmSlotGmkDamageWall;

struct GM_GMK_DAMAGE_WALL {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;
  int32_t variant;  // type - 515
  int32_t side;     // 1 when the hitter was right of the wall
  uint8_t hits;     // 1 to 3
  uint8_t coolDown;
  uint16_t flags;   // record flags: 0x1 powered players only, 0x2 drawn 18 nearer
  GM_OBJ_HANDLE hitter;
};

// One piece: model of the set, offset, angles, speeds (stage 12, fast, slow).
struct GM_GMK_DAMAGE_PIECE {
  uint16_t model;
  int16_t dx, dy;
  uint16_t angle, angle2;
  uint16_t speed12, fast, slow;
};

inline constexpr GM_OBJ_TYPE_IDS kGmGmkDamageWallTypes[] = {{kGmGmkDamageWallType, kGmGmkDamageWallType + 3}};

GM_OBJ_WORK* gmGmkDamageWallCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
void gmGmkDamageWallBodyTouch(GM_HIT_BOX* own, GM_HIT_BOX* other);
void gmGmkDamageWallHit(GM_HIT_BOX* own, GM_HIT_BOX* other);
// Hits of the record's byte 6: 1 to 3, anything else 3.
int32_t gmGmkDamageWallHits(int8_t param);
// The piece list of a variant for a zone row and its length.
int32_t gmGmkDamageWallPieces(int32_t zoneRow, int32_t variant, const GM_GMK_DAMAGE_PIECE** list);
// Piece speed for the breaker's x movement t (stage 12 takes its own).
float gmGmkDamageWallSpeed(const GM_GMK_DAMAGE_PIECE& p, float t, int32_t stage);
