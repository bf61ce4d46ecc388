// The defeat explosions of Boss2 and Boss3: common effect 7 with the cue
// "Boss0_02", each at a random point of a rectangle round the body, after a
// random wait between two bounds.
#pragma once
#include <cstdint>

#include "game/objects/gmObjHandle.h"

struct GM_BOSS_EXPLOSION {
  GM_OBJ_HANDLE owner;  // its z (plus 32) is the explosions' depth; 0 when gone
  int32_t countdown;
  int32_t leastWait, greatestWait;
  float x, y;
  float width, height;
};

// One frame: counts down, else explodes once and draws the next wait.
void gmBossExplosionStep(GM_BOSS_EXPLOSION* rec);
