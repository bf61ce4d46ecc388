// The cannon (type 165): catches the lead when it drops into the barrel,
// lets it aim the barrel left and right in 15-degree steps and fires it
// along the barrel on a jump button. No stage's resources carry the cannon's
// models: they are a module variable with a setter; without it the cannon
// is made and runs, undrawn.
#pragma once
#include <cstdint>

#include "game/gimmicks/common/gmGmkCommon.h"

inline constexpr uint32_t kGmGmkCannonType = 165;
inline constexpr int16_t kGmGmkCannonStep = 0xAAA;
inline constexpr int16_t kGmGmkCannonLimit = 0x3FFC;

struct GM_GMK_CANNON {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;  // the barrel
  void (*state)(GM_GMK_CANNON* w);
  GM_OBJ_HANDLE caught;
  int32_t touch;  // the lead touched the catch box in the last hit pass
  uint16_t counter;  // frames since the shot
  int16_t target;    // 0 straight up, positive to the right
  int16_t barrel;
  int32_t shotSpeed;
  GM_OBJ_HANDLE base;
};

// Stand-in: only tests hand in these models; the program draws none.
// The cannon's models: the barrel (0) and the base (1). Null: undrawn.
void gmGmkCannonSetModels(const GM_MODEL* set, int32_t count);

GM_OBJ_WORK* gmGmkCannonCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
void gmGmkCannonCatch(GM_HIT_BOX* own, GM_HIT_BOX* other);
