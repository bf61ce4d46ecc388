// Stand-ins for the boss rows' load and release functions (Boss1's are
// built: game/bosses/gmBoss1.h), the zone 4 boss's
// part list and the boss set one's loop mode flag. The bosses built later
// replace this file; until then each call writes to the call log. The boss
// resources of the stage rows are real (game/bosses/gmBossRes.h); the
// bosses' stage hook below reaches them.
#pragma once
#include <cstdint>

struct GM_STAGE_HOOKS;

void gmBoss2Load();
void gmBoss3Load();
void gmBoss4Load();
void gmBossFinalLoad();
void gmBoss2Release();
void gmBoss3Release();
void gmBoss4Release();
void gmBossFinalRelease();
void gmBossZone1Load();
void gmBossZone4Load();
void gmBossZone1Release();
void gmBossZone4Release();

// The boss set one's mode flag read at start-up for the course-loop bounds.
extern int32_t gmBoss1LoopMode;

namespace gm::boss {
class CPartList {
 public:
  // The zone 4 boss's static part list, made on first use.
  static CPartList* Get();
};
}  // namespace gm::boss

// The bosses' slots of the stage hooks: the boss functions by number (the
// resource pair loads and releases the rows of the stage being loaded), the
// part list and the loop mode.
void gmBossStageHooksFill(GM_STAGE_HOOKS* hooks);
