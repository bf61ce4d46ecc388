// The catapult (types 179 straight up, 180 up and right, 181 up and left):
// the lead player who touches the cup is held in it as a ball; a held jump
// button pulls the arm back from 78 to 36, and releasing it fires the player
// the farther the longer the arm was pulled.
#pragma once
#include <cstdint>

#include "game/gimmicks/common/gmGmkCommon.h"

struct GS_SND_CUE;

inline constexpr uint32_t kGmGmkCatapultType = 179;  // 180, 181 follow
inline constexpr float kGmGmkCatapultRest = 78.0f;
inline constexpr float kGmGmkCatapultFull = 36.0f;

struct GM_GMK_CATAPULT {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;
  void (*state)(GM_GMK_CATAPULT* w);
  uint16_t variant;  // 0 straight, 1 right, 2 left
  uint16_t angle;    // 0, 0x2000, 0xE000: also the z rotation
  int32_t recoil;
  float pull;  // the cup's distance from the pivot
  GM_OBJ_HANDLE rider;
  GS_SND_CUE* pullCue;
};

GM_OBJ_WORK* gmGmkCatapultCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmGmkCatapultRightCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmGmkCatapultLeftCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);

// The launch of a pull length: x speed and upward speed (positive up).
void gmGmkCatapultLaunchSpeed(uint16_t angle, float pull, float* vx, float* up);
