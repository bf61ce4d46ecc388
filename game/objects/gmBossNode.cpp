// Node tables: the model hook that walks them and the matrix capture.
#include "game/objects/gmBossNode.h"

#include <atomic>
#include <cstring>

#include "framework/kyMalloc.h"
#include "framework/kyMatrixStack.h"
#include "framework/kyMotion.h"
#include "game/objects/gmModel.h"
#include "game/objects/gmObjWork.h"
#include "graphics/qxModelFormat.h"
#include "graphics/qxMotion.h"
#include "framework/kyDebug.h"
#include "framework/kyFileNames.h"

namespace {
void gmBossNodeTableUpdate(KY_MOTION* motion, QX_OBJECT* obj, void* table);

// The model last said, for models of no kept file.
std::atomic<const QX_OBJECT*> gNodeModelSaid{nullptr};

// The exchange remembers just the last model reported, which ends the repeated case early; two bad
// models taking turns get past it, and kyFileFirstRefusal then decides.
void nodeTableRefuse(const QX_OBJECT* obj, int32_t node) {
  // Each frame meets the node again: said once for the model.
  if (gNodeModelSaid.exchange(obj) == obj || !kyFileFirstRefusal(obj)) return;
  char what[kKyFileDescribeMax];
  kyDebugPrintf("gmBossNode: refused the model in %s: node %d is not among its %d nodes; what is placed on it "
                "keeps its own place\n", kyFileDescribe(obj, 0, what, sizeof what), int(node), int(obj->nodeCount));
}

}  // namespace

// The list hands its own address to the model and points into itself, so it must stay in place
// until gmBossNodeListRelease has unhooked it.
void gmBossNodeListInit(GM_BOSS_NODE_LIST* list, GM_OBJ_WORK* obj) {
  std::memset(static_cast<void*>(list), 0, sizeof(*list));
  list->first = &list->sentinel;
  list->sentinel.prev = list;
  if (obj && obj->model) {
    obj->model->preDrawCb = gmBossNodeListRun;
    obj->model->preDrawArg = list;
  }
}

// Walks the links rather than the tables, so an empty list needs no case of its own: the link is
// then list->first. A table that is already last must not be added again, as it would become its
// own next and no walk would end.
void gmBossNodeListAdd(GM_BOSS_NODE_LIST* list, GM_BOSS_NODE_TABLE* table) {
  GM_BOSS_NODE_TABLE** link = &list->first;
  while (*link != &list->sentinel) link = &(*link)->next;
  table->next = &list->sentinel;
  table->prev = link;
  *link = table;
}

// Unhooks the model and unlinks the tables but frees nothing; the entries stay with their table.
// The hook argument is read as a node list whatever callback is set, so this fits only models
// hooked by gmBossNodeListInit.
void gmBossNodeListRelease(GM_OBJ_WORK* obj) {
  GM_MODEL* m = obj ? obj->model : nullptr;
  if (!m || !m->preDrawCb) return;
  auto* list = static_cast<GM_BOSS_NODE_LIST*>(m->preDrawArg);
  if (list) {
    GM_BOSS_NODE_TABLE* t = list->first;
    while (t && t->update) {
      GM_BOSS_NODE_TABLE* next = t->next;
      t->next = nullptr;
      t->prev = nullptr;
      t = next;
    }
    std::memset(static_cast<void*>(list), 0, sizeof(*list));
  }
  m->preDrawCb = nullptr;
  m->preDrawArg = nullptr;
}

void gmBossNodeTableInit(GM_BOSS_NODE_TABLE* table, uint16_t capacity) {
  std::memset(static_cast<void*>(table), 0, sizeof(*table));
  table->capacity = capacity;
  table->update = gmBossNodeTableUpdate;
  // The table is its own callback argument, so it must not be moved or copied once set up. The
  // count stays 0: nothing is recorded until the caller fills in node ids and raises it.
  table->data = table;
  if (capacity == 0) return;
  const uint32_t bytes = uint32_t(capacity) * uint32_t(sizeof(GM_BOSS_NODE_ENTRY));
  table->entries = static_cast<GM_BOSS_NODE_ENTRY*>(kyHeapAlloc(bytes, 0));
  if (table->entries) {
    std::memset(static_cast<void*>(table->entries), 0, bytes);
  } else {
    // With no entries the capacity of 0 stops the update loop, whatever count the caller sets
    // later.
    table->capacity = 0;
  }
}

void gmBossNodeListRun(KY_MOTION* motion, QX_OBJECT* obj, void* data) {
  auto* list = static_cast<GM_BOSS_NODE_LIST*>(data);
  if (!list) return;
  for (GM_BOSS_NODE_TABLE* t = list->first; t && t->update; t = t->next) t->update(motion, obj, t->data);
}

namespace {
void gmBossNodeTableUpdate(KY_MOTION* motion, QX_OBJECT* obj, void* data) {
  auto* table = static_cast<GM_BOSS_NODE_TABLE*>(data);
  if (!table || !obj) return;
  // gmModelDraw has pushed the model's placement by the time it runs the hook, so the recorded
  // matrices include it.
  const KY_MATRIX* base = kyMatrixCurrent();
  for (uint16_t i = 0; i < table->count && i < table->capacity; ++i) {
    GM_BOSS_NODE_ENTRY& e = table->entries[i];
    // Ids come from callers: one outside the model reads as a zero matrix,
    // said once for the model (a body with fewer nodes than its boss uses).
    if (e.node < 0 || e.node >= obj->nodeCount) {
      std::memset(&e.world, 0, sizeof(e.world));
      nodeTableRefuse(obj, e.node);
      continue;
    }
    if (motion && motion->finalPose) {
      qxObjectCalcNodeMatrixTRS(&e.world, obj, e.node, motion->finalPose, base);
    } else {
      qxObjectCalcNodeMatrix(&e.world, obj, e.node, base);
    }
  }
}
}  // namespace
