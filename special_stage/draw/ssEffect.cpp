/*
 * Runs the stage's effects from a fixed set of nodes and records their draws. A spawn takes a node
 * from the ring of free nodes, links it at the tail of the live list and gives it an effect
 * instance. The update walks that list, and a node whose effect has ended goes back into the ring.
 * The effect file has to be in its slot when the pool is built, since a kind without data spawns
 * nothing. Drawing shares one key counter, which gives a local node a key for its own shifted
 * camera.
 */
#include "special_stage/draw/ssEffect.h"

#include <cstring>

#include "framework/kyArchive.h"
#include "framework/kyEffect.h"
#include "framework/kyMalloc.h"
#include "special_stage/draw/ssCamera.h"
#include "special_stage/draw/ssDraw.h"
#include "special_stage/base/ssFileSet.h"

SS_EFFECT_POOL* ssEffectPoolInst = nullptr;

namespace {

// Kind -> entry of the effect file.
constexpr int32_t kKindEntry[kSsEffectKinds] = {9, 3, 13, 0, 2, 10, 6, 14, 12, 11, 7, 5, 15, 4};

uint32_t gEffectKey = kSsEffectKeyFirst;

// Rounds up to a multiple of 16: 20 becomes 35, and clearing the low four bits leaves 32, while 32
// stays 32. The ring and the nodes therefore start at multiples of 16 from the start of the block.
constexpr uint32_t align16(uint32_t n) {
  return (n + 15u) & ~15u;
}

constexpr uint32_t kHeaderBytes = align16(sizeof(SS_EFFECT_POOL));
constexpr uint32_t kRingBytes = align16(sizeof(SS_EFFECT_NODE*) * kSsEffectCapacity);
constexpr uint32_t kNodeBytes = align16(sizeof(SS_EFFECT_NODE) * kSsEffectCapacity);

// Relocated effect data of the entry, or null (missing file, entry or data,
// or a member that is no effect data).
const KY_EFFECT_DATA* entryData(const KY_ARCHIVE* file, int32_t entry) {
  if (!file) return nullptr;
  KY_ARCHIVE_ENTRY* record = nullptr;
  const auto* bytes = static_cast<const uint8_t*>(kyArchiveEntry(file, static_cast<uint32_t>(entry), &record));
  // The size is tested first because the tag check after it reads four bytes.
  if (!bytes || !record || record->size < 4) return nullptr;
  if (bytes[0] != '!' || std::memcmp(bytes + 1, "KYE", 3) != 0) return nullptr;
  return reinterpret_cast<const KY_EFFECT_DATA*>(bytes);
}

void spawn(const float* position, int32_t kind, SS_EFFECT_END_TEST endTest, void* user, int32_t local) {
  SS_EFFECT_POOL* pool = ssEffectPoolInst;
  if (!pool || kind < 0 || kind >= kSsEffectKinds || !pool->data[kind]) return;
  SS_EFFECT_NODE* node = ssEffectNodeAlloc(pool);
  if (!node) return;
  node->instance = kyEffectCreate(pool->data[kind], 0, 0);
  // The node is already in the live list here, so a failed create must hand it back; otherwise the
  // update would step a null instance.
  if (!node->instance) {
    ssEffectNodeFree(pool, node);
    return;
  }
  node->endTest = endTest;
  node->user = user;
  // Without a position the node keeps the origin, because the allocation has just cleared it.
  if (position) std::memcpy(node->pos, position, sizeof node->pos);
  node->local = local;
}

}  // namespace

int32_t ssEffectKindEntry(int32_t kind) {
  return kind >= 0 && kind < kSsEffectKinds ? kKindEntry[kind] : -1;
}

void ssEffectPoolCreate() {
  kyEffectInit();
  if (ssEffectPoolInst) return;
  auto* block = static_cast<uint8_t*>(kyHeapAlloc(kHeaderBytes + kRingBytes + kNodeBytes, 0));
  if (!block) return;
  // The zeroed header gives the reset below an empty live list, so on a new block it only has the
  // ring to fill.
  std::memset(block, 0, kHeaderBytes + kRingBytes + kNodeBytes);
  auto* pool = reinterpret_cast<SS_EFFECT_POOL*>(block);
  pool->capacity = kSsEffectCapacity;
  pool->ring = reinterpret_cast<SS_EFFECT_NODE**>(block + kHeaderBytes);
  pool->nodes = reinterpret_cast<SS_EFFECT_NODE*>(block + kHeaderBytes + kRingBytes);
  // Tickets count from 0, so a zeroed field would look like a job; -1 means none.
  pool->tex.job = -1;
  // Published before the reset, which works on the global and not on an argument.
  ssEffectPoolInst = pool;
  ssEffectPoolReset();
}

