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
