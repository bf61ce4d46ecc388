// Pistons (type 142 pushing up, 143 hanging and pushing down): a solid head
// on a rod that pushes out, rests, pulls back and rests again for ever, its
// place in the cycle taken from the stage's frame counter so that pistons
// coming into view keep their phase. Each stroke starts with "Piston1";
// arriving out throws common effect 51 with "Piston2" (not with flag 0x80).
#pragma once
#include <cstdint>

#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/objects/gmModelSlots.h"

struct GM_EVT_REC;

inline constexpr uint16_t kGmGmkPistonTypeUp = 142;
inline constexpr uint16_t kGmGmkPistonTypeDown = 143;
inline constexpr int32_t kGmGmkPistonModelSlot = kGmSlotGmkPiston;

struct GM_GMK_PISTON {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;
  int32_t kind;       // 0 up (142), 1 down (143)
  uint16_t pushDir;   // 0x8000 pushes up, 0 down
  float speed;        // units a frame
  float counter;      // distance or frames left
  float travel;       // units
  int32_t outWait;    // frames out (may be negative)
  int32_t inWait;     // frames in
  int32_t noEffect;   // no effect 51 or "Piston2" on arrival
};

// The speed of record flags bits 0-4.
float gmGmkPistonSpeed(uint16_t flags);
// Frames of one stroke, trunc((speed - 1 + travel) / speed), and the cycle
// in + 2 strokes + out.
int32_t gmGmkPistonStroke(const GM_GMK_PISTON* w);
int32_t gmGmkPistonCycle(const GM_GMK_PISTON* w);

GM_OBJ_WORK* gmGmkPistonCreateUp(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmGmkPistonCreateDown(GM_EVT_REC* rec, float x, float y, int32_t extra);

// The steps (second main callbacks).
void gmGmkPistonSetUp(GM_OBJ_WORK* obj);
void gmGmkPistonWaitInMain(GM_OBJ_WORK* obj);
void gmGmkPistonExtendMain(GM_OBJ_WORK* obj);
void gmGmkPistonWaitOutMain(GM_OBJ_WORK* obj);
void gmGmkPistonRetractMain(GM_OBJ_WORK* obj);