void ssEffectPoolDelete() {
  kyHeapFree(ssEffectPoolInst);
  ssEffectPoolInst = nullptr;
}

void ssEffectPoolReset() {
  SS_EFFECT_POOL* pool = ssEffectPoolInst;
  if (!pool) return;
  while (pool->first) ssEffectNodeFree(pool, pool->first);
  // The loop above has put the nodes back in the order of the live list. Rewriting the whole ring
  // makes the next spawn start at node 0 again.
  for (int32_t i = 0; i < pool->capacity; ++i) pool->ring[i] = &pool->nodes[i];
  pool->readPos = pool->writePos = 0;
  pool->live = 0;
}

SS_EFFECT_NODE* ssEffectNodeAlloc(SS_EFFECT_POOL* pool) {
  // With fewer live nodes than the capacity, the ring entry at readPos is known to hold a free
  // node, so this count is the only test for a full pool.
  if (!pool || pool->live >= pool->capacity) return nullptr;
  SS_EFFECT_NODE* node = pool->ring[pool->readPos];
  pool->readPos = (pool->readPos + 1) % pool->capacity;
  *node = SS_EFFECT_NODE{};
  node->prev = pool->last;
  if (pool->last) {
    pool->last->next = node;
  } else {
    pool->first = node;
  }
  pool->last = node;
  ++pool->live;
  if (pool->live > pool->highWater) pool->highWater = pool->live;
  return node;
}

void ssEffectNodeFree(SS_EFFECT_POOL* pool, SS_EFFECT_NODE* node) {
  if (!pool || !node || pool->live == 0) return;
  // The update also frees nodes because their recordCount has gone negative; for those the release
  // call is skipped.
  if (node->instance && node->instance->recordCount >= 0) kyEffectRelease(node->instance);
  if (node->prev) {
    node->prev->next = node->next;
  } else {
    pool->first = node->next;
  }
  if (node->next) {
    node->next->prev = node->prev;
  } else {
    pool->last = node->prev;
  }
  *node = SS_EFFECT_NODE{};
  // Freed nodes queue up behind the ones still free. With all 64 live both positions are back at
  // 0: freeing node 5 stores it in ring[0] and moves writePos to 1, and the next allocation reads
  // ring[0] and gets node 5.
  pool->ring[pool->writePos] = node;
  pool->writePos = (pool->writePos + 1) % pool->capacity;
  --pool->live;
}

void ssEffectPoolBuild() {
  SS_EFFECT_POOL* pool = ssEffectPoolInst;
  if (!pool) return;
  const auto* file = static_cast<const KY_ARCHIVE*>(ssFileSlot[kSsFileEffect]);
  // Without the file every kind's data becomes null here, so pointers from an earlier build do not
  // survive.
  for (int32_t kind = 0; kind < kSsEffectKinds; ++kind) pool->data[kind] = entryData(file, kKindEntry[kind]);
  // The list is overwritten, not released, so an earlier one must have gone through the release
  // first.
  pool->tex = AO_TEX_LIST{};
  pool->tex.job = -1;
  const void* texArchive = file ? kyArchiveEntry(file, kSsEffectTexEntry, nullptr) : nullptr;
  aoTexListInit(&pool->tex, static_cast<const KY_ARCHIVE*>(texArchive));
  aoTexListLoad(&pool->tex);
}

int ssEffectPoolIsBuilt() {
  // A file without textures holds nothing up: the effects draw without them.
  return !ssEffectPoolInst || aoTexListIsSettled(&ssEffectPoolInst->tex) ? 1 : 0;
}

void ssEffectPoolRelease() {
  SS_EFFECT_POOL* pool = ssEffectPoolInst;
  if (!pool) return;
  ssEffectPoolReset();
  // Collects after the reset, so that the instances the nodes have just let go are included.
  kyEffectCollect();
  aoTexListRelease(&pool->tex);
}

