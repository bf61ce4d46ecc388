// The T_STAR (type 8): a floating star that waits for the lead player to
// come within 128 units, drifts towards where the player was for two
// seconds (spinning once on the way), stops and bursts into five shards
// (type 330) flying out 72 degrees apart; the star is then gone for good.
#pragma once
#include <cstdint>

#include "game/enemies/gmEne.h"
#include "game/objects/gmModelSlots.h"
#include "game/objects/gmSnm.h"

inline constexpr uint16_t kGmEneTStarType = 8;
inline constexpr uint16_t kGmEneTStarShardType = 330;
inline constexpr int32_t kGmEneTStarMotionSlot = kGmSlotEneTStar + 2;
// The star's material animations (the shards have none).
inline constexpr int32_t kGmEneTStarMatSlot = kGmSlotEneTStar + 3;

struct GM_ENE_TSTAR {
  GM_ENE_WORK e;
  int32_t stateTimer;
  GM_SNM_SYS nodeOverride;  // nodes 4 to 8
  float speedScale;         // drift speed factor from the placement flags
  uint16_t spinCount;       // frames of spin left
};

GM_OBJ_WORK* gmEneTStarCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmEneTStarShardCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
