// The arena group: the object that places a boss arena. In its first frame
// it spawns up to 16 children from its spawn list around itself; from its
// third frame on it runs its controller's step every frame; once the step
// sets the release flag it kills the children that frame and itself the
// next. The zone bosses' arena controllers and the rival fights start their
// work with GM_BOSS_ARENA_GROUP (a work of its own, never read as a part's).
//
//   struct MY_ARENA { GM_BOSS_ARENA_GROUP group; int32_t mine; };
//   g->spawnList = kMyChildren; g->spawnCount = 3; g->step = myStep;
//   obj->main2 = gmBossArenaSpawnChildren;
#pragma once
#include <cstdint>

#include "game/objects/gmStageObj.h"

inline constexpr int32_t kGmBossArenaChildren = 16;
// flags
inline constexpr uint32_t kGmBossArenaRelease = 0x1;  // release the children

// One child of an arena group: its object type, its offset from the group
// and the parameter its create function gets (low 8 bits of its extra).
struct GM_BOSS_SPAWN_ENTRY {
  int32_t type;
  float dx, dy, dz;
  int32_t param;
};

struct GM_BOSS_ARENA_GROUP {
  GM_STAGE_OBJ_WORK so;
  uint32_t flags;     // kGmBossArena...
  GM_OBJ_FUNC step;   // the controller's own step, or null
  GM_OBJ_HANDLE children[kGmBossArenaChildren];  // in list order; none where a spawn failed
  const GM_BOSS_SPAWN_ENTRY* spawnList;
  int32_t spawnCount;  // at most kGmBossArenaChildren are spawned
  uint32_t unmade;     // bit i: child i could not be made yet (asked for again)
};

inline GM_BOSS_ARENA_GROUP* gmBossArenaGroup(GM_OBJ_WORK* obj) { return reinterpret_cast<GM_BOSS_ARENA_GROUP*>(obj); }

// The four phases, each the group's main callback (second main) in turn.
// First frame: each entry spawned at (x + dx, y + dy) through gmEvtSpawnObj,
// its z = z + dz; the group never culled. A child that cannot be made (the
// task pool is full) leaves its slot empty, with one debug line, and is
// asked for again each later frame until it is made.
void gmBossArenaSpawnChildren(GM_OBJ_WORK* obj);
// Second frame: the children not made asked for again, then the switch to
// gmBossArenaRun.
void gmBossArenaWait(GM_OBJ_WORK* obj);
// Every later frame: the children not made asked for again (until the
// release), the step; then with the release flag every live child of the
// first spawnCount slots gets a kill request for its next frame and its slot
// is cleared; the group ends the next frame.
void gmBossArenaRun(GM_OBJ_WORK* obj);
// The last frame: the group's own kill request.
void gmBossArenaEnd(GM_OBJ_WORK* obj);
