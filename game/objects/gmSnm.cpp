// Model node tracking over the node tables.
#include "game/objects/gmSnm.h"

#include <cstring>

#include "framework/kyMalloc.h"
#include "game/objects/gmObjWork.h"
#include "framework/kyDebug.h"

namespace {
constexpr char kSnmTag[8] = "SNM SYS";
constexpr KY_MATRIX kSnmZero{};
}  // namespace

void gmSnmInit(GM_SNM_SYS* rec, GM_OBJ_WORK* owner, int32_t capacity) {
  rec->capacity = capacity;
  rec->second = 0;
  gmBossNodeListInit(&rec->list, owner);
  gmBossNodeTableInit(&rec->table, uint16_t(capacity < 0 ? 0 : capacity > 0xFFFF ? 0xFFFF : capacity));
  gmBossNodeListAdd(&rec->list, &rec->table);
  rec->owner = owner;
  for (int32_t& e : rec->nodeMap) e = -1;
  std::memcpy(rec->tag, kSnmTag, sizeof(kSnmTag));
}

const KY_MATRIX* gmSnmNode(GM_SNM_SYS* rec, int32_t node) {
  if (node < 0 || node >= kGmSnmNodes) {
    kyDebugPrintf("gmSnmNode: node %d outside 0..31\n", int(node));
    return &kSnmZero;
  }
  if (rec->nodeMap[node] < 0) {
    GM_BOSS_NODE_TABLE& t = rec->table;
    if (t.count >= t.capacity) {
      kyDebugPrintf("gmSnmNode: no room for node %d (capacity %d)\n", int(node), int(t.capacity));
      return &kSnmZero;
    }
    t.entries[t.count].node = node;
    rec->nodeMap[node] = t.count;
    ++t.count;
  }
  return &rec->table.entries[rec->nodeMap[node]].world;
}

void gmSnmRelease(GM_SNM_SYS* rec) {
  if (std::memcmp(rec->tag, kSnmTag, sizeof(kSnmTag)) != 0) return;
  gmBossNodeListRelease(rec->owner);
  rec->table.next = nullptr;
  rec->table.prev = nullptr;
  rec->table.count = 0;
  rec->table.capacity = 0;
  kyHeapFree(rec->table.entries);
  rec->table.entries = nullptr;
  rec->tag[0] = 0;
}
