// The Kani (type 9): a crab walking between two limits that snaps its claw
// at the lead player close on its left, and paces on the spot while that
// player is on its right.
#pragma once
#include <cstdint>

#include "game/enemies/gmEne.h"
#include "game/objects/gmModelSlots.h"
#include "game/objects/gmSnm.h"

inline constexpr uint16_t kGmEneKaniType = 9;
inline constexpr int32_t kGmEneKaniMotionSlot = kGmSlotEneKani + 2;

struct GM_ENE_KANI {
  GM_ENE_WORK e;
  float accel;  // set, never read
  float brake;
  int32_t pace;
  int32_t fixedPace;    // flags bit 0x01
  int32_t playerRight;  // the lead player was right of it last frame
  GM_SNM_SYS snm;       // tracks the claw, node 16
};

GM_OBJ_WORK* gmEneKaniCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
