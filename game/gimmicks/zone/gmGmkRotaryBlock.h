// The blocks a rotary switch opens (type 499): a solid block that slides
// away once when its shared switch turns on, in a first direction and, after
// a pause, optionally a second; the pads rumble while any block moves, and a
// grinding cue and a dust (under water, bubble) trail go with the first move.
// It draws model k + 2 of the rotary-switch model set.
#pragma once
#include <cstdint>

#include "game/gimmicks/common/gmGmkCommon.h"

struct GM_EVT_REC;
struct GS_SND_CUE;

inline constexpr uint16_t kGmGmkRotaryBlockType = 499;

// Record flags: speed indexes (bits 0-1 across, 2-3 up and down), the first
// direction (bits 4-5: 0 up, 1 right, 2 down, 3 left), a second move (0x40)
// in direction bits 7-8, the sound divisor n (bits 9-10).
struct GM_GMK_ROTARY_BLOCK {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;
  void (*state)(GM_GMK_ROTARY_BLOCK* w);
  float originX, originY;
  int32_t number;
  float speed;
  float travelX, travelY;
  float height;  // (k + 1) x 64
  int32_t k;
  int32_t divisor;  // n
  int32_t firstDone;
  int32_t second;
  int32_t soundOn;
  int32_t soundEnd;
  int32_t rumbling;
  int32_t pause;
  GM_OBJ_HANDLE trail;
};

// Blocks of the stage rumbling now.
int32_t gmGmkRotaryBlockRumbling();

GM_OBJ_WORK* gmGmkRotaryBlockCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
