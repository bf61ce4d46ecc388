// The Kama (type 14): a walker with a blade in each hand (types 333 and
// 334). When the lead player comes within 112 units in front of it, it
// throws both; the blades home in for 120 frames, then drop. If the player
// is still near when it is ready again, it flashes for 180 frames and blows
// itself up.
#pragma once
#include <cstdint>

#include "game/enemies/gmEne.h"
#include "game/objects/gmModelSlots.h"
#include "game/objects/gmSnm.h"

inline constexpr uint16_t kGmEneKamaType = 14;
inline constexpr uint16_t kGmEneKamaBladeRight = 333;  // the hand of node 9
inline constexpr uint16_t kGmEneKamaBladeLeft = 334;   // the hand of node 6
inline constexpr int32_t kGmEneKamaMotionSlot = kGmSlotEneKama + 2;

struct GM_ENE_KAMA {
  GM_ENE_WORK e;
  float accel, brake;
  GM_SNM_SYS snm;
  int32_t throwFlag;
  int32_t count;
  int32_t throwDelay;
  int32_t fixedPace;
  int32_t bladeDone;
  GM_OBJ_HANDLE blades[2];  // the two blades it spawned, to notice both gone
  int32_t colorIndex;
  float colorTime;
};

struct GM_ENE_KAMA_BLADE {
  GM_ENE_WORK e;
  int32_t hand;  // 1 for 333, 0 for 334
  int32_t count;
  int32_t spin;
  int32_t spinStep;
};

GM_OBJ_WORK* gmEneKamaCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmEneKamaBladeCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
