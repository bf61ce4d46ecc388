#include "framework/kyTask.h"

#include <cstring>

#include "framework/kyDebug.h"
#include "framework/kyDebugRepeat.h"
#include "framework/kyMalloc.h"

KY_TASK_MANAGER* kyDefaultTaskManager = nullptr;

namespace {

constexpr uint32_t kWorkSpare = 8;   // reserved behind every work area
constexpr uint32_t kGuardBytes = 16;  // guard word, then three words cleared per creation

bool isLive(const KY_TCB* t) {
  return t->main && t->main != kyTaskEndedMain();
}

void setName(KY_TCB* t, const char* name) {
  std::memset(t->name, 0, sizeof t->name);
  if (name) std::strncpy(t->name, name, kKyTaskNameMax);
}

void initSentinel(KY_TCB* t, const char* name, uint16_t priority, KY_TASK_MANAGER* m) {
  std::memset(static_cast<void*>(t), 0, sizeof *t);
  setName(t, name);
  t->userB = 1;
  t->priority = priority;
  t->requestedPriority = priority;
  t->manager = m;
  t->guardWord = kKyTaskGuard;
}

KY_TCB* block(KY_TASK_MANAGER* m, uint32_t i) {
  return reinterpret_cast<KY_TCB*>(m->pool + static_cast<size_t>(i) * m->blockStride);
}

void unlink(KY_TCB* t) {
  t->prev->next = t->next;
  t->next->prev = t->prev;
}

// Behind every task of lower or equal priority, searching from the head.
void insertByPriority(KY_TASK_MANAGER* m, KY_TCB* t) {
  KY_TCB* at = m->head.next;
  while (at != &m->tail && t->priority >= at->priority) at = at->next;
  t->next = at;
  t->prev = at->prev;
  at->prev->next = t;
  at->prev = t;
}

// The state after creation and after a reset: every block free, in pool order.
void resetBlocks(KY_TASK_MANAGER* m) {
  initSentinel(&m->head, "TCB Head", 0, m);
  initSentinel(&m->tail, "TCB Tail", 0xFFFF, m);
  m->head.next = &m->tail;
  m->tail.prev = &m->head;
  for (uint32_t i = 0; i < m->count; ++i) {
    KY_TCB* t = block(m, i);
    m->ring[i] = t;
    t->manager = m;
    t->guard = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(kyTaskWork(t)) + m->workSize + kWorkSpare);
    t->guardWord = kKyTaskGuard;
    t->guard[0] = kKyTaskGuard;
  }
  m->inUse = 0;
  m->take = 0;
  m->put = 0;
  m->askCount = 0;
  m->askRunning = false;
  m->refusing = false;
}

int askIndex(const KY_TASK_MANAGER* m, KY_TASK_AGAIN again, const void* context, int32_t tag) {
  for (int i = 0; i < m->askCount; ++i) {
    const KY_TASK_ASK& a = m->asks[i];
    if (a.again == again && a.context == context && a.tag == tag) return i;
  }
  return -1;
}

void askRemove(KY_TASK_MANAGER* m, int i) {
  for (; i + 1 < m->askCount; ++i) m->asks[i] = m->asks[i + 1];
  --m->askCount;
}

// The asks waiting when the pass ended, first asked first, while blocks are
// free. One may cancel another or ask again (it then goes to the back).
void askRun(KY_TASK_MANAGER* m) {
  m->askRunning = true;
  for (int n = m->askCount; n > 0 && m->askCount > 0 && static_cast<uint32_t>(m->inUse) < m->count; --n) {
    const KY_TASK_ASK a = m->asks[0];
    askRemove(m, 0);
    a.again(a.context, a.tag);
  }
  m->askRunning = false;
}

}  // namespace

KY_TASK_MANAGER* kyTaskManagerCreate(uint32_t n, uint32_t workSize) {
  if (n == 0 || n > 0x80000000u) {
    kyDebugPrintf("kyTaskManagerCreate: %u tasks cannot be pooled\n", n);
    return nullptr;
  }
  // The free ring is indexed with a mask, so its size must be a power of two.
  uint32_t pow2 = 1;
  while (pow2 < n) pow2 <<= 1;
  workSize = kyAlignUp(workSize, 64);
  // Block: header, work area and its spare bytes, guard; kept 16-byte aligned
  // so every work area may hold vectors and matrices.
  const uint32_t stride = kyAlignUp(sizeof(KY_TCB) + workSize + kWorkSpare + kGuardBytes, 16);

  auto* m = static_cast<KY_TASK_MANAGER*>(kyAlignedAlloc(sizeof(KY_TASK_MANAGER)));
  auto* pool = static_cast<uint8_t*>(kyAlignedAlloc(static_cast<size_t>(pow2) * stride));
  auto* ring = static_cast<KY_TCB**>(kyAlignedAlloc(static_cast<size_t>(pow2) * sizeof(KY_TCB*)));
  if (!m || !pool || !ring) {
    kyDebugPrintf("kyTaskManagerCreate: no memory for %u tasks of %u bytes\n", pow2, workSize);
    kyAlignedFree(ring);
    kyAlignedFree(pool);
    kyAlignedFree(m);
    return nullptr;
  }
  std::memset(static_cast<void*>(m), 0, sizeof *m);
  m->count = pow2;
  m->ringSize = pow2;
  m->workSize = workSize;
  m->blockStride = stride;
  m->pool = pool;
  m->ring = ring;
  resetBlocks(m);
  if (!kyDefaultTaskManager) kyDefaultTaskManager = m;
  return m;
}

