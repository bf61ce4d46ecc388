// The final zone's animated sign (type 659): its motion and its material
// animation are held in step with the stage's frame counter, so every sign
// shows the same phase however long it has existed; the record's phase
// index shifts the material strip by 60 frames a step.
#pragma once
#include <cstdint>

#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/objects/gmModelSlots.h"

inline constexpr uint32_t kGmGmkSignType = 659;
// Where the stage set-up keeps the sign's model set, and its motion and
// material-animation slots.
inline constexpr int32_t kGmGmkSignModelSlot = kGmSlotGmkSign;
inline constexpr int32_t kGmGmkSignMotionSlot = kGmSlotGmkSign + 2;
inline constexpr int32_t kGmGmkSignMatSlot = kGmSlotGmkSign + 3;

struct GM_GMK_SIGN {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;
  void (*state)(GM_GMK_SIGN* work);
  int32_t phase;   // 0..10
  float matOffset;  // 600 - 60 x phase
};

GM_OBJ_WORK* gmGmkSignCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
void gmGmkSignStep(GM_GMK_SIGN* work);
void gmGmkSignSync(GM_GMK_SIGN* work);
// The frames at stage frame f for a motion ending at `last` (below 1: frame
// 0) and a material offset: f mod last, offset + f mod 59.
void gmGmkSignFrames(uint32_t frame, int32_t last, float offset, float* motionFrame, float* matFrame);
