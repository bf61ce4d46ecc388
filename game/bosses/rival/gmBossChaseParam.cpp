#include "game/bosses/rival/gmBossChaseParam.h"

GM_BOSS_CHASE_PARAM gmBossChaseParam{};
