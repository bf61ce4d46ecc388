// The Sting (type 2): a flying insect patrolling a horizontal range that
// shoots a sting diagonally down at a player entering the cone ahead and
// below it. Its shot routine also serves the Mereon.
#pragma once
#include <cstdint>

#include "game/enemies/gmEne.h"
#include "game/objects/gmModelSlots.h"
#include "game/objects/gmSnm.h"

struct GM_EFF_WORK;

inline constexpr uint16_t kGmEneStingType = 2;
inline constexpr int32_t kGmEneStingMotionSlot = kGmSlotEneSting + 2;

struct GM_ENE_STING {
  GM_ENE_WORK e;
  GM_HIT_BOX sightBox;  // a fourth box: the sight area below and ahead
  float accel;          // 0.05
  float endMargin;      // 10
  GM_OBJ_HANDLE jetEff[2];  // none once the jet has ended
  float shotSpeed[2];
  uint16_t shotAngle;
  int32_t pause;  // frames left of the shot sequence's pauses
  GM_SNM_SYS snm;  // nodes 7 and 8 (the jets) and 4
};

GM_OBJ_WORK* gmEneStingCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
// Fires one sting shot from the owner and shows its muzzle flash; both x
// offsets are mirrored while the owner faces left. Returns the flash.
GM_EFF_WORK* gmEneStingShot(GM_OBJ_WORK* owner, float flashX, float flashY, float flashZ, float shotX, float shotY,
                            float shotZ, float speedX, float speedY, uint16_t angle);
