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
  // The table's capacity is 16 bits wide, so the request is clamped: -1 gives 0 and 70000 gives
  // 65535. rec->capacity keeps the number as asked.
  gmBossNodeTableInit(&rec->table, uint16_t(capacity < 0 ? 0 : capacity > 0xFFFF ? 0xFFFF : capacity));
  gmBossNodeListAdd(&rec->list, &rec->table);
  rec->owner = owner;
  std::memcpy(rec->tag, kSnmTag, sizeof(kSnmTag));
}

// The table holds the few nodes an object names (its capacity), so a search
// of it serves any node number of the model.
int32_t gmSnmEntry(GM_SNM_SYS* rec, int32_t node) {
  if (node < 0) {
    kyDebugPrintf("gmSnmNode: node %d is negative\n", int(node));
    return -1;
  }
  GM_BOSS_NODE_TABLE& t = rec->table;
  // Without an entry array every node is refused, and gmSnmNode then returns the zero matrix.
  if (!t.entries) return -1;
  for (int32_t i = 0; i < t.count; ++i)
    if (t.entries[i].node == node) return i;
  if (t.count >= t.capacity) {
    kyDebugPrintf("gmSnmNode: no room for node %d (capacity %d)\n", int(node), int(t.capacity));
    return -1;
  }
  t.entries[t.count].node = node;
  // Returns the index just filled and then counts it, so indexes follow the order of first
  // requests and stay put until release.
  return t.count++;
}

// Never returns null. The pointer leads into the entry array, so it must not be used after
// gmSnmRelease frees that array.
const KY_MATRIX* gmSnmNode(GM_SNM_SYS* rec, int32_t node) {
  const int32_t i = gmSnmEntry(rec, node);
  return i < 0 ? &kSnmZero : &rec->table.entries[i].world;
}

void gmSnmRelease(GM_SNM_SYS* rec) {
  // The tag guards against a second release: its first byte is cleared at the end, so a repeated
  // call stops here.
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