void kyTaskManagerDestroy(KY_TASK_MANAGER* m) {
  if (!m) return;
  // A later manager may become the default again instead of one pointing here.
  if (kyDefaultTaskManager == m) kyDefaultTaskManager = nullptr;
  kyAlignedFree(m->pool);
  kyAlignedFree(m->ring);
  kyAlignedFree(m);
}

void kyTaskManagerReset(KY_TASK_MANAGER* m) {
  resetBlocks(m);
}

KY_TCB* kyTaskCreate(KY_TASK_MANAGER* m, KY_TASK_MAIN main, KY_TASK_END end, uint16_t priority, uint32_t userA,
                     uint32_t userB, const char* name) {
  // Ended tasks keep their block until the retire walk, so a full count means
  // the ring's next entry is a block still linked in the list.
  if (static_cast<uint32_t>(m->inUse) >= m->count) {
    // An owner that asks again each frame would flood the log: one line per
    // run of refusals.
    if (!m->refusing)
      kyDebugPrintf("kyTaskCreate: all %u tasks are in use; \"%s\" not created (nor is any other until one is made)\n",
                    m->count, name ? name : "");
    m->refusing = true;
    return nullptr;
  }
  m->refusing = false;
  KY_TCB* t = m->ring[m->take];
  m->take = (m->take + 1) & (m->count - 1);
  ++m->inUse;
  setName(t, name);
  t->guard[1] = t->guard[2] = t->guard[3] = 0;
  t->userA = userA;
  t->userB = userB;
  t->priority = priority;
  t->requestedPriority = priority;
  t->main = main;
  t->end = end;
  insertByPriority(m, t);
  return t;
}

int kyTaskEnd(KY_TCB* t) {
  if (t->main == kyTaskEndedMain()) return 0;
  // Marked before the call, so an end function that ends its own task again
  // (through its owner's teardown) does not run twice.
  t->main = kyTaskEndedMain();
  return t->end ? t->end(t) : 0;
}

void kyTaskSetPriority(KY_TCB* t, uint16_t priority) {
  t->requestedPriority = priority;
}

void kyTaskManagerRun(KY_TASK_MANAGER* m) {
  // Run. The next task is read after the call: a task may end itself or
  // others (they stay linked), and tasks it creates behind itself run now.
  for (KY_TCB* t = m->head.next; t != &m->tail; t = t->next)
    if (isLive(t)) t->main(t);

  // Retire.
  const uint32_t mask = m->ringSize - 1;
  for (KY_TCB* t = m->head.next; t != &m->tail;) {
    KY_TCB* next = t->next;
    if (t->main == kyTaskEndedMain()) {
      unlink(t);
      m->ring[m->put] = t;
      m->put = (m->put + 1) & mask;
      --m->inUse;
    }
    t = next;
  }

  // Reorder. A moved task may be met again further on; its priority then
  // matches and it stays.
  for (KY_TCB* t = m->head.next; t != &m->tail;) {
    KY_TCB* next = t->next;
    if (t->requestedPriority != t->priority) {
      t->priority = t->requestedPriority;
      unlink(t);
      insertByPriority(m, t);
    }
    t = next;
  }

  if (m->askCount > 0) askRun(m);
}

void kyTaskAskAgain(KY_TASK_MANAGER* m, KY_TASK_AGAIN again, void* context, int32_t tag, const char* name) {
  if (!m || !again || askIndex(m, again, context, tag) >= 0) return;
  if (!name || !*name) name = "(a task without a name)";
  if (m->askCount >= kKyTaskAskMax) {
    kyDebugRepeat("kyTaskAskAgain: full", "kyTaskAskAgain: %d tasks already wait for room; \"%s\" is not asked for again\n",
                  m->askCount, name);
    return;
  }
  m->asks[m->askCount++] = KY_TASK_ASK{again, context, tag};
  if (!m->askRunning) kyDebugPrintf("%s: no room for the task; it is made once a task block is free\n", name);
}

void kyTaskAskAgainCancel(KY_TASK_MANAGER* m, KY_TASK_AGAIN again, void* context, int32_t tag) {
  if (!m) return;
  const int i = askIndex(m, again, context, tag);
  if (i >= 0) askRemove(m, i);
}

bool kyTaskAskedAgain(const KY_TASK_MANAGER* m, KY_TASK_AGAIN again, const void* context, int32_t tag) {
  return m && askIndex(m, again, context, tag) >= 0;
}

void kyTaskManagerStep(KY_TASK_MANAGER* m) {
  kyTaskManagerRun(m);
}
