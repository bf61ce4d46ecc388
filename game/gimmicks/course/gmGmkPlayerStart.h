// The player start (types 80 and 443): a marker that fixes where the players
// appear when an act starts afresh and puts the camera there. It never
// makes an object; a record without flag 0x8000 is only consumed.
#pragma once
#include <cstdint>

#include "game/objects/gmEvtLayer.h"

struct GM_OBJ_WORK;

inline constexpr uint16_t kGmGmkPlayerStartType = kGmEvtPlayerStartType;
inline constexpr uint16_t kGmGmkPlayerStartType2 = kGmEvtPlayerStartType2;

// How far above the marker the players stand on stage `stage`: 13, or 1 on
// stages 12, 14, 15 and from 28 on.
float gmGmkPlayerStartLift(int32_t stage);
GM_OBJ_WORK* gmGmkPlayerStartCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