int ssEffectPoolIsReleased() {
  return !ssEffectPoolInst || aoTexListIsReleased(&ssEffectPoolInst->tex) ? 1 : 0;
}

void ssEffectSpawn(const float* position, int32_t kind, SS_EFFECT_END_TEST endTest, void* user) {
  spawn(position, kind, endTest, user, 0);
}

void ssEffectSpawnLocal(const float* position, int32_t kind, SS_EFFECT_END_TEST endTest, void* user) {
  spawn(position, kind, endTest, user, 1);
}

void ssEffectPoolUpdate() {
  SS_EFFECT_POOL* pool = ssEffectPoolInst;
  if (!pool) return;
  for (SS_EFFECT_NODE* node = pool->first; node;) {
    // Taken before anything can free the node, since freeing clears its links.
    SS_EFFECT_NODE* next = node->next;
    if (node->endTest && node->endTest(node->pos, node->user)) {
      ssEffectNodeFree(pool, node);
    } else {
      // Follows the end test because that test may have moved the position in this same frame.
      if (!node->local) kyEffectSetPosition(node->instance, node->pos[0], node->pos[1], node->pos[2], 1.0f);
      kyEffectUpdate(node->instance);
      if (node->instance->recordCount < 0) ssEffectNodeFree(pool, node);
    }
    node = next;
  }
  // No effect task of the game manager runs in this mode: the pool collects.
  kyEffectCollect();
}

void ssEffectPoolDraw() {
  SS_EFFECT_POOL* pool = ssEffectPoolInst;
  if (!pool) return;
  kyEffectEnable(1);
  QX_CAMERA camera{};
  if (ssCameraInst) camera = ssCameraInst->camera;
  const QX_MATRIX* view = ssCameraView();
  const float eye[4] = {camera.position.x, camera.position.y, camera.position.z, 1.0f};
  kyEffectSetView(view);
  kyEffectSetEye(eye);
  // Until the textures have loaded, the draws are given a null list.
  QX_TEXLIST* texList = aoTexListIsLoaded(&pool->tex) ? pool->tex.texList : nullptr;
  for (SS_EFFECT_NODE* node = pool->first; node; node = node->next) {
    if (!node->instance) continue;
    if (!node->local) {
      // Set again for each such node, because a local node before it in the list leaves its own
      // view behind.
      kyEffectSetView(view);
      kyEffectSetEye(eye);
      kyEffectDraw(node->instance, texList, kSsEffectKey);
      continue;
    }
    const uint32_t key = ssEffectKeyNext();
    // Moving the camera by minus the node's position gives the same picture as moving the effect.
    // With the node at x 100 and the camera at x 130, the moved camera stands at x 30 and the
    // instance stays at 0. The target moves by the same amount, which keeps the viewing direction.
    QX_CAMERA moved = camera;
    moved.position = {camera.position.x - node->pos[0], camera.position.y - node->pos[1],
                      camera.position.z - node->pos[2]};
    moved.target = {camera.target.x - node->pos[0], camera.target.y - node->pos[1], camera.target.z - node->pos[2]};
    // Recorded ahead of the node's draw on the same key. Once the counter has stopped at 128,
    // several local nodes can share that key, each with its own camera record before its draw.
    ssDrawPushCamera(&moved, key);
    QX_MATRIX localView;
    qxCameraViewUp(&localView, &moved);
    const float localEye[4] = {moved.position.x, moved.position.y, moved.position.z, 1.0f};
    kyEffectSetView(&localView);
    kyEffectSetEye(localEye);
    kyEffectDraw(node->instance, texList, key);
  }
  // Puts the camera's view back, as the last node drawn may have been a local one.
  kyEffectSetView(view);
  kyEffectSetEye(eye);
}

void ssEffectKeyReset() {
  gEffectKey = kSsEffectKeyFirst;
}

uint32_t ssEffectKeyNext() {
  // Returns the value from before the step: 64, 65 and so on up to 128, then 128 for each further
  // call until the reset.
  const uint32_t key = gEffectKey;
  if (gEffectKey < kSsEffectKeyLast) ++gEffectKey;
  return key;
}

const KY_EFFECT_DATA* ssEffectFileEntry(int32_t entry) {
  return entryData(static_cast<const KY_ARCHIVE*>(ssFileSlot[kSsFileEffect]), entry);
}
