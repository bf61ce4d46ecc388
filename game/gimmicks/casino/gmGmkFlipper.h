// The casino flippers and kicker: a left (171) and a right (172) flipper
// catch a player landing on them, who rides down the flipper until jump
// flips it and launches the player; the kicker (173) kicks a touching player
// sideways and, with a score gate, gives rings until the lead's score opens
// the gate and then lies still. Flippers also bounce the pinball enemy
// (enemy type 338).
#pragma once
#include <cstdint>

#include "game/gimmicks/common/gmGmkCommon.h"

inline constexpr uint32_t kGmGmkFlipperType = 171;  // 172 right, 173 kicker
inline constexpr uint32_t kGmGmkKickerType = 173;
inline constexpr uint16_t kGmGmkFlipperSwing = 12743;

struct GM_GMK_FLIPPER {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;
  GM_MODEL base;
  void (*state)(GM_GMK_FLIPPER* w);
  int32_t index;  // type - 171
  int32_t side;   // 1: the left flipper, and a kicker that kicked right
  uint16_t rest;
  uint16_t target;
  int32_t turnFrames;
  GM_OBJ_HANDLE player;
  float factorX, factorY;  // the launch's scale from parameter bytes 6 and 7
  float rideX, rideY;      // the ride speed given to a held player
};

GM_OBJ_WORK* gmGmkFlipperCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
// The on-defence callback of the flippers: players are caught, the pinball
// enemy bounced.
void gmGmkFlipperTouch(GM_HIT_BOX* own, GM_HIT_BOX* other);
// One frame of the turn toward the target: 1/6 of the rest a frame
// (16-bit), the target itself on the 6th frame; 1 once there.
int gmGmkFlipperTurn(GM_GMK_FLIPPER* w);
// A launch scale from a signed parameter byte: (p + 100) / 100, never below 0.
float gmGmkFlipperFactor(int8_t p);
// The flipper launch before scaling, for a player a units right of the
// flipper.
void gmGmkFlipperLaunch(float a, bool right, float* bx, float* by);
