// The framework heap: one area reserved at start-up, cut into boundary-tagged
// blocks. Every block is a 32-byte head record, its data (a multiple of 64
// bytes, 64-byte aligned) and a 32-byte tail record; the records link the
// blocks both ways, so a free merges with its neighbours in constant time.
// Searches are first fit, from the low end or from the high end, so blocks
// that live as long as their task (mode 1) collect at the top, away from the
// rest. An index over the free blocks (framework/kyHeapIndex.h) finds that
// first fit without walking the blocks in front of it.
#include <atomic>
#include <cstring>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "framework/kyDebug.h"
#include "framework/kyHeapIndex.h"
#include "framework/kyHeap_local.h"
#include "framework/kyMalloc.h"
#include "platform/plRegion.h"

namespace {

constexpr uint32_t kMarker = 0xD2ACD2AC;  // first head and last tail of the area
constexpr uint32_t kRecord = 32;          // bytes of a head or a tail record
constexpr uint32_t kPair = 2 * kRecord;   // a tail and a head between two blocks
constexpr uint32_t kAlign = 64;
// The head's size is a signed 32-bit word, so no block may reach 2 GiB.
constexpr uint64_t kMaxArea = 0x80000000u - kAlign;

struct HeapTail;

struct HeapHead {
  int32_t size;        // data bytes: positive while free, negated while in use
  HeapTail* prevTail;  // null for the first block
  HeapTail* ownTail;
  uint32_t marker;
};

struct HeapTail {
  uint32_t marker;
  HeapHead* ownHead;
  HeapHead* nextHead;  // null for the last block
};

// The records hold 64-bit pointers but keep the 32-byte spacing, so a block's
// data stays 64-byte aligned and sizes add up as they always did.
static_assert(sizeof(HeapHead) <= kRecord && sizeof(HeapTail) <= kRecord);

void* reserveFromRegion(size_t size) { return plRegionAlloc(size, kAlign); }
void releaseToRegion(void* p) { plRegionFree(p); }

struct Heap {
  uint8_t* raw = nullptr;  // reservation; null while the heap does not exist
  size_t rawSize = 0;
  uint8_t* start = nullptr;  // raw brought up to 64
  HeapHead* first = nullptr;
  HeapTail* last = nullptr;
  uint32_t capacity = 0;
  int32_t inUse = 0;
  KyHeapIndex index{};  // every free block, by the slot of its head
  KY_HEAP_RESERVE reserve = reserveFromRegion;
  KY_HEAP_RELEASE release = releaseToRegion;
};

Heap heap;

// Every heap operation holds this lock for its whole length: the game thread,
// the render thread and the save worker all allocate. No heap operation calls
// back into the heap, so it need not be recursive; a held lock is waited for
// by spinning briefly (operations are short), then by sleeping.
class HeapLock {
 public:
  void lock() {
    uint32_t expected = 0;
    if (state_.compare_exchange_strong(expected, 1, std::memory_order_acquire)) return;
    lockSlow();
  }
  void unlock() {
    if (state_.exchange(0, std::memory_order_release) == 2) state_.notify_one();
  }

 private:
  void lockSlow() {
    for (int i = 0; i < 100; ++i) {
      uint32_t expected = 0;
      if (state_.load(std::memory_order_relaxed) == 0 &&
          state_.compare_exchange_weak(expected, 1, std::memory_order_acquire))
        return;
#if defined(__SSE2__)
      _mm_pause();
#endif
    }
    // 2: held, and someone may sleep on it, so the holder must wake one.
    while (state_.exchange(2, std::memory_order_acquire) != 0) state_.wait(2, std::memory_order_relaxed);
  }

