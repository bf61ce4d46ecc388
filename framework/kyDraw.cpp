#include "framework/kyDraw.h"

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

#include "framework/kyDebug.h"
#include "framework/kyDrawLocal.h"
#include "framework/kyMalloc.h"
#include "framework/kyStopwatch.h"
#include "framework/kyTimer.h"
#include "platform/plRegion.h"

KY_CS kyDrawLock;

namespace {

struct DeferredFree {
  void* p;
  void (*fn)(void*);
  uint64_t seq;  // swap number that closes the last list which may refer to p
};

// Draw memory.
KY_DRAW_LIST gLists[kKyDrawListCount];
uint32_t gCommandBytes = 0;
uint32_t gDataBytes = 0;
uint8_t* gScratch = nullptr;
uint32_t gScratchBytes = 0;

// Ring state (kyDrawLock).
int gRecording = 0;
int gLastClosed = -1;
int gDrawn = -1;
uint64_t gSwaps = 0;
uint64_t gDrawnSeq = 0;

// Recording position: game thread only. The render thread never looks at the
// recording list, and a list's final size is stored at its close under the lock.
KY_DRAW_CMD* gWrite = nullptr;
KY_DRAW_CMD* gWriteStart = nullptr;
KY_DRAW_CMD* gWriteEnd = nullptr;
uint8_t* gAlloc = nullptr;
uint8_t* gAllocEnd = nullptr;
bool gCommandsFullReported = false;
bool gDataFullReported = false;

// The drawn list as the render thread took it: render thread only.
const KY_DRAW_CMD* gDrawnCmds = nullptr;
uint32_t gDrawnCount = 0;

// The drawn list's commands grouped by key, built once when the list is
// taken, so that running a key visits only its own commands (in list order).
// Render thread only; sized for a full list at set-up.
struct KeyBucket {
  uint32_t key;
  uint32_t first;  // into gByKey
  uint32_t count;
  uint32_t slot;   // in gKeySlots
};
std::vector<KeyBucket> gBuckets;
std::vector<uint32_t> gByKey;      // command indexes, key by key
std::vector<uint32_t> gCmdBucket;  // per command: its bucket
std::vector<uint32_t> gKeySlots;   // open addressing by key: bucket + 1, 0 empty
uint32_t gKeySlotMask = 0;

uint32_t keySlotOf(uint32_t key) {
  return (key * 0x9E3779B1u >> 7) & gKeySlotMask;
}

const KeyBucket* bucketFind(uint32_t key) {
  if (gKeySlots.empty()) return nullptr;
  for (uint32_t s = keySlotOf(key);; s = (s + 1) & gKeySlotMask) {
    const uint32_t b = gKeySlots[s];
    if (b == 0) return nullptr;
    if (gBuckets[b - 1].key == key) return &gBuckets[b - 1];
  }
}

uint32_t bucketFindOrAdd(uint32_t key) {
  uint32_t s = keySlotOf(key);
  for (;; s = (s + 1) & gKeySlotMask) {
    const uint32_t b = gKeySlots[s];
    if (b == 0) break;
    if (gBuckets[b - 1].key == key) return b - 1;
  }
  gBuckets.push_back(KeyBucket{key, 0, 0, s});
  gKeySlots[s] = static_cast<uint32_t>(gBuckets.size());
  return static_cast<uint32_t>(gBuckets.size() - 1);
}

void bucketsClear() {
  for (const KeyBucket& b : gBuckets) gKeySlots[b.slot] = 0;
  gBuckets.clear();
}

// Groups the drawn list's commands by key: a counting pass, then a placing
// pass, each in list order.
void bucketsBuild() {
  bucketsClear();
  if (gKeySlots.empty()) return;
  uint32_t lastKey = 0, last = UINT32_MAX;
  for (uint32_t i = 0; i < gDrawnCount; ++i) {
    const uint32_t key = gDrawnCmds[i].key;
    if (last == UINT32_MAX || key != lastKey) {
      last = bucketFindOrAdd(key);
      lastKey = key;
    }
    ++gBuckets[last].count;
    gCmdBucket[i] = last;
  }
  uint32_t at = 0;
  for (KeyBucket& b : gBuckets) {
    b.first = at;
    at += b.count;
    b.count = 0;
  }
  for (uint32_t i = 0; i < gDrawnCount; ++i) {
    KeyBucket& b = gBuckets[gCmdBucket[i]];
    gByKey[b.first + b.count++] = i;
  }
}

void bucketsFree() {
  gBuckets = {};
  gByKey = {};
  gCmdBucket = {};
  gKeySlots = {};
  gKeySlotMask = 0;
}

// Deferred frees, oldest first: game thread only.
std::vector<DeferredFree> gDeferred;

// The hand-off of the two threads when frames are not paced: the swap
// number of the last closed list, and that of the list the render thread
// last finished a pass over (its requests carried out). Waiters poll them
// under gHandOffMutex in steps of a millisecond.
std::atomic<uint64_t> gClosedSeq{0};
std::atomic<uint64_t> gPassedSeq{0};
std::mutex gHandOffMutex;
std::condition_variable gHandOffCv;

void handOffNotify() {
  { std::lock_guard<std::mutex> g(gHandOffMutex); }
  gHandOffCv.notify_all();
}

// Waits in 1 ms steps until done() or maxMs steps have passed.
template <typename Done>
bool handOffWait(uint32_t maxMs, Done done) {
  std::unique_lock<std::mutex> g(gHandOffMutex);
  for (uint32_t ms = 0; !done(); ++ms) {
    if (ms >= maxMs) return false;
    gHandOffCv.wait_for(g, std::chrono::milliseconds(1));
  }
  return true;
}

KY_DRAW_EXECUTOR gExecutors[kKyDrawExecutorCount] = {};
KY_DRAW_EXECUTOR gDrawHandler = nullptr;

// Caller holds kyDrawLock.
void openListLocked(int index) {
  KY_DRAW_LIST& l = gLists[index];
  l.age = 0;
  l.bytesInUse = kKyDrawListHeaderBytes;
  std::memset(l.commands, 0, kKyDrawListHeaderBytes);
  gWriteStart = reinterpret_cast<KY_DRAW_CMD*>(l.commands + kKyDrawListHeaderBytes);
  gWrite = gWriteStart;
  gWriteEnd = gWriteStart + (gCommandBytes - kKyDrawListHeaderBytes) / sizeof(KY_DRAW_CMD);
  gAlloc = l.data;
  gAllocEnd = l.data + gDataBytes;
  kyClockMarkList();
}

void runDeferredUpTo(uint64_t drawnSeq, bool all) {
  size_t n = 0;
  while (n < gDeferred.size() && (all || gDeferred[n].seq < drawnSeq)) {
    gDeferred[n].fn(gDeferred[n].p);
    ++n;
  }
  gDeferred.erase(gDeferred.begin(), gDeferred.begin() + static_cast<std::ptrdiff_t>(n));
}

void freeBuffers() {
  for (KY_DRAW_LIST& l : gLists) {
    kyAlignedFree(l.commands);
    kyAlignedFree(l.data);
    l = KY_DRAW_LIST{};
  }
  kyAlignedFree(gScratch);
  gScratch = nullptr;
  gScratchBytes = 0;
}

}  // namespace

