// The Gardon (type 7): walks back and forth behind a shield. A hit from the
// front throws the player back with a bumper sound; only a hit from behind
// (or from above while it looks away) defeats it.
#pragma once
#include <cstdint>

#include "game/enemies/gmEne.h"
#include "game/objects/gmModelSlots.h"

inline constexpr uint16_t kGmEneGardonType = 7;
inline constexpr int32_t kGmEneGardonMotionSlot = kGmSlotEneGardon + 2;

struct GM_ENE_GARDON {
  GM_ENE_WORK e;
  float accel;  // 0.0125
  float brake;  // 2.5
  int32_t pause;
  int32_t reaction;  // 0 none, 1 deflected upward, 2 knocked back
};

GM_OBJ_WORK* gmEneGardonCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
