// The Buku (type 13): a swimmer patrolling between two limits with eased
// starts, stops and a turning motion, trailing bubbles. It never attacks;
// its attack box hurts on touch.
#pragma once
#include <cstdint>

#include "game/enemies/gmEne.h"
#include "game/objects/gmModelSlots.h"

struct GM_EVT_REC;

inline constexpr uint16_t kGmEneBukuType = 13;
inline constexpr int32_t kGmEneBukuMotionSlot = kGmSlotEneBuku + 2;

struct GM_ENE_BUKU {
  GM_ENE_WORK e;
  float accel;  // 0.025
  float brake;  // braking distance 5
  int32_t idle;
};

GM_OBJ_WORK* gmEneBukuCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