  std::atomic<uint32_t> state_{0};  // 0 free, 1 held, 2 held with sleepers
};

HeapLock kyHeapLock;

struct Lock {
  Lock() { kyHeapLock.lock(); }
  ~Lock() { kyHeapLock.unlock(); }
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;
};

uint8_t* bytes(void* p) { return static_cast<uint8_t*>(p); }
uint8_t* dataOf(HeapHead* h) { return bytes(h) + kRecord; }
HeapHead* headOf(void* data) { return reinterpret_cast<HeapHead*>(bytes(data) - kRecord); }

// Data size brought up to 64; 0 when nothing in the heap could hold it. An
// empty request still gets 64 bytes: a block of size 0 would read as free.
uint32_t blockSize(size_t size) {
  uint64_t n = size == 0 ? kAlign : (static_cast<uint64_t>(size) + kAlign - 1) & ~uint64_t{kAlign - 1};
  return n > heap.capacity ? 0 : static_cast<uint32_t>(n);
}

// A head lies 32 bytes past a multiple of 64 from the start; its slot is the
// 128 bytes around it, and the index value carries which half of the slot
// holds it in the lowest bit. Sizes are multiples of 64, so the bit never
// changes whether a value reaches a size asked for.
uint32_t slotOf(const HeapHead* h) {
  return static_cast<uint32_t>((reinterpret_cast<const uint8_t*>(h) - heap.start) >> 7);
}
// The index value of the free block h.
uint32_t indexValue(const HeapHead* h) {
  uint32_t half = static_cast<uint32_t>((reinterpret_cast<const uint8_t*>(h) - heap.start) >> 6) & 1;
  return static_cast<uint32_t>(h->size) | half;
}
void indexFree(HeapHead* h) { heap.index.set(slotOf(h), indexValue(h)); }
void indexTaken(HeapHead* h) { heap.index.set(slotOf(h), 0); }
HeapHead* headAt(uint32_t slot) {
  if (slot == KyHeapIndex::kNone) return nullptr;
  size_t half = heap.index.at(slot) & 1;
  return reinterpret_cast<HeapHead*>(heap.start + (size_t{slot} << 7) + kRecord + (half << 6));
}

// The first free block of at least n bytes met walking from the low end
// (head -> own tail -> next head) or from the high end (head -> previous tail
// -> its head): the index's lowest or highest fit.
HeapHead* findFromLow(uint32_t n) { return headAt(heap.index.findLowest(n)); }
HeapHead* findFromHigh(uint32_t n) { return headAt(heap.index.findHighest(n)); }

// Cuts the free block h into a free block and a new tail and head pair in
// front of its end. The first part keeps firstSize bytes of data.
HeapHead* splitAt(HeapHead* h, uint32_t firstSize) {
  HeapTail* oldTail = h->ownTail;
  auto* t = reinterpret_cast<HeapTail*>(dataOf(h) + firstSize);
  auto* h2 = reinterpret_cast<HeapHead*>(bytes(t) + kRecord);
  h2->size = h->size - static_cast<int32_t>(firstSize + kPair);
  h2->prevTail = t;
  h2->ownTail = oldTail;
  h2->marker = 0;
  oldTail->ownHead = h2;
  t->marker = 0;
  t->ownHead = h;
  t->nextHead = h2;
  h->size = static_cast<int32_t>(firstSize);
  h->ownTail = t;
  return h2;
}

// Takes n bytes of the free block h from its low or high end; a rest of 64
// bytes or less could not carry a block of its own and goes with it.
void* take(HeapHead* h, uint32_t n, bool fromHigh) {
  if (static_cast<uint32_t>(h->size) <= n + kAlign) {
    indexTaken(h);
  } else if (fromHigh) {
    HeapHead* rest = h;
    h = splitAt(h, static_cast<uint32_t>(h->size) - n - kPair);
    indexFree(rest);
  } else {
    // The rest first: no larger than h, it changes no maximum while h is
    // still counted, so only h's removal climbs the levels.
    indexFree(splitAt(h, n));
    indexTaken(h);
  }
  h->size = -h->size;
  ++heap.inUse;
  return dataOf(h);
}

void* allocLocked(size_t size, bool fromHigh) {
  if (!heap.raw) return nullptr;
  uint32_t n = blockSize(size);
  if (!n) return nullptr;
  HeapHead* h = fromHigh ? findFromHigh(n) : findFromLow(n);
  return h ? take(h, n, fromHigh) : nullptr;
}

bool inArea(const void* p) {
  auto* b = static_cast<const uint8_t*>(p);
  return heap.raw && b >= heap.raw && b < heap.raw + heap.rawSize;
}

// True when p is the data of a block in use: a freed or foreign pointer must
// not reach the merge, which would rewrite whatever lies in front of it.
bool isLiveBlock(void* p) {
  uint8_t* b = bytes(p);
  if (!heap.raw || b < dataOf(heap.first) || b >= bytes(heap.last)) return false;
  if ((b - heap.start) % kAlign != 0) return false;
  HeapHead* h = headOf(p);
  if (h->size >= 0) return false;
  uint64_t n = static_cast<uint64_t>(-static_cast<int64_t>(h->size));
  if (n % kAlign != 0 || n > static_cast<uint64_t>(bytes(heap.last) - b)) return false;
  auto* t = reinterpret_cast<HeapTail*>(b + n);
  if (h->ownTail != t || t->ownHead != h) return false;
  if (h == heap.first) {
    if (h->prevTail) return false;
  } else if (h->prevTail != reinterpret_cast<HeapTail*>(bytes(h) - kRecord) || h->prevTail->nextHead != h) {
    return false;
  }
  if (t == heap.last) return t->nextHead == nullptr;
  return t->nextHead == reinterpret_cast<HeapHead*>(bytes(t) + kRecord) && t->nextHead->prevTail == t;
}

void freeLocked(void* p) {
  if (!isLiveBlock(p)) {
    kyDebugPrintf("kyHeapFree: %p is not a heap block in use; not freed\n", p);
    return;
  }
  if (--heap.inUse < 0) {  // cannot happen for a block that checks out; kept as the last guard
    heap.inUse = 0;
    return;
  }
  HeapHead* h = headOf(p);
  h->size = -h->size;
  HeapHead* prev = h->prevTail && h->prevTail->ownHead->size > 0 ? h->prevTail->ownHead : nullptr;
  HeapHead* next = h->ownTail->nextHead && h->ownTail->nextHead->size > 0 ? h->ownTail->nextHead : nullptr;
  if (prev) {
    prev->size += h->size + static_cast<int32_t>(kPair);
    prev->ownTail = h->ownTail;
    h->ownTail->ownHead = prev;
    h = prev;
  }
  if (next) {
    h->size += next->size + static_cast<int32_t>(kPair);
    h->ownTail = next->ownTail;
    next->ownTail->ownHead = h;
  }
  // The merged block first: it is at least as large as next, so next's
  // removal then changes no maximum.
  indexFree(h);
  if (next) indexTaken(next);
}

void resetLocked() {
  std::memset(heap.first, 0, kRecord);
  std::memset(heap.last, 0, kRecord);
  heap.first->size = static_cast<int32_t>(heap.capacity);
  heap.first->ownTail = heap.last;
  heap.first->marker = kMarker;
  heap.last->marker = kMarker;
  heap.last->ownHead = heap.first;
  heap.inUse = 0;
  heap.index.clear();
  indexFree(heap.first);
}

}  // namespace

