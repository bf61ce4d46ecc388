// The layout player's pools, instance trees, transform levels and draw list.
#include "ui/dmLayout.h"

#include <cstring>

#include "framework/kyDataSeal.h"
#include "framework/kyMalloc.h"
#include "platform/plRegion.h"
#include "ui/dmLayout_local.h"

namespace {
void dmLayoutDrawListRemove(const DM_LAYOUT_ITEM* item);
}  // namespace

float dmLayoutSpeed = 1.0f;
uint16_t dmLayoutDrawPriority = 0x1000;
QX_TEXLIST* dmLayoutTexList = nullptr;
int32_t dmLayoutDrawCount = 0;
int32_t dmLayoutCommandMode = 0;
uint32_t dmLayoutCommandKey = 0;

// Zeroed, this means no pools: block is null and both rings have size 0, so every take fails until
// dmLayoutPoolsCreate has run.
DM_LAYOUT_POOLS dmLayoutPools{};

namespace {

DM_LAYOUT_POOLS& P = dmLayoutPools;

constexpr DM_LAYOUT_LEVEL kIdentityLevel = {0, 0, 0, 0xFFFFFFFFu, 0, 1, 1, 1, 1, 0};

// Takes the oldest free record, or null when none is left. The free slots start at read and wrap
// at size; used counts the records handed out. With size 4 and read 3, the take returns slot 3 and
// read goes back to 0.
void* ringTake(DM_LAYOUT_RING& r) {
  if (r.used >= r.size) return nullptr;
  void* p = r.slots[r.read];
  r.read = r.read + 1 == r.size ? 0 : r.read + 1;
  ++r.used;
  return p;
}

// Puts a record behind the free ones, so it is reused last. Nothing is checked here: used must be
// above 0, which itemGive and nodeGive test first.
void ringGive(DM_LAYOUT_RING& r, void* p) {
  r.slots[r.write] = p;
  r.write = r.write + 1 == r.size ? 0 : r.write + 1;
  --r.used;
}

template <typename T>
bool fromPool(const T* p, const T* pool, uint32_t size) {
  // The remainder test turns down a pointer into the middle of a record, which would pass the
  // range test alone.
  return p >= pool && p < pool + size && (reinterpret_cast<const uint8_t*>(p) - reinterpret_cast<const uint8_t*>(pool)) %
                                                 sizeof(T) ==
                                             0;
}

DM_LAYOUT_ITEM* itemTake() {
  auto* item = static_cast<DM_LAYOUT_ITEM*>(ringTake(P.itemRing));
  // A fresh item carries nothing of its previous owner (its texture list may
  // be gone by now).
  if (item) std::memset(item, 0, sizeof *item);
  return item;
}

void itemGive(DM_LAYOUT_ITEM* item) {
  // With used at 0 every slot already holds a free record, and a further give would overwrite one
  // and wrap the unsigned count.
  if (P.itemRing.used == 0 || !fromPool(item, P.items, P.itemRing.size)) return;
  // The pair goes first, otherwise the draw list would still point at a record that the ring can
  // hand to a new owner.
  dmLayoutDrawListRemove(item);
  ringGive(P.itemRing, item);
}

// Resets what a new instance depends on, since a reused node still holds its last owner's values.
// Key caches at -1 force a fresh search, and a null view.segment marks the rest of view as
// unresolved, so that part may stay stale.
DM_LAYOUT_NODE* nodeTake(const void* source, int32_t kind, float time) {
  auto* n = static_cast<DM_LAYOUT_NODE*>(ringTake(P.nodeRing));
  if (!n) return nullptr;
  n->source = source;
  n->flags = 0;
  n->doneMask = 0;
  n->kind = kind;
  n->time = time;
  for (int32_t& c : n->keyCache) c = -1;
  n->child = n->sibling = nullptr;
  n->item = nullptr;
  n->view.segment = nullptr;
  return n;
}

void nodeGive(DM_LAYOUT_NODE* n) {
  if (P.nodeRing.used == 0 || !fromPool(n, P.nodes, P.nodeRing.size)) return;
  ringGive(P.nodeRing, n);
}

// A relocated file this code relocated (relocation refuses files at odd
// addresses, so those are never read).
bool usable(const DM_LAYOUT_FILE* f) {
  // The order matters: alignment and region are tested before mark and seal are read, so a pointer
  // that fails them is never dereferenced.
  return f && reinterpret_cast<uintptr_t>(f) % 4 == 0 && plRegionContains(f) && f->mark == kDmLayoutRelocatedMark &&
         f->seal == kyDataSeal(f);
}

// Creation evaluation: the item from fresh key searches at time, without
// texture list and child transform, then the current level.
DM_LAYOUT_ITEM* createItem(DM_LAYOUT_NODE* n, const DM_LAYOUT_SEGMENT* track, float time) {
  DM_LAYOUT_ITEM* item = itemTake();
  if (!item) return nullptr;
  item->blend = 0;
  dmLayoutEvalItem(n, track, time, item);
  dmLayoutApplyLevel(item);
  return item;
}

}  // namespace

