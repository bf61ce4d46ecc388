#include "game/bosses/common/gmBossArena.h"

#include "framework/kyDebug.h"
#include "game/objects/gmEvtMgr.h"

namespace {

int32_t arenaSpawnCount(const GM_BOSS_ARENA_GROUP* g) {
  if (!g->spawnList || g->spawnCount < 0) return 0;
  return g->spawnCount < kGmBossArenaChildren ? g->spawnCount : kGmBossArenaChildren;
}

bool arenaSized(const GM_OBJ_WORK* obj) { return obj && obj->workSize >= sizeof(GM_BOSS_ARENA_GROUP); }

// Child i at its place round the group; its slot keeps its handle (none when
// it could not be made).
GM_OBJ_WORK* arenaSpawnOne(GM_OBJ_WORK* obj, GM_BOSS_ARENA_GROUP* g, int32_t i) {
  const uint8_t params[4] = {0, 0, 0, 0};
  const GM_BOSS_SPAWN_ENTRY& e = g->spawnList[i];
  GM_OBJ_WORK* child =
      gmEvtSpawnObj(uint16_t(e.type), obj->pos.x + e.dx, obj->pos.y + e.dy, 0, params, e.param & 0xFF);
  g->children[i] = gmObjHandle(child);
  if (child) child->pos.z = obj->pos.z + e.dz;
  return child;
}

// The children the task pool had no block for are asked for again, as every
// owner of tasks does: a fight must not go on for ever without its core.
// A child made late starts in its first state; the controller's next orders
// place and show it.
void arenaSpawnUnmade(GM_OBJ_WORK* obj, GM_BOSS_ARENA_GROUP* g) {
  if (!g->unmade) return;
  const int32_t n = arenaSpawnCount(g);
  for (int32_t i = 0; i < n; ++i) {
    if (!(g->unmade & (1u << i)) || !arenaSpawnOne(obj, g, i)) continue;
    g->unmade &= ~(1u << i);
    kyDebugPrintf("boss arena: child %d (type %d) made now\n", int(i), int(g->spawnList[i].type));
  }
}

}  // namespace

void gmBossArenaSpawnChildren(GM_OBJ_WORK* obj) {
  if (!arenaSized(obj)) return;
  GM_BOSS_ARENA_GROUP* g = gmBossArenaGroup(obj);
  g->unmade = 0;
  const int32_t n = arenaSpawnCount(g);
  for (int32_t i = 0; i < n; ++i) {
    if (arenaSpawnOne(obj, g, i)) continue;
    g->unmade |= 1u << i;
    kyDebugPrintf("boss arena: child %d (type %d) could not be made; asked for again each frame\n", int(i),
                  int(g->spawnList[i].type));
  }
  obj->flags |= kGmObjNoCull;
  obj->main2 = gmBossArenaWait;
}

void gmBossArenaWait(GM_OBJ_WORK* obj) {
  if (arenaSized(obj)) arenaSpawnUnmade(obj, gmBossArenaGroup(obj));
  obj->main2 = gmBossArenaRun;
}

void gmBossArenaRun(GM_OBJ_WORK* obj) {
  if (!arenaSized(obj)) return;
  GM_BOSS_ARENA_GROUP* g = gmBossArenaGroup(obj);
  if (!(g->flags & kGmBossArenaRelease)) arenaSpawnUnmade(obj, g);
  if (g->step) g->step(obj);
  if (!(g->flags & kGmBossArenaRelease)) return;
  // Only the slots the list filled: others may hold objects of other code.
  const int32_t n = g->spawnCount < 0 ? 0 : (g->spawnCount < kGmBossArenaChildren ? g->spawnCount : kGmBossArenaChildren);
  for (int32_t i = 0; i < n; ++i) {
    if (GM_OBJ_WORK* child = gmObjGet(g->children[i])) child->flags |= kGmObjKillNext;
    g->children[i] = GM_OBJ_HANDLE{};
  }
  g->unmade = 0;
  obj->main2 = gmBossArenaEnd;
}

void gmBossArenaEnd(GM_OBJ_WORK* obj) {
  obj->flags |= kGmObjKill;
  obj->main2 = nullptr;
}
