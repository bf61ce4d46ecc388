// The Scara nest (type 395) and the Scara (type 735).
//
// The nest is a destructible mound that opens when a player enters its
// search area from behind and releases a Scara, then closes and rearms 120
// frames later. The Scara digs out, waits for the nest's release signal,
// runs along the ground for a set time (slowing and sinking in sand cells),
// then blinks and explodes. It has no body box and cannot be destroyed.
#pragma once
#include <cstdint>

#include "game/enemies/gmEne.h"
#include "game/objects/gmModelSlots.h"
#include "game/objects/gmSnm.h"

inline constexpr uint16_t kGmEneScaraNestType = 395;
inline constexpr uint16_t kGmEneScaraType = 735;
inline constexpr int32_t kGmEneScaraMotionSlot = kGmSlotEneScara + 2;
// The nest's material animations (the Scara has none).
inline constexpr int32_t kGmEneScaraMatSlot = kGmSlotEneScara + 3;
// The nest's kind flags bit its Scara waits for.
inline constexpr int32_t kGmEneScaraRelease = 0x1;

struct GM_ENE_SCARA_NEST {
  GM_ENE_WORK e;
};

struct GM_ENE_SCARA {
  GM_ENE_WORK e;
  GM_SNM_SYS snm;   // node 0, the body
  int32_t runSpeed;  // ground speed of the run
  int32_t runTime;   // frames of the run
};

GM_OBJ_WORK* gmEneScaraNestCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
// A non-zero low byte of extra also makes the Scara face left.
GM_OBJ_WORK* gmEneScaraCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
