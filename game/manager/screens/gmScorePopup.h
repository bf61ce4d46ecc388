// Score popups: the points an enemy, boss or item gave, risen from where it
// happened and shaken while they rise, in digits made of common effects.
#pragma once
#include <cstdint>

#include "game/objects/gmObjHandle.h"
#include "game/objects/gmObjWork.h"

inline constexpr int32_t kGmPopupDigits = 5;
inline constexpr float kGmPopupLife = 45.0f;
// The digits draw under key 11.
inline constexpr uint32_t kGmPopupDigitKey = 11;

struct GM_SCORE_POPUP {
  GM_OBJ_WORK obj;
  GM_VEC3 start;
  float rise;
  float speed;
  float accel;
  float shakeTimer;
  float life;
  int32_t shakeKind;  // 0 to 3
  int32_t digitCount;
  GM_OBJ_HANDLE digits[kGmPopupDigits];
  int32_t digitValues[kGmPopupDigits];
  float digitOffsets[kGmPopupDigits];
};

// A popup for points above 0 at (x, y - 16), scale s, shake kind 0 to 3;
// null for points of 0 or less or when no object could be made.
GM_SCORE_POPUP* gmScorePopupCreate(int32_t points, float x, float y, float scale, int32_t shakeKind);