uint64_t kyDrawDrawnSeqLocked() {
  return gDrawnSeq;
}

int kyDrawMemInit(uint32_t a, uint32_t b, uint32_t c) {
  if (a < kKyDrawListHeaderBytes) return 0;
  bool ok = true;
  for (KY_DRAW_LIST& l : gLists) {
    l = KY_DRAW_LIST{};
    l.commands = static_cast<uint8_t*>(kyAlignedAlloc(a));
    l.data = static_cast<uint8_t*>(kyAlignedAlloc(b));
    ok = ok && l.commands && l.data;
  }
  gScratch = static_cast<uint8_t*>(kyAlignedAlloc(c));
  if (!ok || !gScratch) {
    freeBuffers();
    return 0;
  }
  gCommandBytes = a;
  gDataBytes = b;
  gScratchBytes = c;
  gDeferred.reserve(256);
  const uint32_t capacity = kyDrawCommandCapacity();
  uint32_t slots = 64;
  while (slots < 2 * capacity) slots *= 2;
  gBuckets.reserve(capacity);
  gByKey.assign(capacity, 0);
  gCmdBucket.assign(capacity, 0);
  gKeySlots.assign(slots, 0);
  gKeySlotMask = slots - 1;
  kyTimerCreate(&kyPresentTimer);
  kyTimerArm(&kyPresentTimer, static_cast<uint32_t>(kyTimerFactor() * 1000000.0 / 60.0 + 0.5));
  return 1;
}

