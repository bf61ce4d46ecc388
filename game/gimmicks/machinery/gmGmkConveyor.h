// The belt conveyor (type 144): a solid belt of a length from its record
// that carries the lead along at its belt speed, with rollers drawn every 64
// units turning with the belt. A jump off it keeps the belt's speed.
#pragma once
#include <cstdint>

#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/objects/gmModelSlots.h"

struct GM_EVT_REC;

inline constexpr uint16_t kGmGmkConveyorType = 144;
inline constexpr int32_t kGmGmkConveyorModelSlot = kGmSlotGmkConveyor;

struct GM_GMK_CONVEYOR {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;
  int32_t rider;       // the lead rode it last frame
  uint16_t direction;  // 0 runs right, 0x8000 left
  uint16_t length;     // 2 x parameter byte 8
  float rollerSpeed;   // angle units a frame
  float rollerAngle;
  float speed;         // units a frame, negative running left
  float signedLength;  // negated running left
  float phase;         // the belt's texture phase, within -1..1
};

// The belt speed of record flags bits 0-3.
float gmGmkConveyorSpeed(uint16_t flags);
GM_OBJ_WORK* gmGmkConveyorCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
void gmGmkConveyorMain(GM_OBJ_WORK* obj);
// The x positions a roller is drawn at along the belt: from x, a step of 64
// (-64 running left) while at least one whole step remains. Returns how
// many were written (at most max).
int32_t gmGmkConveyorRollerSteps(const GM_GMK_CONVEYOR* w, float* xs, int32_t max);