// --- pools ----------------------------------------------------------------------

void dmLayoutPoolsCreate(int items, int nodes, int pairs, int levels) {
  if (P.block) return;
  const uint32_t ni = items > 0 ? uint32_t(items) : 1, nn = nodes > 0 ? uint32_t(nodes) : 1;
  const uint32_t np = pairs > 0 ? uint32_t(pairs) : 1, nl = levels > 0 ? uint32_t(levels) : 1;
  // Summed in 64 bits so that large counts meet the limit below instead of wrapping. Pairs count
  // twice, for the list and for the sort scratch, and each adds one sortOrder index.
  const uint64_t bytes = uint64_t(ni) * (sizeof(DM_LAYOUT_ITEM) + sizeof(void*)) +
                         uint64_t(nn) * (sizeof(DM_LAYOUT_NODE) + sizeof(void*)) +
                         uint64_t(np) * (2 * sizeof(DM_LAYOUT_PAIR) + sizeof(int32_t)) +
                         uint64_t(nl) * sizeof(DM_LAYOUT_LEVEL) + 64;
  if (bytes > 0x7FFFFFFF) return;
  auto* b = static_cast<uint8_t*>(kyHeapAlloc(kyAlignUp(uint32_t(bytes), 64), 0));
  if (!b) return;
  P.block = b;
  // Carves the block front to back, arrays holding pointers first and the 4-byte indices and
  // levels last, which keeps each array aligned. The steps must match the terms of bytes; a new
  // array needs both.
  P.items = reinterpret_cast<DM_LAYOUT_ITEM*>(b);
  b += ni * sizeof(DM_LAYOUT_ITEM);
  P.nodes = reinterpret_cast<DM_LAYOUT_NODE*>(b);
  b += nn * sizeof(DM_LAYOUT_NODE);
  P.itemRing = {reinterpret_cast<void**>(b), 0, 0, 0, ni};
  b += ni * sizeof(void*);
  P.nodeRing = {reinterpret_cast<void**>(b), 0, 0, 0, nn};
  b += nn * sizeof(void*);
  P.pairs = reinterpret_cast<DM_LAYOUT_PAIR*>(b);
  P.pairCapacity = int32_t(np);
  b += np * sizeof(DM_LAYOUT_PAIR);
  P.sortScratch = reinterpret_cast<DM_LAYOUT_PAIR*>(b);
  b += np * sizeof(DM_LAYOUT_PAIR);
  P.sortOrder = reinterpret_cast<int32_t*>(b);
  b += np * sizeof(int32_t);
  P.levels = reinterpret_cast<DM_LAYOUT_LEVEL*>(b);
  P.levelCapacity = int32_t(nl);
  dmLayoutPoolsReset();
}