void kyDrawMemTerm() {
  runDeferredUpTo(0, true);
  kyCsEnter(&kyDrawLock);
  gWrite = gWriteStart = gWriteEnd = nullptr;
  gAlloc = gAllocEnd = nullptr;
  gDrawnCmds = nullptr;
  gDrawnCount = 0;
  bucketsFree();
  gRecording = 0;
  gLastClosed = gDrawn = -1;
  freeBuffers();
  gCommandBytes = gDataBytes = 0;
  kyCsLeave(&kyDrawLock);
  kyTimerDestroy(&kyPresentTimer);
}

void kyDrawRingReset() {
  kyCsEnter(&kyDrawLock);
  for (KY_DRAW_LIST& l : gLists) {
    l.age = -1;
    l.bytesInUse = 0;
    l.closedAt = 0;
  }
  gRecording = 0;
  gLastClosed = -1;
  gDrawn = -1;
  gSwaps = 0;
  gDrawnSeq = 0;
  gClosedSeq.store(0);
  gPassedSeq.store(0);
  gDrawnCmds = nullptr;
  gDrawnCount = 0;
  if (!gKeySlots.empty()) bucketsClear();
  gCommandsFullReported = gDataFullReported = false;
  kyRenderRequestsResetLocked();
  if (gLists[0].commands) {
    openListLocked(0);
  } else {
    gWrite = gWriteStart = gWriteEnd = nullptr;
    gAlloc = gAllocEnd = nullptr;
  }
  kyCsLeave(&kyDrawLock);
}

uint8_t* kyDrawScratch() {
  return gScratch;
}

uint32_t kyDrawScratchSize() {
  return gScratchBytes;
}

KY_DRAW_CMD* kyDrawPush(uint32_t key, int32_t handler, void* data) {
  if (gWrite == gWriteEnd) {
    if (!gCommandsFullReported) {
      gCommandsFullReported = true;
      kyDebugPrintf("kyDrawPush: draw list full (%u commands), commands dropped this frame\n",
                    kyDrawCommandCapacity());
    }
    return nullptr;
  }
  gWrite->key = key;
  gWrite->handler = handler;
  gWrite->data = data;
  return ++gWrite;
}

void* kyDrawAlloc(uint32_t n) {
  if (gAlloc) {
    uint8_t* base = gAllocEnd - gDataBytes;
    size_t offset = (static_cast<size_t>(gAlloc - base) + 15) & ~static_cast<size_t>(15);
    if (offset <= gDataBytes && n <= gDataBytes - offset) {
      gAlloc = base + offset + n;
      return base + offset;
    }
  }
  if (!gDataFullReported) {
    gDataFullReported = true;
    kyDebugPrintf("kyDrawAlloc: draw data full (%u bytes), allocations refused this frame\n", gDataBytes);
  }
  return nullptr;
}

void kyDrawListSwap() {
  kyCsEnter(&kyDrawLock);
  if (!gWriteStart) {
    kyCsLeave(&kyDrawLock);
    return;
  }
  for (KY_DRAW_LIST& l : gLists) {
    if (l.age >= 0) ++l.age;
  }
  KY_DRAW_LIST& closing = gLists[gRecording];
  closing.bytesInUse =
      kKyDrawListHeaderBytes + static_cast<uint32_t>(gWrite - gWriteStart) * sizeof(KY_DRAW_CMD);
  closing.closedAt = ++gSwaps;
  gLastClosed = gRecording;
  gRecording = (gRecording + 1) % kKyDrawListCount;
  if (gRecording == gDrawn) gRecording = (gRecording + 1) % kKyDrawListCount;
  kyRenderRequestsPublishLocked(gSwaps);
  openListLocked(gRecording);
  uint64_t drawnSeq = gDrawnSeq;
  gClosedSeq.store(gSwaps);
  kyCsLeave(&kyDrawLock);
  handOffNotify();
  gCommandsFullReported = gDataFullReported = false;
  if (!gDeferred.empty()) runDeferredUpTo(drawnSeq, false);
}

void kyDrawDeferFree(void* p, void (*freeFn)(void*)) {
  if (!p || !freeFn) return;
  kyCsEnter(&kyDrawLock);
  // The list being recorded now is closed by the next swap.
  uint64_t seq = gSwaps + 1;
  kyCsLeave(&kyDrawLock);
  gDeferred.push_back(DeferredFree{p, freeFn, seq});
}

uint32_t kyDrawDeferPending() {
  return static_cast<uint32_t>(gDeferred.size());
}

