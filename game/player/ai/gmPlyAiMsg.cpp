/*
 * Carries messages from posters to registered targets, using one queue, one block pool and one
 * registry kept for the whole program. A post is copied into the write bank, gmMessageFlip makes
 * that the read bank, and gmMessageDispatch looks up each target and then releases the data. A
 * message posted by a handler therefore lands in the other bank and waits for the next flip. Pool
 * blocks return through the message's release function, for which gmMsgPoolRelease is the one to
 * set.
 */
#include "game/player/ai/gmPlyAiMsg.h"

#include <bit>
#include <cstring>

#include "framework/kyMalloc.h"

namespace {

GM_MESSAGE_QUEUE msgQueue{0, kGmMsgNoBank, 0, {0, 0}, {}};
GM_MSG_POOL msgPool{};
GM_MSG_REGISTRY* msgRegistry = nullptr;

// Clearing both pointers makes a second call harmless. That is needed because dispatched messages
// stay counted in the read bank, and a later reset goes over them again.
void msgRelease(GM_MESSAGE* m) {
  if (m->release && m->data) m->release(m->data);
  m->release = nullptr;
  m->data = nullptr;
}

}  // namespace

GM_MESSAGE_QUEUE* gmMessageQueueGet() { return &msgQueue; }

void gmMessageQueueReset(GM_MESSAGE_QUEUE* q) {
  for (int b = 0; b < 2; ++b) {
    const uint32_t n = q->count[b] < kGmMsgBankSize ? q->count[b] : kGmMsgBankSize;
    for (uint32_t i = 0; i < n; ++i) msgRelease(&q->bank[b][i]);
  }
  // The assignment below wipes the whole structure, so the flag is saved across it.
  const uint8_t active = q->active;
  *q = GM_MESSAGE_QUEUE{};
  q->active = active;
  q->readBank = kGmMsgNoBank;
}

bool gmMessageQueueIsIdle(const GM_MESSAGE_QUEUE* q) {
  return q->readBank == kGmMsgNoBank && q->writeBank == 0 && q->count[0] == 0 && q->count[1] == 0;
}

void gmMessageQueueClose(GM_MESSAGE_QUEUE* q) {
  gmMessageQueueReset(q);
  if (!gmMessageQueueIsIdle(q)) gmMessageQueueReset(q);
  q->active = 0;
}

bool gmMessagePost(GM_MESSAGE_QUEUE* q, const GM_MESSAGE& m) {
  uint32_t& n = q->count[q->writeBank & 1];
  if (n >= kGmMsgBankSize) return false;
  q->bank[q->writeBank & 1][n++] = m;
  return true;
}

void gmMessageFlip(GM_MESSAGE_QUEUE* q) {
  if (!q->active) return;
  // The old read bank becomes the write bank and its count drops to 0 without releasing data, so
  // it has to be dispatched before the next flip.
  q->readBank = q->writeBank;
  q->writeBank = q->writeBank ^ 1;
  q->count[q->writeBank] = 0;
}

void gmMessageDispatch(GM_MESSAGE_QUEUE* q) {
  if (!q->active || q->readBank > 1) return;
  GM_MESSAGE* bank = q->bank[q->readBank];
  for (uint32_t i = 0; i < q->count[q->readBank] && i < kGmMsgBankSize; ++i) {
    GM_MESSAGE* m = &bank[i];
    // Looked up for each message, so a target removed by an earlier handler is simply skipped.
    if (gm::CMessageTarget* t = gmMsgRegistryFind(msgRegistry, m->target)) t->HandleMessage(*m);
    msgRelease(m);
  }
}

GM_MSG_POOL* gmMsgPoolGet() { return &msgPool; }

void gmMsgPoolOpen(GM_MSG_POOL* pool) {
  if (pool->active) return;
  pool->storage = static_cast<uint8_t*>(kyHeapAlloc(kGmMsgBlockSize * kGmMsgBlockCount, 0));
  pool->bitmap = static_cast<uint8_t*>(kyHeapAlloc(kGmMsgBlockCount / 8, 0));
  if (!pool->storage || !pool->bitmap) {
    kyHeapFree(pool->storage);
    kyHeapFree(pool->bitmap);
    *pool = GM_MSG_POOL{};
    return;
  }
  pool->active = 1;
  pool->blockSize = kGmMsgBlockSize;
  pool->blockCount = kGmMsgBlockCount;
  pool->bitmapSize = kGmMsgBlockCount / 8;
  std::memset(pool->bitmap, 0, pool->bitmapSize);
}

