// Spears (types 160 up, 161 down, 162 left, 163 right) that thrust out of a
// base, wait, pull back and wait again for ever, all on the stage's frame
// counter so that a spear coming into view joins the cycle in phase; and
// the spin area (type 145), which forces a player inside it to roll.
#pragma once
#include <cstdint>

#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/objects/gmModelSlots.h"

struct GM_EVT_REC;

inline constexpr uint16_t kGmGmkSpearTypeUp = 160;
inline constexpr uint16_t kGmGmkSpearTypeDown = 161;
inline constexpr uint16_t kGmGmkSpearTypeLeft = 162;
inline constexpr uint16_t kGmGmkSpearTypeRight = 163;
inline constexpr uint16_t kGmGmkSpinAreaType = 145;
inline constexpr int32_t kGmGmkSpearModelSlot = kGmSlotGmkSpear;

struct GM_GMK_SPEAR {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;
  int32_t direction;     // 0 up, 1 down, 2 left, 3 right
  uint16_t travelAngle;  // the thrust's direction: (cos, sin) x speed
  float speed;           // units a frame
  float timer;           // the current phase's count
  float distance;        // thrust length
  int16_t outTime;       // frames out
  int16_t inTime;        // frames in
};

// The cycle: m frames each way, period in + out + 2m.
int32_t gmGmkSpearMoveFrames(const GM_GMK_SPEAR* w);
int32_t gmGmkSpearPeriod(const GM_GMK_SPEAR* w);

GM_OBJ_WORK* gmGmkSpearCreateUp(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmGmkSpearCreateDown(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmGmkSpearCreateLeft(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmGmkSpearCreateRight(GM_EVT_REC* rec, float x, float y, int32_t extra);

// The steps (second main callbacks).
void gmGmkSpearSync(GM_OBJ_WORK* obj);
void gmGmkSpearWaitInMain(GM_OBJ_WORK* obj);
void gmGmkSpearExtend(GM_OBJ_WORK* obj);
void gmGmkSpearExtendMain(GM_OBJ_WORK* obj);
void gmGmkSpearWaitOutMain(GM_OBJ_WORK* obj);
void gmGmkSpearRetract(GM_OBJ_WORK* obj);
void gmGmkSpearRetractMain(GM_OBJ_WORK* obj);

GM_OBJ_WORK* gmGmkSpinAreaCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
void gmGmkSpinAreaHit(GM_HIT_BOX* own, GM_HIT_BOX* other);
