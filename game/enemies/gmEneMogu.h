// The Mogu (type 6): hides in the background until the lead player comes
// near (or a shared switch turns on), leaps out onto the stage, splashes as
// it crosses the water line and walks about, turning toward the player and
// leaping over walls.
#pragma once
#include <cstdint>

#include "game/enemies/gmEne.h"
#include "game/objects/gmModelSlots.h"

inline constexpr uint16_t kGmEneMoguType = 6;
inline constexpr int32_t kGmEneMoguMotionSlot = kGmSlotEneMogu + 2;

struct GM_ENE_MOGU {
  GM_ENE_WORK e;
  float accel;
  float brake;
  int32_t landed;  // came to the front in this leap
  int32_t turnCount;
  uint32_t splash;  // bit 0 in the water, bit 1 splashes enabled
  int32_t switchMode;
  int32_t switchNo;  // 0..64; 64 is never on
};

GM_OBJ_WORK* gmEneMoguCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
// The splash check with margin a: 1 when the Mogu crossed the water line or
// is under it.
int gmEneMoguSplash(GM_OBJ_WORK* obj, float a);
