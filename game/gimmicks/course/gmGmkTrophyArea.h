// The achievement area (type 725): an invisible rectangle that raises
// achievement event 6 when a player enters it, once while it lives.
#pragma once
#include <cstdint>

#include "game/gimmicks/common/gmGmkCommon.h"

inline constexpr uint32_t kGmGmkTrophyAreaType = 725;
inline constexpr int32_t kGmGmkTrophyAreaEvent = 6;

GM_OBJ_WORK* gmGmkTrophyAreaCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
