// The Shy (type 391): a walker between two bounds that, when a player stands
// in front of it at or above its height, ducks and stays covered for 60
// frames (only strong attacks hurt it then, and it is no lock-on target),
// shows itself for 60 frames and walks on.
#pragma once
#include <cstdint>

#include "game/enemies/gmEne.h"
#include "game/objects/gmModelSlots.h"

inline constexpr uint16_t kGmEneShyType = 391;
inline constexpr int32_t kGmEneShyMotionSlot = kGmSlotEneShy + 2;

// Kind flags.
inline constexpr int32_t kGmEneShyTriggered = 0x1;
inline constexpr int32_t kGmEneShyExposed = 0x2;

struct GM_ENE_SHY {
  GM_ENE_WORK e;
  float leftBound;
  float rightBound;
  int32_t minWalk;    // frames walked before it can be triggered again
  int32_t coverTime;  // frames covered
  int32_t showTime;   // frames exposed
  int32_t walkCount;  // frames walked (or turned) since the walk began
};

GM_OBJ_WORK* gmEneShyCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
