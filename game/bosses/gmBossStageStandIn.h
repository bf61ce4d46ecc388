// Stand-ins for the boss rows' load and release functions (Boss1's, Boss2's,
// Boss3's, Boss4's, the zone 1 boss's and the zone 4 boss's are built:
// game/bosses/gmBoss1.h, gmBoss2.h, gmBoss3.h, gmBoss4.h, gmBossZone1.h,
// gmBossZone4.h).
// The bosses built later
// replace this file; until then each call writes to the call log. The boss
// resources of the stage rows are real (game/bosses/gmBossRes.h); the
// bosses' stage hook below reaches them.
#pragma once
#include <cstdint>

struct GM_STAGE_HOOKS;

void gmBossFinalLoad();
void gmBossFinalRelease();

// The bosses' slots of the stage hooks: the boss functions by number (the
// resource pair loads and releases the rows of the stage being loaded), the
// part list and the loop mode (Boss4 answers it: gmBoss4LoopMode).
void gmBossStageHooksFill(GM_STAGE_HOOKS* hooks);
