// The roll areas: invisible rectangles that force the lead into a rolling
// ball (type 186) and out of it again (type 187). Only the slot-0 player
// is tested, and never while it is carried by its partner.
#pragma once
#include <cstdint>

#include "game/gimmicks/common/gmGmkCommon.h"

struct GM_EVT_REC;
struct GM_PLY_WORK;

inline constexpr uint16_t kGmGmkRollAreaStartType = 186;
inline constexpr uint16_t kGmGmkRollAreaEndType = 187;

GM_OBJ_WORK* gmGmkRollAreaStartCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmGmkRollAreaEndCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
// 1 when the player stands inside the area, edges included.
int gmGmkRollAreaInside(GM_OBJ_WORK* area, const GM_PLY_WORK* ply);
void gmGmkRollAreaStart(GM_OBJ_WORK* area);
void gmGmkRollAreaEnd(GM_OBJ_WORK* area);