int kyDrawListAcquire() {
  kyCsEnter(&kyDrawLock);
  int choice = gLastClosed;
  if (choice < 0) {
    kyCsLeave(&kyDrawLock);
    return -1;
  }
  if (gDrawn >= 0) {
    int32_t drawnAge = gLists[gDrawn].age;
    int32_t bestAge = 0;
    for (int k = 1; k < kKyDrawListCount; ++k) {
      int i = (gDrawn + k) % kKyDrawListCount;
      int32_t age = gLists[i].age;
      if (age > 0 && age < drawnAge && age > bestAge) {
        bestAge = age;
        choice = i;
      }
    }
  }
  gDrawn = choice;
  const KY_DRAW_LIST& l = gLists[choice];
  gDrawnSeq = l.closedAt;
  gDrawnCmds = reinterpret_cast<const KY_DRAW_CMD*>(l.commands + kKyDrawListHeaderBytes);
  gDrawnCount = (l.bytesInUse - kKyDrawListHeaderBytes) / sizeof(KY_DRAW_CMD);
  kyCsLeave(&kyDrawLock);
  // The list stays as it is while it is the drawn one: the game thread never
  // records into it.
  bucketsBuild();
  return choice;
}

void kyDrawPassDone() {
  kyCsEnter(&kyDrawLock);
  gPassedSeq.store(gDrawnSeq);
  kyCsLeave(&kyDrawLock);
  handOffNotify();
}

int kyDrawWaitDrawn(uint32_t maxMs) {
  const uint64_t closed = gClosedSeq.load();
  return handOffWait(maxMs, [closed] { return gPassedSeq.load() >= closed; }) ? 1 : 0;
}

int kyDrawWaitNewerList(uint32_t maxMs) {
  return handOffWait(maxMs, [] { return gClosedSeq.load() > gPassedSeq.load(); }) ? 1 : 0;
}

void kyDrawExecute(uint32_t key, uint32_t a, uint32_t b) {
  const KeyBucket* bucket = bucketFind(key);
  if (!bucket) return;
  const uint32_t* at = gByKey.data() + bucket->first;
  for (const uint32_t* end = at + bucket->count; at != end; ++at) {
    const KY_DRAW_CMD* cmd = &gDrawnCmds[*at];
    KY_DRAW_EXECUTOR fn = nullptr;
    if (cmd->handler < 0) {
      // Widen before negating: a handler of INT32_MIN must not overflow.
      int64_t number = -static_cast<int64_t>(cmd->handler);
      if (number <= kKyDrawExecutorCount) fn = gExecutors[number - 1];
    } else {
      fn = gDrawHandler;
    }
    if (fn) fn(cmd, a, b);
  }
}

int kyDrawHasCommand(uint32_t key, int32_t handler) {
  const KeyBucket* bucket = bucketFind(key);
  if (!bucket) return 0;
  for (uint32_t i = 0; i < bucket->count; ++i) {
    if (gDrawnCmds[gByKey[bucket->first + i]].handler == handler) return 1;
  }
  return 0;
}

int kyDrawHasKey(uint32_t key) {
  return bucketFind(key) ? 1 : 0;
}

void kyDrawExecutorSet(int number, KY_DRAW_EXECUTOR fn) {
  if (number >= 1 && number <= kKyDrawExecutorCount) gExecutors[number - 1] = fn;
}

KY_DRAW_EXECUTOR kyDrawExecutorGet(int number) {
  return number >= 1 && number <= kKyDrawExecutorCount ? gExecutors[number - 1] : nullptr;
}

void kyDrawHandlerSet(KY_DRAW_EXECUTOR fn) {
  gDrawHandler = fn;
}

KY_DRAW_EXECUTOR kyDrawHandler() {
  return gDrawHandler;
}

KY_DRAW_RING_STATE kyDrawRingState() {
  kyCsEnter(&kyDrawLock);
  KY_DRAW_RING_STATE s{};
  s.recording = gRecording;
  s.lastClosed = gLastClosed;
  s.drawn = gDrawn;
  for (int i = 0; i < kKyDrawListCount; ++i) s.age[i] = gLists[i].age;
  s.swaps = gSwaps;
  kyCsLeave(&kyDrawLock);
  // The recording position belongs to the game thread, the caller.
  s.commandCount = gWriteStart ? static_cast<uint32_t>(gWrite - gWriteStart) : 0;
  return s;
}

uint32_t kyDrawCommandCapacity() {
  return gCommandBytes >= kKyDrawListHeaderBytes
             ? (gCommandBytes - kKyDrawListHeaderBytes) / static_cast<uint32_t>(sizeof(KY_DRAW_CMD))
             : 0;
}
