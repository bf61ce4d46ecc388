// The Gabu (type 3): leaps straight up from its base height to a set apex
// and falls back, over and over.
#pragma once
#include <cstdint>

#include "game/enemies/gmEne.h"
#include "game/objects/gmModelSlots.h"

inline constexpr uint16_t kGmEneGabuType = 3;
inline constexpr int32_t kGmEneGabuMotionSlot = kGmSlotEneGabu + 2;

GM_OBJ_WORK* gmEneGabuCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
// The jump speed of flag bits f (0..7) and the apex height of param 1.
float gmEneGabuJumpSpeed(uint32_t f);
float gmEneGabuApex(int8_t param1);
