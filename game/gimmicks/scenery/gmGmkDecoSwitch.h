// Decoration switches (types 293 and 294): invisible counters that make the
// decorations of one group animate, through switch 1 (type 293) or 0 (type
// 294) of the decorations' shared counters. A switch counts up to 510 once
// per stage visit, keeping half its count in the record's byte 11; an "off"
// switch (record flag 0x1) writes 0 and makes nothing.
#pragma once
#include <cstdint>

#include "game/gimmicks/common/gmGmkCommon.h"

inline constexpr uint32_t kGmGmkDecoSwitchType = 293;
inline constexpr uint32_t kGmGmkDecoSwitch0Type = 294;
inline constexpr int32_t kGmGmkDecoSwitchEnd = 510;

GM_OBJ_WORK* gmGmkDecoSwitchCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