int kyHeapInit(uint32_t size) {
  if (size > kMaxArea) {
    kyDebugPrintf("kyHeapInit: %u bytes is more than one heap can hold\n", size);
    return 0;
  }
  // Too small for even one block of 64 bytes.
  if (size < kAlign + kPair + kAlign + kAlign) {
    kyDebugPrintf("kyHeapInit: %u bytes cannot hold a block\n", size);
    return 0;
  }
  Lock lock;
  // Shrink by 1 KB per failed try, but not below the floor: start-up must
  // stop with a clear cause rather than run on a heap too small for the game.
  // A request already below the floor gets one try.
  const uint32_t requested = size;
  void* raw = heap.reserve(size);
  while (!raw && size >= kKyHeapFloor + kKyHeapRetryStep) {
    size -= kKyHeapRetryStep;
    raw = heap.reserve(size);
  }
  if (!raw) {
    kyDebugPrintf("kyHeapInit: could not reserve %u bytes, nor any size down to %u bytes\n", requested,
                  requested < kKyHeapFloor ? requested : kKyHeapFloor);
    return 0;
  }
  const size_t reserved = size;
  uintptr_t misalign = reinterpret_cast<uintptr_t>(raw) % kAlign;
  uint8_t* start = bytes(raw);
  if (misalign) {
    start += kAlign - misalign;
    size -= static_cast<uint32_t>(kAlign - misalign);
  }
  uint32_t usable = (size - kAlign) & ~(kAlign - 1);
  // Heads lie below the last tail at start + usable.
  const uint32_t slots = (usable >> 7) + 1;
  auto* index = static_cast<uint32_t*>(plRegionAlloc(KyHeapIndex::entriesFor(slots) * sizeof(uint32_t), kAlign));
  if (!index) {
    kyDebugPrintf("kyHeapInit: no room for the index of %u bytes of heap\n", usable);
    heap.release(raw);
    return 0;
  }
  heap.index.attach(index, slots);
  heap.raw = bytes(raw);
  heap.rawSize = reserved;
  heap.start = start;
  heap.first = reinterpret_cast<HeapHead*>(heap.start + kRecord);
  heap.last = reinterpret_cast<HeapTail*>(heap.start + usable);
  heap.capacity = usable - kAlign;
  resetLocked();
  return 1;
}

