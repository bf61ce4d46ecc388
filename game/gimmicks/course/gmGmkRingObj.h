// Rings placed as objects: type 728 in the play plane and type 606 in the
// back layer, which only a player on collision layer 1 collects. Both turn
// with the stage's rings and, once taken, give one ring and never come back.
#pragma once
#include <cstdint>

#include "game/gimmicks/common/gmGmkCommon.h"

inline constexpr uint32_t kGmGmkRingObjType = 728;
inline constexpr uint32_t kGmGmkRingObj2Type = 606;

struct GM_GMK_RING_OBJ {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;
  void (*state)(GM_GMK_RING_OBJ* work);
};

GM_OBJ_WORK* gmGmkRingObjCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmGmkRingObj2Create(GM_EVT_REC* rec, float x, float y, int32_t extra);
void gmGmkRingObjHit(GM_HIT_BOX* own, GM_HIT_BOX* other);
void gmGmkRingObj2Hit(GM_HIT_BOX* own, GM_HIT_BOX* other);
void gmGmkRingObjDraw(GM_OBJ_WORK* obj);
void gmGmkRingObj2Spin(GM_GMK_RING_OBJ* work);
