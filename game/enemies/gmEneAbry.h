// The Abry (types 394 horizontal, 396 vertical): a floating body patrolling
// between two limits with four spiked arms (type 734) orbiting it on a ring.
// A player in front stops it: the armed arms push their spikes out and the
// ring turns by a set angle before the patrol goes on.
#pragma once
#include <cstdint>

#include "game/enemies/gmEne.h"
#include "game/objects/gmModelSlots.h"
#include "game/objects/gmSnm.h"

inline constexpr uint16_t kGmEneAbryType = 394;
inline constexpr uint16_t kGmEneAbryVerticalType = 396;
inline constexpr uint16_t kGmEneAbryArmType = 734;
inline constexpr int32_t kGmEneAbryMotionSlot = kGmSlotEneAbry + 2;

// Body kind flags.
inline constexpr uint32_t kGmEneAbryRingTurns = 0x2;
inline constexpr uint32_t kGmEneAbrySeen = 0x4;
inline constexpr uint32_t kGmEneAbryAttacking = 0x8;
// Arm kind flags.
inline constexpr uint32_t kGmEneAbryArmed = 0x1;
inline constexpr uint32_t kGmEneAbrySpikeOut = 0x2;

struct GM_ENE_ABRY {
  GM_ENE_WORK e;
  int32_t mode;  // 0 still, 1 horizontal, 2 vertical
  float low, high;
  uint16_t ringAngle;
  uint16_t turnStep;  // degrees a frame
  int32_t searchCooldown;
  float turnTime;
  int32_t counter;  // frames in the current patrol
  int32_t timer;
  GM_OBJ_HANDLE arms[4];
  GM_SNM_SYS snm;  // node 1: the ring's centre
};

struct GM_ENE_ABRY_ARM {
  GM_ENE_WORK e;
  int32_t index;
  uint16_t baseAngle;
  float radius;  // 24
  KY_MATRIX armMatrix;
  GM_SNM_SYS snm;  // node 3: the spike's root
};

GM_OBJ_WORK* gmEneAbryCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmEneAbryArmCreate(GM_EVT_REC* rec, float x, float y, int32_t index);
// The ring angle a new patrol starts from: snapped to the quarter turn
// below (0 up to 8190).
uint16_t gmEneAbryRingSnap(uint16_t angle);