void kyHeapReset() {
  Lock lock;
  if (heap.raw) resetLocked();
}

void kyHeapTerm() {
  // Holding the lock lets a holder on another thread finish first, and keeps
  // a concurrent kyNew from seeing a half-released heap.
  Lock lock;
  if (!heap.raw) return;
  heap.release(heap.raw);
  plRegionFree(heap.index.memory());
  heap = Heap{.reserve = heap.reserve, .release = heap.release};
}

void* kyHeapAlloc(uint32_t size, int mode) {
  Lock lock;
  return allocLocked(size, mode == 1 || mode == 3);
}

void kyHeapFree(void* p) {
  if (!p) return;
  Lock lock;
  freeLocked(p);
}

void* kyNew(size_t size) {
  {
    Lock lock;
    if (void* p = allocLocked(size, false)) return p;
  }
  return kyAlignedAlloc(size);
}

void kyDelete(void* p) {
  if (!p) return;
  {
    Lock lock;
    if (inArea(p)) {
      freeLocked(p);
      return;
    }
  }
  kyAlignedFree(p);
}

void gmMemFree(void* p) {
  kyHeapFree(p);
}

// --- framework-internal inspection ---

bool kyHeapWalk(std::vector<KY_HEAP_BLOCK>& blocks) {
  Lock lock;
  blocks.clear();
  if (!heap.raw) return true;
  HeapTail* prevTail = nullptr;
  std::vector<std::pair<uint32_t, uint32_t>> freeSlots;
  for (HeapHead* h = heap.first; h; h = h->ownTail->nextHead) {
    if (h->prevTail != prevTail) return false;
    int64_t n = h->size < 0 ? -static_cast<int64_t>(h->size) : h->size;
    if (bytes(h->ownTail) != dataOf(h) + n || h->ownTail->ownHead != h) return false;
    blocks.push_back({dataOf(h), h->size});
    if (h->size > 0) freeSlots.push_back({slotOf(h), indexValue(h)});
    prevTail = h->ownTail;
  }
  if (prevTail != heap.last || heap.first->marker != kMarker || heap.last->marker != kMarker) return false;
  return heap.index.check(freeSlots);
}

uint32_t kyHeapCapacity() {
  Lock lock;
  return heap.capacity;
}

int32_t kyHeapBlocksInUse() {
  Lock lock;
  return heap.inUse;
}

uint8_t* kyHeapAreaStart() {
  Lock lock;
  return heap.start;
}

size_t kyHeapAreaSize() {
  Lock lock;
  return heap.rawSize;
}

void kyHeapSetReserve(KY_HEAP_RESERVE reserve, KY_HEAP_RELEASE release) {
  Lock lock;
  heap.reserve = reserve ? reserve : reserveFromRegion;
  heap.release = release ? release : releaseToRegion;
}
