// The zone bosses' shared controller routines.
#include "game/bosses/common/parts/gmBossZoneCtrl.h"

#include <cstdio>

#include "framework/kyTrace.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmObjHandle.h"
#include "game/objects/gmObjSys.h"
#include "platform/plDebug.h"

namespace {

constexpr uint16_t kBzcPriority = 0x1500;
constexpr uint32_t kBzcMoveFlags = 0x2100;
constexpr int32_t kBzcCapTouched = 4;

}  // namespace

GM_OBJ_WORK* gmBossZoneChild(GM_OBJ_WORK* ctrl, int32_t i) {
  if (!ctrl) return nullptr;
  const GM_BOSS_ARENA_GROUP* g = gmBossArenaGroup(ctrl);
  // The spawn list may be longer than the group's child array, so both limits are tested.
  if (i < 0 || i >= g->spawnCount || i >= kGmBossArenaChildren) return nullptr;
  return gmObjGet(g->children[i]);
}

GM_BOSS_WORK* gmBossZonePartOf(GM_OBJ_WORK* ctrl, int32_t i, uint16_t type) {
  GM_OBJ_WORK* child = gmBossZoneChild(ctrl, i);
  GM_BOSS_WORK* part = gmBossPartOf(child);
  // gmBossZonePart casts the result to the caller's own work type, and this type test is what
  // makes that cast hold. A child without a record is refused as well.
  if (!part || !gmStageObj(child)->rec || gmStageObj(child)->rec->type != type) return nullptr;
  return part;
}

GM_OBJ_WORK* gmBossZoneCtrlCreate(GM_EVT_REC* rec, float x, float y, uint32_t size, const GM_BOSS_SPAWN_ENTRY* list,
                                  int32_t count, GM_OBJ_FUNC step) {
  GM_STAGE_OBJ_WORK* so = gmStageObjCreate(rec, x, y, size, kBzcPriority);
  if (!so) return nullptr;
  GM_OBJ_WORK* ctrl = &so->obj;
  GM_BOSS_ARENA_GROUP* g = gmBossArenaGroup(ctrl);
  g->flags = 0;
  g->step = step;
  for (GM_OBJ_HANDLE& h : g->children) h = GM_OBJ_HANDLE{};
  // Only the pointer is kept, so the list has to outlive this call and still be there when the
  // children are spawned.
  g->spawnList = list;
  g->spawnCount = count;
  // No child exists when this function returns; the spawn runs later as the controller's main2,
  // and until then gmBossZoneChild has only empty handles to look up.
  ctrl->main2 = gmBossArenaSpawnChildren;
  ctrl->flags |= kGmObjNoCull;
  ctrl->dispFlags |= kGmDispHidden;
  ctrl->moveFlags |= kBzcMoveFlags;
  return ctrl;
}

void gmBossZoneTouched(GM_OBJ_WORK* ctrl, int32_t cap, int32_t children) {
  if (GM_OBJ_WORK* c = gmBossZoneChild(ctrl, cap); gmBossPartOf(c)) gmBossPartSetState(c, kBzcCapTouched);
  // Clearing the event keeps a contact that has been answered from being seen again.
  for (int32_t i = 0; i < children; ++i) {
    if (GM_BOSS_WORK* part = gmBossPartOf(gmBossZoneChild(ctrl, i))) part->eventBits &= ~kGmBossEventContact;
  }
}

bool gmBossZoneStateChanges(int32_t zone, int32_t state, int32_t next, int32_t count) {
  if (next == state) return false;
  // gmBossZoneLoopStep indexes the table with next and relies on this test. With a count of 8, 7
  // passes while 8 and -1 leave the state as it is.
  if (next < 0 || next >= count) {
    char line[96];
    // Two numbers of eleven characters make 72 characters at most, so the line fits the buffer.
    std::snprintf(line, sizeof line, "boss state %d: next state %d outside the table, stays\n", int(state),
                  int(next));
    plDebugOutput(line);
    return false;
  }
  kyTrace("zone %d boss state %d -> %d", int(zone), int(state), int(next));
  return true;
}
