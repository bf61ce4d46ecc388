// The framework heap: one area reserved at start-up, cut into boundary-tagged
// blocks. Every block is a 32-byte head record, its data (a multiple of 64
// bytes, 64-byte aligned) and a 32-byte tail record; the records link the
// blocks both ways, so a free merges with its neighbours in constant time.
// A free learns from the free-head masks (below) whether its neighbours are
// free, so one that merges with neither reads and writes only the line that
// holds its own head.
// Searches are first fit, from the low end or from the high end, so blocks
// that live as long as their task (mode 1) collect at the top, away from the
// rest. An index over the free blocks (framework/kyHeapIndex.h) finds that
// first fit without walking the blocks in front of it.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// The lean of the heap lock (below) relies on x86's store order and on
// membarrier; the thread sanitizer would not see the order membarrier makes.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define KY_HEAP_TSAN 1
#endif
#endif
#if defined(__linux__) && defined(__x86_64__) && !defined(__SANITIZE_THREAD__) && !defined(KY_HEAP_TSAN)
#define KY_HEAP_LEANING_LOCK 1
#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>
#else
#define KY_HEAP_LEANING_LOCK 0
#endif
// Under AddressSanitizer a heap made with poisoning on (the default; off with
// KY_HEAP_POISON=0 in the environment or kyHeapPoisonSet) keeps its head and tail records and
// the data of free blocks poisoned, so a read or write through a freed
// pointer, or past a block's end into its tail, is reported where it happens. The functions that
// read and write the records themselves are exempt (KY_HEAP_RECORDS).
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KY_HEAP_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(KY_HEAP_ASAN)
#define KY_HEAP_ASAN 1
#endif
#if defined(KY_HEAP_ASAN)
#include <sanitizer/asan_interface.h>
#define KY_HEAP_RECORDS __attribute__((no_sanitize("address")))
#else
#define KY_HEAP_RECORDS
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
  KyHeapIndex index{};  // the largest free block of each region
  uint32_t* freeHeads = nullptr;  // per region: bit i set when a free block's head lies at place i
  KY_HEAP_RESERVE reserve = reserveFromRegion;
  KY_HEAP_RELEASE release = releaseToRegion;
  bool poisoned = false;  // this heap keeps its records and free data poisoned
};

Heap heap;

// Every heap operation holds this lock for its whole length: the game thread,
// the render thread and the save worker all allocate. No heap operation calls
// back into the heap, so it need not be recursive.
//
// Most operations come from one thread at a time, in long runs. A locked
// instruction would make each of them wait until every record write of the
// operation before it has reached memory, which costs more than the rest of a
// small allocation. So after a long run of acquisitions by one thread the lock
// leans towards that thread: it enters by a plain store of its own flag and a
// look at the lock word, and leaves by a plain store. Any other thread takes
// the lock word as usual, withdraws the lean, and forces a memory barrier on
// every running thread of the process (membarrier), after which the leaning
// thread either sees the lock word taken or has its flag seen; it then waits
// for that flag to drop. Where membarrier is missing the lock never leans.
//
// Without a wake-up to send, a waiter spins briefly, then yields its time
// slice; it never sleeps on the clock (waits go through the platform clock,
// which tests drive by hand).
class HeapLock {
 public:
  void lock() {
#if KY_HEAP_LEANING_LOCK
    const void* me = &tLockThread;
    if (owner_.load(std::memory_order_relaxed) == me) {
      ownerIn_.store(1, std::memory_order_relaxed);
      std::atomic_signal_fence(std::memory_order_seq_cst);  // the membarrier orders this pair
      if (owner_.load(std::memory_order_relaxed) == me && state_.load(std::memory_order_acquire) == 0) {
        byOwner_ = true;
        return;
      }
      ownerIn_.store(0, std::memory_order_release);
    }
#endif
    uint32_t expected = 0;
    if (!state_.compare_exchange_strong(expected, 1, std::memory_order_acquire)) lockSlow();
#if KY_HEAP_LEANING_LOCK
    lean(me);
    byOwner_ = false;  // only now: the thread the lock leant towards may still have been inside
#endif
  }
  void unlock() {
#if KY_HEAP_LEANING_LOCK
    if (byOwner_) {
      ownerIn_.store(0, std::memory_order_release);
      return;
    }
#endif
    state_.store(0, std::memory_order_release);
  }

