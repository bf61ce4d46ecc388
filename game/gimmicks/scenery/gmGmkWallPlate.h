// Wall plates (types 287 to 290): a fixed decoration model turned in
// quarter turns by type. Their model set is set with gmGmkWallPlateSetModels;
// without it a plate is made and stays undrawn.
#pragma once
#include <cstdint>

#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/objects/gmObjTypeTable.h"

inline constexpr uint32_t kGmGmkWallPlateType = 287;  // to 290

struct GM_GMK_WALL_PLATE {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;
};

// Stand-in: only tests hand in these models; the program draws none.
void gmGmkWallPlateSetModels(const GM_MODEL* set, int32_t count);
inline constexpr GM_OBJ_TYPE_IDS kGmGmkWallPlateTypes[] = {{kGmGmkWallPlateType, kGmGmkWallPlateType + 3}};

GM_OBJ_WORK* gmGmkWallPlateCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