void dmLayoutPoolsReset() {
  if (!P.block) return;
  dmLayoutSpeed = 1.0f;
  dmLayoutDrawPriority = 0x1000;
  // The list may be gone with the instances: an evaluation before the caller
  // sets a new one must not stamp the old one into items.
  dmLayoutTexList = nullptr;
  std::memset(P.items, 0, sizeof(DM_LAYOUT_ITEM) * P.itemRing.size);
  std::memset(P.nodes, 0, sizeof(DM_LAYOUT_NODE) * P.nodeRing.size);
  for (uint32_t i = 0; i < P.itemRing.size; ++i) P.itemRing.slots[i] = P.items + i;
  for (uint32_t i = 0; i < P.nodeRing.size; ++i) P.nodeRing.slots[i] = P.nodes + i;
  // Equal read and write positions occur both when all slots are free and when none is, so used
  // alone tells the two apart; 0 means all are free.
  P.itemRing.read = P.itemRing.write = P.itemRing.used = 0;
  P.nodeRing.read = P.nodeRing.write = P.nodeRing.used = 0;
  std::memset(P.pairs, 0, sizeof(DM_LAYOUT_PAIR) * uint32_t(P.pairCapacity));
  dmLayoutDrawCount = 0;
  P.sortOrderCount = 0;
  std::memset(P.levels, 0, sizeof(DM_LAYOUT_LEVEL) * uint32_t(P.levelCapacity));
  P.levels[0] = kIdentityLevel;
  P.levelDepth = 1;
}

void dmLayoutPoolsFree() {
  if (P.block) kyHeapFree(P.block);
  // Clearing the whole record drops the pointers into the freed block and sets the ring sizes to
  // 0, so later takes return null and dmLayoutPoolsCreate can run again.
  P = DM_LAYOUT_POOLS{};
  dmLayoutDrawCount = 0;
  dmLayoutSpeed = 1.0f;
}

void dmLayoutClearGlobals() {
  dmLayoutCommandMode = 0;
  dmLayoutCommandKey = 0;
}

DM_LAYOUT_POOL_INFO dmLayoutPoolsInfo() {
  return {int32_t(P.itemRing.size), int32_t(P.nodeRing.size), P.pairCapacity, P.levelCapacity,
          int32_t(P.itemRing.used), int32_t(P.nodeRing.used), P.levelDepth};
}

// --- transform levels -------------------------------------------------------------

DM_LAYOUT_LEVEL* dmLayoutCurrentLevel() {
  return P.levelDepth > 0 ? P.levels + P.levelDepth - 1 : nullptr;
}

DM_LAYOUT_LEVEL* dmLayoutPushMatrix() {
  dmLayoutLevelPush();
  return dmLayoutCurrentLevel();
}

void dmLayoutPopMatrix() {
  dmLayoutLevelPop();
}

void dmLayoutMulColour(uint32_t rgba) {
  DM_LAYOUT_LEVEL* l = dmLayoutCurrentLevel();
  if (l) l->colourMul = dmColourMul(l->colourMul, rgba);
}

void dmLayoutAddColour(uint32_t rgba) {
  DM_LAYOUT_LEVEL* l = dmLayoutCurrentLevel();
  if (l) l->tintAdd = dmColourAdd(l->tintAdd, rgba);
}

// --- instances ------------------------------------------------------------------------

DM_LAYOUT_NODE* dmLayoutCreate(const DM_LAYOUT_FILE* file, int32_t track, float time) {
  // The cast turns a negative track into a huge number, so one comparison refuses both ends of the
  // range.
  if (!usable(file) || uint32_t(track) >= file->trackCount) return nullptr;
  const DM_LAYOUT_SEGMENT* seg = file->tracks.get()[track].get();
  if (!seg) return nullptr;
  DM_LAYOUT_NODE* n = nodeTake(seg, kDmNodeTrack, time);
  if (!n) return nullptr;
  // The level is popped only when the push succeeded; at full depth nothing was pushed, and a pop
  // would take away a level of the caller's.
  const bool pushed = dmLayoutLevelPush();
  n->item = createItem(n, seg, time);
  if (pushed) dmLayoutPopMatrix();
  if (!n->item) {
    nodeGive(n);
    return nullptr;
  }
  return n;
}

DM_LAYOUT_NODE* dmLayoutCreateObj(const DM_LAYOUT_FILE* file, int32_t object, float time) {
  return dmLayoutCreateObjEx(file, object, time, 0);
}

