// The Motora (type 1): drives back and forth between two limits with eased
// starts and stops.
#pragma once
#include <cstdint>

#include "game/enemies/gmEne.h"
#include "game/objects/gmModelSlots.h"

inline constexpr uint16_t kGmEneMotoraType = 1;
inline constexpr int32_t kGmEneMotoraMotionSlot = kGmSlotEneMotora + 2;

struct GM_ENE_MOTORA {
  GM_ENE_WORK e;
  float accel;
  float brake;
};

GM_OBJ_WORK* gmEneMotoraCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
