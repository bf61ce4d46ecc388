// The Pirana (type 385): a fish patrolling a horizontal range at least 25
// below the water surface that lunges at a player close in front of it and
// swims back to its home point afterwards.
#pragma once
#include <cstdint>

#include "game/enemies/gmEne.h"
#include "game/objects/gmModelSlots.h"
#include "game/objects/gmSnm.h"

inline constexpr uint16_t kGmEnePiranaType = 385;
inline constexpr int32_t kGmEnePiranaMotionSlot = kGmSlotEnePirana + 2;

struct GM_ENE_PIRANA {
  GM_ENE_WORK e;
  float homePos[2];
  float accel;      // 1/130
  float endMargin;  // 31.25
  float aimSpeedX;
  float aimSpeedY;
  int32_t attackOn;    // placement flag bit 1
  int32_t targetSlot;  // the player slot tested or attacked
  uint32_t trailFacing;
  float pitchTarget;  // degrees 0..360
  float pitchNow;
  float pitchRun;
  GM_OBJ_HANDLE trailEff;  // none once the trail has ended
  GM_SNM_SYS snm;          // the mouth: node 11 facing left, else 16
};

GM_OBJ_WORK* gmEnePiranaCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
// One pitch step for the current speed (the body's z angle follows).
void gmEnePiranaPitch(GM_OBJ_WORK* o);
// 1 when a player is in reach in front (targetSlot names it).
int gmEnePiranaReach(GM_OBJ_WORK* o);
