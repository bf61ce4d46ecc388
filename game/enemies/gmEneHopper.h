// The Hopper (type 386): sits on the ground (or hangs from the ceiling) and
// hops straight up when a player enters a rectangle in front of it; from the
// ceiling it drops and then behaves as a ground Hopper.
#pragma once
#include <cstdint>

#include "game/enemies/gmEne.h"
#include "game/objects/gmModelSlots.h"

inline constexpr uint16_t kGmEneHopperType = 386;
inline constexpr int32_t kGmEneHopperMotionSlot = kGmSlotEneHopper + 2;

enum GM_ENE_HOPPER_STATE : uint8_t {
  kGmHopperGroundWait,
  kGmHopperCrouch,
  kGmHopperJump,
  kGmHopperFall,
  kGmHopperLand,
  kGmHopperCeilingWait,
  kGmHopperDrop,
  kGmHopperDropLand,
};

struct GM_ENE_HOPPER {
  GM_ENE_WORK e;
  uint16_t flags;  // copy of the placement flags (the ceiling bit is dropped after the drop)
  float wait;
  uint8_t facing;  // 1 right, 0 left
  uint8_t state;
  int32_t firstWait;
  float jumpTimer;
  GM_OBJ_FUNC stateFn;
};

GM_OBJ_WORK* gmEneHopperCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
// 1 when a player's body box overlaps the detection rectangle.
int gmEneHopperSees(GM_OBJ_WORK* obj);
