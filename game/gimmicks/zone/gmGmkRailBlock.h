// Breakable rail blocks of the second zone's rival race (types 613-616,
// 622, 623): solid track blocks for the players that burst into sixteen
// pieces when the rival, dashing on the ground on their plane, runs into
// them. During a world shift of the auto-scroll, blocks inside the current
// section's window are marked in their record (byte 11) and not made, and
// stay away while the section keeps scrolling.
#pragma once
#include <cstdint>

#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/gimmicks/common/gmGmkSolidProfile.h"
#include "game/objects/gmModelSlots.h"
#include "game/objects/gmObjTypeTable.h"

struct GM_EVT_REC;

inline constexpr int32_t kGmGmkRailBlockModelSlot = kGmSlotGmkRailBlock;
inline constexpr int32_t kGmGmkRailBlockColSlot = kGmSlotGmkRailBlock + 2;
// The twelve profiles of the collision archive, as six pairs (heights,
// angles) of entries (2k, 2k + 1).
inline constexpr int32_t kGmGmkRailBlockPairs = 6;
inline constexpr int32_t kGmGmkRailBlockPieces = 16;
inline constexpr int32_t kGmGmkRivalDashState = 179;

struct GM_GMK_RAIL_BLOCK {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;
  int32_t variant;
};

extern GM_GMK_PROFILE gmGmkRailBlockProfiles[kGmGmkRailBlockPairs];

// Stage 7's set-up and exit: the profiles of the collision archive and the
// model set; the exit gives the set back and forgets the profiles.
void gmGmkRailBlockBuild();
void gmGmkRailBlockRelease();

inline constexpr GM_OBJ_TYPE_IDS kGmGmkRailBlockTypes[] = {{613, 616}, {622, 623}};

GM_OBJ_WORK* gmGmkRailBlockCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
// The variant of a type id (-1 for other ids).
int32_t gmGmkRailBlockVariant(uint32_t type);
// The offset of debris row i (0-15) of a type, and the row's debris kind.
int32_t gmGmkRailBlockDebrisRow(uint32_t type, int32_t i, float* dx, float* dy, float* dz);
// The first frame and the watch for the dashing rival.
void gmGmkRailBlockWatch(GM_OBJ_WORK* obj);