DM_LAYOUT_NODE* dmLayoutCreateObjEx(const DM_LAYOUT_FILE* file, int32_t object, float time, int withSiblings) {
  if (!usable(file) || uint32_t(object) >= file->objectCount) return nullptr;
  const DM_LAYOUT_OBJECT* obj = file->objects.get()[object].get();
  if (!obj) return nullptr;
  DM_LAYOUT_NODE* n = nodeTake(obj, kDmNodeObject, time);
  if (!n) return nullptr;
  const bool pushed = dmLayoutLevelPush();
  // An object may have no track; its node then keeps a null item and only carries its children.
  if (const DM_LAYOUT_SEGMENT* seg = obj->track.get()) {
    n->item = createItem(n, seg, time);
    if (!n->item) {
      nodeGive(n);
      if (pushed) dmLayoutPopMatrix();
      return nullptr;
    }
  }
  if (const DM_LAYOUT_OBJECT* child = obj->child.get()) {
    // Ids serve as indices into the object table, so the child's id is passed as the object
    // number. The final 1 makes the first child bring its following siblings, which completes the
    // list of children.
    n->child = dmLayoutCreateObjEx(file, int32_t(child->id), time, 1);
    if (!n->child) {
      if (pushed) dmLayoutPopMatrix();
      return n;
    }
  }
  if (pushed) dmLayoutPopMatrix();
  if (withSiblings)
    if (const DM_LAYOUT_OBJECT* sib = obj->sibling.get()) n->sibling = dmLayoutCreateObjEx(file, int32_t(sib->id), time, 1);
  return n;
}

void dmLayoutDestroy(DM_LAYOUT_NODE* node) {
  while (node) {
    // Read before nodeGive, because the links are cleared below and the record may then be handed
    // out again.
    DM_LAYOUT_NODE* next = node->sibling;
    if (node->child) dmLayoutDestroy(node->child);
    if (node->item) itemGive(node->item);
    node->child = node->sibling = nullptr;
    node->item = nullptr;
    nodeGive(node);
    node = next;
  }
}

void dmLayoutSetTime(DM_LAYOUT_NODE* node, float time) {
  for (; node; node = node->sibling) {
    node->time = time;
    node->flags |= kDmNodeTimeChanged;
    if (node->child) dmLayoutSetTime(node->child, time);
  }
}

// Moves the node by the scaled step and gives its descendants the same absolute time. With
// dmLayoutSpeed 0.5, dt 2 and time 3 the new time is 4; with speed 1, dt -3 and time 1 it is held
// at 0. Following siblings are evaluated but keep their own time. The node must not be null.
uint32_t dmLayoutAdvance(DM_LAYOUT_NODE* node, float dt) {
  float t = dmLayoutSpeed * dt + node->time;
  if (t < 0.0f) t = 0.0f;
  node->time = t;
  node->flags |= kDmNodeTimeChanged;
  if (node->child) dmLayoutSetTime(node->child, t);
  dmLayoutEvalNode(node);
  node->doneMask = dmLayoutDoneMask(dmLayoutTrackOf(node), t);
  return node->doneMask;
}

uint32_t dmLayoutEval(DM_LAYOUT_NODE* node) {
  dmLayoutEvalNode(node);
  node->doneMask = dmLayoutDoneMask(dmLayoutTrackOf(node), node->time);
  return node->doneMask;
}

int dmLayoutIsDone(const DM_LAYOUT_NODE* node) {
  if (!node) return 1;
  const DM_LAYOUT_SEGMENT* seg = dmLayoutTrackOf(node);
  if (!seg) return 1;
  // The end counts as done: with length 30, time 30 gives 1 and time 29.5 gives 0.
  return node->time >= float(seg->length) ? 1 : 0;
}

const DM_LAYOUT_SEGMENT* dmLayoutNodeTrack(const DM_LAYOUT_NODE* node) {
  return node ? dmLayoutTrackOf(node) : nullptr;
}

DM_LAYOUT_NODE* dmLayoutFindNode(DM_LAYOUT_NODE* node, uint32_t trackId) {
  for (; node; node = node->sibling) {
    const DM_LAYOUT_SEGMENT* seg = dmLayoutTrackOf(node);
    if (seg && seg->trackId == trackId) return node;
    if (node->child)
      if (DM_LAYOUT_NODE* found = dmLayoutFindNode(node->child, trackId)) return found;
  }
  return nullptr;
}

