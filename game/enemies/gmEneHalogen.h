// The Halogen (type 10): floats until the lead player comes within 100
// units, then chases it by steering a direction with a limited, growing
// turn rate, re-aiming every 120 frames.
#pragma once
#include <cstdint>

#include "game/enemies/gmEne.h"
#include "game/objects/gmModelSlots.h"
#include "game/objects/gmSnm.h"

inline constexpr uint16_t kGmEneHalogenType = 10;
inline constexpr int32_t kGmEneHalogenMotionSlot = kGmSlotEneHalogen + 2;

struct GM_ENE_HALOGEN {
  GM_ENE_WORK e;
  float accel, brake;  // set, not used by the chase
  float vx, vy;        // drift
  float dx, dy;        // direction, unit length
  int32_t steer;       // angle, -236..236
  int32_t rate;        // -63..63
  float speedFactor;   // 1.5
  int32_t reaim;
  int32_t effectDone;
  int32_t targetYaw;
  GM_OBJ_HANDLE effect;
  GM_SNM_SYS snm;
};

GM_OBJ_WORK* gmEneHalogenCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
// One steering step toward (px, py); carried: the lead player is carried.
void gmEneHalogenSteer(GM_ENE_HALOGEN* h, float px, float py, bool carried);