void gmMsgPoolClose(GM_MSG_POOL* pool) {
  kyHeapFree(pool->storage);
  kyHeapFree(pool->bitmap);
  *pool = GM_MSG_POOL{};
}

void gmMsgPoolClearAll(GM_MSG_POOL* pool) {
  // Blocks still in use can be handed out again after this, so no pending message may still point
  // into the pool.
  if (pool->bitmap) std::memset(pool->bitmap, 0, pool->bitmapSize);
}

void* gmMsgPoolAlloc(GM_MSG_POOL* pool, uint32_t size) {
  if (!pool->active || size > pool->blockSize) return nullptr;
  for (uint32_t i = 0; i < pool->blockCount; ++i) {
    uint8_t& byte = pool->bitmap[i / 8];
    // Block 10 is bit 2 of byte 1, and its memory starts at 10 * 104 = 1040.
    const uint8_t bit = static_cast<uint8_t>(1u << (i % 8));
    if (byte & bit) continue;
    byte |= bit;
    return pool->storage + size_t(i) * pool->blockSize;
  }
  return nullptr;
}

bool gmMsgPoolOwns(const GM_MSG_POOL* pool, const void* p) {
  if (!pool->active || !p) return false;
  for (uint32_t i = 0; i < pool->blockCount; ++i) {
    if (p == pool->storage + size_t(i) * pool->blockSize) return true;
  }
  return false;
}

void gmMsgPoolFree(GM_MSG_POOL* pool, void* p) {
  if (!pool->active) return;
  for (uint32_t i = 0; i < pool->blockCount; ++i) {
    if (p != pool->storage + size_t(i) * pool->blockSize) continue;
    pool->bitmap[i / 8] &= static_cast<uint8_t>(~(1u << (i % 8)));
    return;
  }
}

uint32_t gmMsgPoolCountUsed(const GM_MSG_POOL* pool) {
  uint32_t n = 0;
  for (uint32_t i = 0; pool->bitmap && i < pool->bitmapSize; ++i) n += std::popcount(pool->bitmap[i]);
  return n;
}

void gmMsgPoolRelease(void* p) { gmMsgPoolFree(&msgPool, p); }

gm::CMessageTarget::~CMessageTarget() = default;

GM_MSG_REGISTRY* gmMsgRegistryGet() { return msgRegistry; }

void gmMsgRegistryCreate() {
  if (msgRegistry) return;
  msgRegistry = new GM_MSG_REGISTRY{};
}

bool gmMsgRegistryAdd(GM_MSG_REGISTRY* r, gm::CMessageTarget* t) {
  if (!r || !r->active || !t || r->map.count(t->id)) return false;
  // Passing equal keys keeps the order of registration: a new key 2 among 1, 2, 3 goes in just
  // before the 3.
  auto it = r->list.begin();
  while (it != r->list.end() && (*it)->orderKey <= t->orderKey) ++it;
  r->list.insert(it, t);
  r->map.emplace(t->id, t);
  return true;
}

void gmMsgRegistryRemove(GM_MSG_REGISTRY* r, gm::CMessageTarget* t) {
  if (!r || !r->active || !t) return;
  r->list.remove(t);
  auto it = r->map.find(t->id);
  // The entry must point to t itself; otherwise removing a target that was refused for a duplicate
  // id would unregister the one that holds it.
  if (it != r->map.end() && it->second == t) r->map.erase(it);
}

gm::CMessageTarget* gmMsgRegistryFind(const GM_MSG_REGISTRY* r, int32_t id) {
  if (!r || !r->active) return nullptr;
  auto it = r->map.find(id);
  return it == r->map.end() ? nullptr : it->second;
}

void gmMsgRegistryDestroy(GM_MSG_REGISTRY* r) {
  if (!r) return;
  if (r == msgRegistry) msgRegistry = nullptr;
  delete r;
}