DM_LAYOUT_NODE* dmLayoutFindObjNode(DM_LAYOUT_NODE* node, uint32_t objectId) {
  for (; node; node = node->sibling) {
    // The kind is tested first because source points at a segment in a track node and must not be
    // read as an object.
    if (node->kind == kDmNodeObject && static_cast<const DM_LAYOUT_OBJECT*>(node->source)->id == objectId) return node;
    if (node->child)
      if (DM_LAYOUT_NODE* found = dmLayoutFindObjNode(node->child, objectId)) return found;
  }
  return nullptr;
}

// --- draw list ------------------------------------------------------------------------

void dmLayoutDrawListAdd(DM_LAYOUT_ITEM* item) {
  if (!P.pairs || dmLayoutDrawCount < 0 || dmLayoutDrawCount >= P.pairCapacity) return;
  // The depth is copied now, so a later change of the item's z does not reach the sort until the
  // item is collected again.
  P.pairs[dmLayoutDrawCount++] = {item, item->z, 0};
}

namespace {
// Removes the item's pair; the rest keep their order.
void dmLayoutDrawListRemove(const DM_LAYOUT_ITEM* item) {
  if (!P.pairs) return;
  const int32_t n = dmLayoutDrawCount;
  for (int32_t i = 0; i < n; ++i) {
    if (P.pairs[i].item != item) continue;
    // Closes the gap: with 5 pairs and the match at index 1, three pairs move down and the count
    // becomes 4.
    std::memmove(P.pairs + i, P.pairs + i + 1, sizeof(DM_LAYOUT_PAIR) * uint32_t(n - i - 1));
    dmLayoutDrawCount = n - 1;
    return;
  }
}

// Appends the items of the tree behind the count pairs of the list (the
// list has room for capacity); returns the new count.
int32_t collectInto(const DM_LAYOUT_NODE* node, DM_LAYOUT_PAIR* pairs, int32_t count, int32_t capacity) {
  for (; node; node = node->sibling) {
    const uint32_t flags = node->flags;
    // Moves on to the next sibling without visiting the children, whereas a node that is only
    // hidden still has its children collected.
    if (flags & kDmNodeSkipped) continue;
    if (!(flags & kDmNodeHidden) && node->item && count < capacity) pairs[count++] = {node->item, node->item->z, 0};
    if (node->child) count = collectInto(node->child, pairs, count, capacity);
  }
  return count;
}

}  // namespace

void dmLayoutCollect(DM_LAYOUT_NODE* node) {
  if (!P.pairs || dmLayoutDrawCount < 0) return;
  dmLayoutDrawCount = collectInto(node, P.pairs, dmLayoutDrawCount, P.pairCapacity);
}

// Flags are ignored here, so items leave the list even when their nodes were hidden or skipped
// after being collected.
void dmLayoutUncollect(DM_LAYOUT_NODE* node) {
  for (; node; node = node->sibling) {
    if (node->item) dmLayoutDrawListRemove(node->item);
    if (node->child) dmLayoutUncollect(node->child);
  }
}

void dmLayoutSortDrawList() {
  if (P.pairs) dmLayoutSortPairs(P.pairs, dmLayoutDrawCount);
}

DM_LAYOUT_ITEM* dmLayoutDrawListItem(int32_t i) {
  return P.pairs && i >= 0 && i < dmLayoutDrawCount ? P.pairs[i].item : nullptr;
}

int dmLayoutSubmit() {
  return dmLayoutSubmitRange(0, dmLayoutDrawCount);
}

// Works behind the existing pairs and sorts only its own range, so the caller's order is kept.
// With 3 pairs present and a tree of 4 items, pairs 3 to 6 are submitted, the count returns to 3
// and the result is 7. A list that is already full draws nothing.
int dmLayoutDrawTree(DM_LAYOUT_NODE* node, int sort) {
  const int32_t before = dmLayoutDrawCount;
  if (!P.pairs || before >= P.pairCapacity) return before;
  dmLayoutCollect(node);
  const int32_t after = dmLayoutDrawCount;
  if (sort) dmLayoutSortPairs(P.pairs + before, after - before);
  dmLayoutSubmitRange(before, after - before);
  dmLayoutDrawCount = before;
  return after;
}