 private:
  static void wait(int tries) {
    if (tries < 100) {
#if defined(__SSE2__)
      _mm_pause();
#endif
    } else {
      std::this_thread::yield();
    }
  }

  void lockSlow() {
    for (int tries = 0;; ++tries) {
      uint32_t expected = 0;
      if (state_.load(std::memory_order_relaxed) == 0 &&
          state_.compare_exchange_weak(expected, 1, std::memory_order_acquire))
        return;
      wait(tries);
    }
  }

#if KY_HEAP_LEANING_LOCK
 public:
  // Read by the holder.
  KY_HEAP_LOCK_LEANS leanCounts() const { return {leans_, withdrawals_}; }

 private:
  // Holding the lock word: withdraws a lean towards another thread, or leans
  // towards this one after a long enough run.
  void lean(const void* me) {
    const void* owner = owner_.load(std::memory_order_relaxed);
    if (owner == me) return;
    if (owner) {
      owner_.store(nullptr, std::memory_order_relaxed);
      syscall(SYS_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0);
      for (int tries = 0; ownerIn_.load(std::memory_order_acquire); ++tries) wait(tries);
      // Each withdrawal makes the next lean wait longer, up to a run long
      // enough that a withdrawal costs nothing next to it.
      runNeeded_ = runNeeded_ < kMaxRun ? runNeeded_ * 2 : kMaxRun;
      ++withdrawals_;
    }
    if (runThread_ != me) {
      runThread_ = me;
      run_ = 0;
    }
    if (++run_ < runNeeded_ || !canLean()) return;
    owner_.store(me, std::memory_order_relaxed);
    ++leans_;
  }
  // Registers the process for membarrier once; false when it is missing.
  bool canLean() {
    if (!leanChecked_) {
      leanChecked_ = true;
      const long commands = syscall(SYS_membarrier, MEMBARRIER_CMD_QUERY, 0, 0);
      canLean_ = commands > 0 && (commands & MEMBARRIER_CMD_PRIVATE_EXPEDITED) &&
                 syscall(SYS_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0;
    }
    return canLean_;
  }

  static constexpr uint32_t kFirstRun = 1024;
  static constexpr uint32_t kMaxRun = 1u << 16;
  static thread_local char tLockThread;  // its address names the thread
  // Written only under the lock word.
  std::atomic<const void*> owner_{nullptr};  // the thread the lock leans towards
  const void* runThread_ = nullptr;
  uint32_t run_ = 0;
  uint32_t runNeeded_ = kFirstRun;
  bool leanChecked_ = false;
  bool canLean_ = false;
  bool byOwner_ = false;  // the holder entered by the lean
  uint32_t leans_ = 0;
  uint32_t withdrawals_ = 0;
  // Written only by the thread the lock leans towards; its own line.
  alignas(64) std::atomic<uint32_t> ownerIn_{0};
#endif
  alignas(64) std::atomic<uint32_t> state_{0};  // 0 free, 1 held
};

#if KY_HEAP_LEANING_LOCK
thread_local char HeapLock::tLockThread;
#endif

HeapLock kyHeapLock;
std::atomic<uint32_t> heapGeneration{0};

struct Lock {
  Lock() { kyHeapLock.lock(); }
  ~Lock() { kyHeapLock.unlock(); }
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;
};

uint8_t* bytes(void* p) { return static_cast<uint8_t*>(p); }

// Poisoning is chosen when a heap is made: by kyHeapPoisonSet, else by the
// environment (KY_HEAP_POISON=0 turns it off), else on.
std::atomic<int> poisonWanted{kKyHeapPoisonDefault};
bool poisonChosen() {
#if defined(KY_HEAP_ASAN)
  const int wanted = poisonWanted.load(std::memory_order_relaxed);
  if (wanted != kKyHeapPoisonDefault) return wanted != 0;
  const char* env = std::getenv("KY_HEAP_POISON");
  return !env || !env[0] || std::strcmp(env, "0") != 0;
#else
  return false;
#endif
}
#if defined(KY_HEAP_ASAN)
void poison(void* p, size_t n) {
  if (heap.poisoned) ASAN_POISON_MEMORY_REGION(p, n);
}
void unpoison(void* p, size_t n) {
  if (heap.poisoned) ASAN_UNPOISON_MEMORY_REGION(p, n);
}
#else
void poison(void*, size_t) {}
void unpoison(void*, size_t) {}
#endif
// From the padding before the first head to the end of the last tail.
size_t areaBytes() { return static_cast<size_t>(bytes(heap.last) + kRecord - heap.start); }
uint8_t* dataOf(HeapHead* h) { return bytes(h) + kRecord; }
HeapHead* headOf(void* data) { return reinterpret_cast<HeapHead*>(bytes(data) - kRecord); }

// Data size brought up to 64; 0 when nothing in the heap could hold it. An
// empty request still gets 64 bytes: a block of size 0 would read as free.
uint32_t blockSize(size_t size) {
  uint64_t n = size == 0 ? kAlign : (static_cast<uint64_t>(size) + kAlign - 1) & ~uint64_t{kAlign - 1};
  return n > heap.capacity ? 0 : static_cast<uint32_t>(n);
}

// The area is cut into regions of 2 KB. A head lies 32 bytes past a multiple
// of 64 from the start, so a region holds at most 32 heads, each at its own
// place. The index keeps the largest free block of each region, and a bit
// mask per region says where its free heads lie; the sizes themselves are
// read from the heads, which a search and an update meet anyway. So the index
// stays a small part of the area (about 1/240) that caches hold well.
constexpr uint32_t kRegionShift = 11;
constexpr uint32_t kPlaces = (1u << kRegionShift) / kAlign;  // one bit each in a region's mask
static_assert(kPlaces <= 32);
uint32_t regionOf(const HeapHead* h) {
  return static_cast<uint32_t>((reinterpret_cast<const uint8_t*>(h) - heap.start) >> kRegionShift);
}
uint32_t placeBit(const HeapHead* h) {
  return 1u << ((static_cast<uint32_t>(reinterpret_cast<const uint8_t*>(h) - heap.start) / kAlign) % kPlaces);
}
HeapHead* headAtPlace(uint32_t region, uint32_t place) {
  return reinterpret_cast<HeapHead*>(heap.start + (size_t{region} << kRegionShift) + size_t{place} * kAlign + kRecord);
}

// The largest free block among the region's free heads, into the index.
KY_HEAP_RECORDS void regionRecount(uint32_t region) {
  uint32_t max = 0;
  for (uint32_t bits = heap.freeHeads[region]; bits; bits &= bits - 1) {
    const auto size = static_cast<uint32_t>(headAtPlace(region, static_cast<uint32_t>(__builtin_ctz(bits)))->size);
    max = size > max ? size : max;
  }
  heap.index.set(region, max);
}
// h has become a free block of size bytes (written to h before). The size
// comes from the caller: reading back a head just written can wait on that
// write when its line is not in the cache yet.
void freeAdded(HeapHead* h, uint32_t size) {
  const uint32_t r = regionOf(h);
  heap.freeHeads[r] |= placeBit(h);
  if (size > heap.index.at(r)) heap.index.set(r, size);
}
// The free block h of oldSize bytes is in use now, or no block at all.
void freeRemoved(HeapHead* h, uint32_t oldSize) {
  const uint32_t r = regionOf(h);
  const uint32_t bits = heap.freeHeads[r] & ~placeBit(h);
  heap.freeHeads[r] = bits;
  if (oldSize != heap.index.at(r)) return;
  if (bits)
    regionRecount(r);
  else
    heap.index.set(r, 0);
}
// The free block h was oldSize bytes and is size bytes now.
void freeResized(HeapHead* h, uint32_t oldSize, uint32_t size) {
  const uint32_t r = regionOf(h);
  const uint32_t max = heap.index.at(r);
  if (size > max || (oldSize == max && heap.freeHeads[r] == placeBit(h)))  // alone in its region: no recount
    heap.index.set(r, size);
  else if (oldSize == max && size < oldSize)
    regionRecount(r);
}

// The first free block of at least n bytes met walking from the low end
// (head -> own tail -> next head) or from the high end (head -> previous tail
// -> its head): in the index's lowest or highest region that holds one, the
// lowest or highest of its free heads that is large enough.
// Its size goes to size: a region's only free block has the region's maximum,
// so its head need not be read.
KY_HEAP_RECORDS HeapHead* findFree(uint32_t n, bool fromHigh, uint32_t& size) {
  const uint32_t r = fromHigh ? heap.index.findHighest(n) : heap.index.findLowest(n);
  if (r == KyHeapIndex::kNone) return nullptr;
  uint32_t bits = heap.freeHeads[r];
  if (bits && !(bits & (bits - 1))) {
    size = heap.index.at(r);
    return headAtPlace(r, static_cast<uint32_t>(__builtin_ctz(bits)));
  }
  while (bits) {
    const auto place = static_cast<uint32_t>(fromHigh ? 31 - __builtin_clz(bits) : __builtin_ctz(bits));
    HeapHead* h = headAtPlace(r, place);
    size = static_cast<uint32_t>(h->size);
    if (size >= n) return h;
    bits &= ~(1u << place);
  }
  return nullptr;  // the region's maximum says this cannot happen
}

// Writes the pair of records that ends the block ending at t and starts the
// block at h of size bytes.
KY_HEAP_RECORDS void writePair(HeapTail* t, HeapHead* ownHead, HeapHead* h, int32_t size, HeapTail* hTail) {
  t->marker = 0;
  t->ownHead = ownHead;
  t->nextHead = h;
  h->size = size;
  h->prevTail = t;
  h->ownTail = hTail;
  h->marker = 0;
}

// Takes n bytes of the free block h of size bytes from its low or high end; a rest of 64
// bytes or less could not carry a block of its own and goes with it.
KY_HEAP_RECORDS void* take(HeapHead* h, uint32_t size, uint32_t n, bool fromHigh) {
  auto* tail = reinterpret_cast<HeapTail*>(dataOf(h) + size);
  const int32_t taken = -static_cast<int32_t>(n);
  if (size <= n + kAlign) {
    h->size = -static_cast<int32_t>(size);
    freeRemoved(h, size);
  } else if (fromHigh) {
    // h keeps the low part and stays free.
    const uint32_t rest = size - n - kPair;
    auto* t = reinterpret_cast<HeapTail*>(dataOf(h) + rest);
    auto* h2 = reinterpret_cast<HeapHead*>(bytes(t) + kRecord);
    h->size = static_cast<int32_t>(rest);
    h->ownTail = t;
    writePair(t, h, h2, taken, tail);
    tail->ownHead = h2;
    freeResized(h, size, rest);
    h = h2;
  } else {
    const uint32_t rest = size - n - kPair;
    auto* t = reinterpret_cast<HeapTail*>(dataOf(h) + n);
    auto* h2 = reinterpret_cast<HeapHead*>(bytes(t) + kRecord);
    h->size = taken;
    h->ownTail = t;
    writePair(t, h, h2, static_cast<int32_t>(rest), tail);
    tail->ownHead = h2;
    // The rest first: smaller than h, it changes no maximum above both of
    // their regions while h still counts, so only h's removal climbs there.
    freeAdded(h2, rest);
    freeRemoved(h, size);
  }
  ++heap.inUse;
  unpoison(dataOf(h), static_cast<uint32_t>(-h->size));
  return dataOf(h);
}

void* allocLocked(size_t size, bool fromHigh) {
  if (!heap.raw) return nullptr;
  uint32_t n = blockSize(size);
  if (!n) return nullptr;
  uint32_t free = 0;
  HeapHead* h = findFree(n, fromHigh, free);
  return h ? take(h, free, n, fromHigh) : nullptr;
}

bool inArea(const void* p) {
  auto* b = static_cast<const uint8_t*>(p);
  return heap.raw && b >= heap.raw && b < heap.raw + heap.rawSize;
}

// True when p is the data of a block in use: a freed or foreign pointer must
// not reach the merge, which would rewrite whatever lies in front of it.
KY_HEAP_RECORDS bool isLiveBlock(void* p) {
  uint8_t* b = bytes(p);
  if (!heap.raw || b < dataOf(heap.first) || b >= bytes(heap.last)) return false;
  if ((b - heap.start) % kAlign != 0) return false;
  HeapHead* h = headOf(p);
  if (h->size >= 0) return false;
  uint64_t n = static_cast<uint64_t>(-static_cast<int64_t>(h->size));
  if (n % kAlign != 0 || n > static_cast<uint64_t>(bytes(heap.last) - b)) return false;
  // Only the line that holds the head and the tail in front of it: the own
  // tail lies far away, and a free that merges with nothing needs no more.
  if (h->ownTail != reinterpret_cast<HeapTail*>(b + n)) return false;
  if (h == heap.first) return h->prevTail == nullptr;
  if (h->prevTail != reinterpret_cast<HeapTail*>(bytes(h) - kRecord) || h->prevTail->nextHead != h) return false;
  // The head in front is looked up in the masks: it must be one.
  const uint8_t* front = reinterpret_cast<const uint8_t*>(h->prevTail->ownHead);
  return front >= reinterpret_cast<const uint8_t*>(heap.first) && front < bytes(h) && (front - heap.start) % kAlign == kRecord;
}

bool isFreeHead(const HeapHead* h) {
  return (heap.freeHeads[regionOf(h)] & placeBit(h)) != 0;
}

// Size of the free block h, whose records end at tail inside the area, or 0
// when they disagree.
KY_HEAP_RECORDS uint32_t freeBlockSize(const HeapHead* h, const HeapTail* tail) {
  const int32_t n = h->size;
  const auto* end = reinterpret_cast<const uint8_t*>(h) + kRecord + n;
  const bool fits = n > 0 && n % static_cast<int32_t>(kAlign) == 0 && n <= bytes(heap.last) - dataOf(heap.first);
  return fits && end == reinterpret_cast<const uint8_t*>(tail) && end <= bytes(heap.last) ? static_cast<uint32_t>(n) : 0;
}

KY_HEAP_RECORDS void freeLocked(void* p) {
  if (!isLiveBlock(p)) {
    kyDebugPrintf("kyHeapFree: %p is not a heap block in use; not freed\n", p);
    return;
  }
  HeapHead* h = headOf(p);
  const auto n = static_cast<uint32_t>(-h->size);
  HeapTail* t = h->ownTail;
  HeapTail* prevTail = h->prevTail;
  // The masks say whether the neighbours are free; their records are read
  // only to merge, and must agree.
  HeapHead* prev = prevTail && isFreeHead(prevTail->ownHead) ? prevTail->ownHead : nullptr;
  HeapHead* next = t != heap.last ? reinterpret_cast<HeapHead*>(bytes(t) + kRecord) : nullptr;
  if (next && !isFreeHead(next)) next = nullptr;
  const uint32_t prevSize = prev ? freeBlockSize(prev, prevTail) : 0;
  const uint32_t nextSize = next ? freeBlockSize(next, next->ownTail) : 0;
  if ((prev && !prevSize) || (next && !nextSize)) {
    kyDebugPrintf("kyHeapFree: the records beside %p are damaged; not freed\n", p);
    return;
  }
  if (--heap.inUse < 0) {  // cannot happen for a block that checks out; kept as the last guard
    heap.inUse = 0;
    return;
  }
  poison(p, n);
  // A head left inside a merged block must not read as in use, or freeing
  // its data again would pass the checks above.
  h->size = static_cast<int32_t>(n);
  HeapHead* head = prev ? prev : h;
  HeapTail* end = next ? next->ownTail : t;
  const uint32_t size = n + (prev ? prevSize + kPair : 0) + (next ? nextSize + kPair : 0);
  head->size = static_cast<int32_t>(size);
  if (prev || next) {
    head->ownTail = end;
    end->ownHead = head;
  }
  // The merged block first: larger than next, so next's removal then changes
  // no maximum above both of their regions.
  if (prev)
    freeResized(head, prevSize, size);
  else
    freeAdded(head, size);
  if (next) freeRemoved(next, nextSize);
}

KY_HEAP_RECORDS void resetLocked() {
  unpoison(heap.start, areaBytes());
  std::memset(heap.first, 0, kRecord);
  std::memset(heap.last, 0, kRecord);
  heap.first->size = static_cast<int32_t>(heap.capacity);
  heap.first->ownTail = heap.last;
  heap.first->marker = kMarker;
  heap.last->marker = kMarker;
  heap.last->ownHead = heap.first;
  heap.inUse = 0;
  heap.index.clear();
  std::memset(heap.freeHeads, 0, heap.index.slots() * sizeof(uint32_t));
  freeAdded(heap.first, heap.capacity);
  poison(heap.start, areaBytes());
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
  const uint32_t regions = (usable >> kRegionShift) + 1;
  const size_t entries = KyHeapIndex::entriesFor(regions);
  auto* index = static_cast<uint32_t*>(plRegionAlloc((entries + regions) * sizeof(uint32_t), kAlign));
  if (!index) {
    kyDebugPrintf("kyHeapInit: no room for the index of %u bytes of heap\n", usable);
    heap.release(raw);
    return 0;
  }
  heap.index.attach(index, regions);
  heap.freeHeads = index + entries;
  heap.raw = bytes(raw);
  heap.rawSize = reserved;
  heap.start = start;
  heap.first = reinterpret_cast<HeapHead*>(heap.start + kRecord);
  heap.last = reinterpret_cast<HeapTail*>(heap.start + usable);
  heap.capacity = usable - kAlign;
  heap.poisoned = poisonChosen();
  resetLocked();
  heapGeneration.fetch_add(1, std::memory_order_relaxed);
  return 1;
}

void kyHeapReset() {
  Lock lock;
  if (!heap.raw) return;
  resetLocked();
  heapGeneration.fetch_add(1, std::memory_order_relaxed);
}

void kyHeapTerm() {
  // Holding the lock lets a holder on another thread finish first, and keeps
  // a concurrent kyNew from seeing a half-released heap.
  Lock lock;
  if (!heap.raw) return;
  unpoison(heap.start, areaBytes());  // the region hands the memory out again
  heap.release(heap.raw);
  plRegionFree(heap.index.memory());
  heap = Heap{.reserve = heap.reserve, .release = heap.release};
  heapGeneration.fetch_add(1, std::memory_order_relaxed);
}

uint32_t kyHeapGeneration() {
  return heapGeneration.load(std::memory_order_relaxed);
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

KY_HEAP_RECORDS bool kyHeapWalk(std::vector<KY_HEAP_BLOCK>& blocks) {
  Lock lock;
  blocks.clear();
  if (!heap.raw) return true;
  HeapTail* prevTail = nullptr;
  // Per region with free blocks: its largest, and where they lie (the
  // blocks come in address order, so each region's entries are together).
  std::vector<std::pair<uint32_t, uint32_t>> regionMax;
  std::vector<std::pair<uint32_t, uint32_t>> places;
  for (HeapHead* h = heap.first; h; h = h->ownTail->nextHead) {
    if (h->prevTail != prevTail) return false;
    int64_t n = h->size < 0 ? -static_cast<int64_t>(h->size) : h->size;
    if (bytes(h->ownTail) != dataOf(h) + n || h->ownTail->ownHead != h) return false;
    blocks.push_back({dataOf(h), h->size});
    if (h->size > 0) {
      const uint32_t r = regionOf(h);
      if (regionMax.empty() || regionMax.back().first != r) regionMax.push_back({r, 0});
      regionMax.back().second = std::max(regionMax.back().second, static_cast<uint32_t>(h->size));
      if (places.empty() || places.back().first != r) places.push_back({r, 0});
      places.back().second |= placeBit(h);
    }
    prevTail = h->ownTail;
  }
  if (prevTail != heap.last || heap.first->marker != kMarker || heap.last->marker != kMarker) return false;
  // Every region's mask of free heads, against what the walk found.
  size_t next = 0;
  for (uint32_t r = 0; r < heap.index.slots(); ++r) {
    const bool found = next < places.size() && places[next].first == r;
    if (heap.freeHeads[r] != (found ? places[next].second : 0)) return false;
    if (found) ++next;
  }
  return heap.index.check(regionMax);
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

KY_HEAP_LOCK_LEANS kyHeapLockLeans() {
  Lock lock;
#if KY_HEAP_LEANING_LOCK
  return kyHeapLock.leanCounts();
#else
  return {};
#endif
}

void kyHeapPoisonSet(int mode) {
  poisonWanted.store(mode, std::memory_order_relaxed);
}

bool kyHeapPoisoned() {
  Lock lock;
  return heap.poisoned;
}

void kyHeapSetReserve(KY_HEAP_RESERVE reserve, KY_HEAP_RELEASE release) {
  Lock lock;
  heap.reserve = reserve ? reserve : reserveFromRegion;
  heap.release = release ? release : releaseToRegion;
}
