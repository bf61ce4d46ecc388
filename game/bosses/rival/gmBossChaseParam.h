// The zone-2 rival fight's parameter block: 168 words, floats unless the
// fight reads them as integers. The fight copies one of its two variants in
// at creation; until then every word is 0.
#pragma once
#include <cstdint>

#include "game/objects/gmObjWork.h"

inline constexpr int kGmBossChaseParamWords = 168;

struct GM_BOSS_CHASE_PARAM {
  GM_OBJ_WORD w[kGmBossChaseParamWords];
};

extern GM_BOSS_CHASE_PARAM gmBossChaseParam;

// The widescreen (wide != 0) or the 4:3 variant: the same words, screen x
// positions 107 smaller in 4:3.
GM_BOSS_CHASE_PARAM gmBossChaseParamTable(int wide);
// Copies the variant the game's widescreen flag (0x20000) picks in.
void gmBossChaseParamLoad();
