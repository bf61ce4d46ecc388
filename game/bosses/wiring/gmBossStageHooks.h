// The bosses' stage hook: the boss rows' load and release functions by
// number (game/bosses/boss1/gmBoss1.h, gmBoss2.h, gmBoss3.h, gmBoss4.h,
// gmBossRow4.h, gmBossZone1.h, gmBossZone4.h) and the boss resources of the
// stage rows (game/bosses/common/gmBossRes.h).
#pragma once
#include <cstdint>

struct GM_STAGE_HOOKS;

// The bosses' slots of the stage hooks: the boss functions by number (the
// resource pair loads and releases the rows of the stage being loaded), the
// part list and the loop mode (Boss4 answers it: gmBoss4LoopMode).
void gmBossStageHooksFill(GM_STAGE_HOOKS* hooks);
