// The tumbling pieces that breakable gimmicks burst into: effect-kind
// objects (priority 0x1A00, group 3, kind 5) carrying a copy of one model
// of the gimmick's set, falling under gravity 0.1640625 (at most 15 a
// frame), turning by a spin of their own each frame and released after
// their life.
#pragma once
#include <cstdint>

#include "game/gimmicks/common/gmGmkCommon.h"

struct GM_GMK_DEBRIS {
  GM_OBJ_WORK obj;
  GM_MODEL model;
  int32_t life;      // frames left; released next frame at 0 or below
  int16_t spin[3];   // added to the angles x, y and z each frame
  uint16_t tumble;   // the angle a wall fragment was thrown at
};

// A piece at (x, y, z) with a copy of model n of the set (none when the set
// lacks it: the piece runs undrawn), its step installed; null when no object
// could be made. The piece does not collide with the map, takes no hits and
// draws without the far-clip bit (0x100 cleared, 0x400000 set).
GM_GMK_DEBRIS* gmGmkDebrisCreate(const GM_MODEL* set, int32_t count, int32_t n, float x, float y, float z);
// The step: angles += spin, life - 1, released next frame at 0 or below.
void gmGmkDebrisStep(GM_OBJ_WORK* obj);
