// The framework heap: one area reserved at start-up, cut into blocks laid out
// as the boundary-tagged list always was: every block's data (a multiple of
// 64 bytes, 64-byte aligned) lies between a 32-byte head and a 32-byte tail,
// so each two neighbours are 64 bytes apart. Searches are first fit, from the
// low end or from the high end, so blocks that live as long as their task
// (mode 1) collect at the top, away from the rest.
//
// The records themselves are not kept in the area but beside it, as bits: the
// area is cut into places of 64 bytes, and a block's head lies in the second
// half of the place in front of its data. Per place one bit says that a
// block's head lies there and one that the block is free; a block ends where
// the next head lies. An allocation or a free reads and writes only those
// bits and the index over them, never the area: the heap touches a few lines
// of a dense table, not pages spread over the whole area, and nothing a block
// overruns into can mislead it. The bits live beside the index of the free
// blocks (framework/kyHeapIndex.h), which finds the first fit without walking
// the blocks in front of it, and the regions that hold a head form a set
// (framework/kyHeapRegionSet.h), through which a block of any size finds its
// end in a few steps.
#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// The lean of the heap lock (below) relies on x86's store order and on the
// process barrier; the thread sanitizer would not see the order that barrier
// makes.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define KY_HEAP_TSAN 1
#endif
#endif
#if defined(__x86_64__) && !defined(__SANITIZE_THREAD__) && !defined(KY_HEAP_TSAN)
#define KY_HEAP_LEANING_LOCK 1
#else
#define KY_HEAP_LEANING_LOCK 0
#endif
// Under AddressSanitizer a heap made with poisoning on (the default; off with
// KY_HEAP_POISON=0 in the environment or kyHeapPoisonSet) keeps the 64 bytes
// between blocks and the data of free blocks poisoned, so a read or write
// through a freed pointer, or past a block's end, is reported where it
// happens.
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
#endif

#include "framework/kyDebug.h"
#include "framework/kyHeapIndex.h"
#include "framework/kyHeapRegionSet.h"
#include "framework/kyHeap_local.h"
#include "framework/kyMalloc.h"
#include "platform/plProcessBarrier.h"
#include "platform/plRegion.h"

namespace {

constexpr uint32_t kAlign = 64;  // a place
constexpr uint32_t kPlaceShift = 6;
// The head and tail records' spacing: a head lies 32 bytes into its place.
constexpr uint32_t kRecord = 32;
// The size is a signed 32-bit number, so no block may reach 2 GiB.
constexpr uint64_t kMaxArea = 0x80000000u - kAlign;
// A region is 64 places (4 KB): one word of head bits and one of free bits,
// and one slot of the index.
constexpr uint32_t kRegionShift = 6;
constexpr uint32_t kNone = 0xFFFFFFFFu;

void* reserveFromRegion(size_t size) { return plRegionAlloc(size, kAlign); }
void releaseToRegion(void* p) { plRegionFree(p); }

// The block records of one region of 64 places: bit i set when a block's
// head lies at place i, and when that block is free.
struct RegionBits {
  uint64_t heads;
  uint64_t free;
};

// Places are numbered from the area's start: the first head lies in place 0
// and the last tail in place `end`, whose head bit is always set, so every
// block's end is the next head. A block whose head lies in place g has its
// data at start + 64 (g + 1).
struct Heap {
  uint8_t* raw = nullptr;  // reservation; null while the heap does not exist
  size_t rawSize = 0;
  uint8_t* start = nullptr;  // raw brought up to 64
  uint32_t end = 0;          // the last tail's place
  uint32_t capacity = 0;
  int32_t inUse = 0;
  // Per region: the largest free block whose head lies in it (the index)
  // and the region's head and free bits.
  KyHeapIndex index{};
  RegionBits* bits = nullptr;
  KyHeapRegionSet regions{};  // the regions with a head bit set
  void* meta = nullptr;       // the memory of the three
  KY_HEAP_RESERVE reserve = reserveFromRegion;
  KY_HEAP_RELEASE release = releaseToRegion;
  bool poisoned = false;  // this heap keeps the space between blocks and free data poisoned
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
// every running thread of the process (platform/plProcessBarrier.h), after
// which the leaning thread either sees the lock word taken or has its flag
// seen; it then waits for that flag to drop. Where that barrier is missing
// the lock never leans.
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
      std::atomic_signal_fence(std::memory_order_seq_cst);  // the process barrier orders this pair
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
      plProcessBarrier();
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
  // False where the process barrier is missing.
  static bool canLean() { return plProcessBarrierAvailable(); }

  static constexpr uint32_t kFirstRun = 1024;
  static constexpr uint32_t kMaxRun = 1u << 16;
  static thread_local char tLockThread;  // its address names the thread
  // Written only under the lock word.
  std::atomic<const void*> owner_{nullptr};  // the thread the lock leans towards
  const void* runThread_ = nullptr;
  uint32_t run_ = 0;
  uint32_t runNeeded_ = kFirstRun;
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
size_t areaBytes() { return (size_t{heap.end} << kPlaceShift) + kRecord; }
uint8_t* dataOf(uint32_t place) { return heap.start + ((size_t{place} + 1) << kPlaceShift); }
uint64_t bitOf(uint32_t place) { return uint64_t{1} << (place & 63); }
RegionBits& bitsOf(uint32_t place) { return heap.bits[place >> kRegionShift]; }
uint32_t placeOf(uint32_t region, uint64_t bit) {
  return (region << kRegionShift) + static_cast<uint32_t>(std::countr_zero(bit));
}

// Data size brought up to 64; 0 when nothing in the heap could hold it. An
// empty request still gets 64 bytes.
uint32_t blockSize(size_t size) {
  uint64_t n = size == 0 ? kAlign : (static_cast<uint64_t>(size) + kAlign - 1) & ~uint64_t{kAlign - 1};
  return n > heap.capacity ? 0 : static_cast<uint32_t>(n);
}

// --- head bits ---

// The first head after place g (g is below the end, so there is one).
uint32_t nextHead(uint32_t g) {
  const uint32_t r = g >> kRegionShift;
  const uint32_t lane = g & 63;
  const uint64_t above = lane == 63 ? 0 : heap.bits[r].heads & (~uint64_t{0} << (lane + 1));
  if (above) return (r << kRegionShift) + static_cast<uint32_t>(std::countr_zero(above));
  const uint32_t r2 = heap.regions.next(r + 1);
  return (r2 << kRegionShift) + static_cast<uint32_t>(std::countr_zero(heap.bits[r2].heads));
}
// The last head before place g (g is above 0, so there is one).
uint32_t prevHead(uint32_t g) {
  const uint32_t r = g >> kRegionShift;
  const uint64_t below = heap.bits[r].heads & (bitOf(g) - 1);
  if (below) return (r << kRegionShift) + static_cast<uint32_t>(63 - std::countl_zero(below));
  const uint32_t r2 = heap.regions.prev(r - 1);
  return (r2 << kRegionShift) + static_cast<uint32_t>(63 - std::countl_zero(heap.bits[r2].heads));
}
// Data bytes of the block whose head lies in place g and whose successor's
// head lies in place next.
uint32_t bytesBetween(uint32_t g, uint32_t next) { return (next - g - 1) << kPlaceShift; }

void headAdd(uint32_t g, bool free) {
  RegionBits& b = bitsOf(g);
  if (!b.heads) heap.regions.insert(g >> kRegionShift);
  b.heads |= bitOf(g);
  if (free) b.free |= bitOf(g);
}
void headRemove(uint32_t g) {
  RegionBits& b = bitsOf(g);
  b.heads &= ~bitOf(g);
  b.free &= ~bitOf(g);
  if (!b.heads) heap.regions.erase(g >> kRegionShift);
}

// --- the index of the free blocks: each region's largest ---

// The largest free block among the region's free heads, into the index.
void regionRecount(uint32_t region) {
  const RegionBits& b = heap.bits[region];
  uint32_t max = 0;
  for (uint64_t bits = b.free; bits; bits &= bits - 1) {
    const uint32_t g = placeOf(region, bits);
    const uint32_t size = bytesBetween(g, nextHead(g));
    max = size > max ? size : max;
  }
  heap.index.set(region, max);
}
// The block at g has become a free block of size bytes (its bits set).
void freeAdded(uint32_t g, uint32_t size) {
  const uint32_t r = g >> kRegionShift;
  if (size > heap.index.at(r)) heap.index.set(r, size);
}
// The free block at g of oldSize bytes is in use now or no block at all (its
// bits cleared).
void freeRemoved(uint32_t g, uint32_t oldSize) {
  const uint32_t r = g >> kRegionShift;
  if (oldSize != heap.index.at(r)) return;
  if (heap.bits[r].free)
    regionRecount(r);
  else
    heap.index.set(r, 0);
}
// The free block at g was oldSize bytes and is size bytes now.
void freeResized(uint32_t g, uint32_t oldSize, uint32_t size) {
  const uint32_t r = g >> kRegionShift;
  const uint32_t max = heap.index.at(r);
  if (size > max || (oldSize == max && heap.bits[r].free == bitOf(g)))  // alone in its region: no recount
    heap.index.set(r, size);
  else if (oldSize == max && size < oldSize)
    regionRecount(r);
}

// --- allocation and free ---

// The first free block of at least n bytes a walk over the blocks would meet
// from the low end or from the high end: in the index's lowest or highest
// region that holds one, the lowest or highest of its free heads that is
// large enough. Its place, or kNone; its size to size. A region's only free
// block has the region's maximum.
uint32_t findFree(uint32_t n, bool fromHigh, uint32_t& size) {
  const uint32_t r = fromHigh ? heap.index.findHighest(n) : heap.index.findLowest(n);
  if (r == KyHeapIndex::kNone) return kNone;
  uint64_t bits = heap.bits[r].free;
  if (bits && !(bits & (bits - 1))) {
    size = heap.index.at(r);
    return placeOf(r, bits);
  }
  while (bits) {
    const uint64_t bit = fromHigh ? uint64_t{1} << (63 - std::countl_zero(bits)) : bits & -bits;
    const uint32_t g = placeOf(r, bit);
    size = bytesBetween(g, nextHead(g));
    if (size >= n) return g;
    bits &= ~bit;
  }
  return kNone;  // the region's maximum says this cannot happen
}

// Takes n bytes of the free block at g of size bytes from its low or high
// end; a rest of 64 bytes or less could not carry a block of its own and
// goes with it.
void* take(uint32_t g, uint32_t size, uint32_t n, bool fromHigh) {
  RegionBits& b = bitsOf(g);
  if (size <= n + kAlign) {
    b.free &= ~bitOf(g);
    freeRemoved(g, size);
    n = size;
  } else if (fromHigh) {
    // g keeps the low part and stays free; the new block's head follows it.
    const uint32_t rest = size - n - kAlign;
    const uint32_t h = g + (rest >> kPlaceShift) + 1;
    headAdd(h, false);
    freeResized(g, size, rest);
    g = h;
  } else {
    const uint32_t rest = size - n - kAlign;
    const uint32_t h = g + (n >> kPlaceShift) + 1;
    const bool alone = b.free == bitOf(g);
    b.free &= ~bitOf(g);
    headAdd(h, true);
    if (alone && (h >> kRegionShift) == (g >> kRegionShift)) {
      heap.index.set(g >> kRegionShift, rest);  // the rest is its region's only free block
    } else {
      // The rest first: smaller than the block, it changes no maximum above
      // both of their regions while the block still counts, so only the
      // block's removal climbs there.
      freeAdded(h, rest);
      freeRemoved(g, size);
    }
  }
  ++heap.inUse;
  uint8_t* data = dataOf(g);
  unpoison(data, n);
  return data;
}

void* allocLocked(size_t size, bool fromHigh) {
  const uint32_t n = blockSize(size);  // 0 while there is no heap (no capacity)
  if (!n) return nullptr;
  uint32_t free = 0;
  const uint32_t g = findFree(n, fromHigh, free);
  return g != kNone ? take(g, free, n, fromHigh) : nullptr;
}

bool inArea(const void* p) {
  auto* b = static_cast<const uint8_t*>(p);
  return heap.raw && b >= heap.raw && b < heap.raw + heap.rawSize;
}

// The place of the head of the block in use whose data p is, or kNone: a
// freed or foreign pointer must not reach the merge.
uint32_t liveHead(const void* p) {
  // Past the first head's place and before the last tail's; unsigned, so a
  // pointer in front of the area wraps to far past it.
  const uintptr_t offset = reinterpret_cast<uintptr_t>(p) - reinterpret_cast<uintptr_t>(heap.start) - kAlign;
  if (!heap.raw || offset >= (uintptr_t{heap.end} << kPlaceShift) || offset % kAlign != 0) return kNone;
  const auto g = static_cast<uint32_t>(offset >> kPlaceShift);
  const RegionBits& bits = bitsOf(g);
  return (bits.heads & ~bits.free & bitOf(g)) ? g : kNone;
}

void freeLocked(void* p) {
  const uint32_t g = liveHead(p);
  if (g == kNone) {
    kyDebugPrintf("kyHeapFree: %p is not a heap block in use; not freed\n", p);
    return;
  }
  if (--heap.inUse < 0) {  // cannot happen for a block that checks out; kept as the last guard
    heap.inUse = 0;
    return;
  }
  const uint32_t next = nextHead(g);
  poison(p, bytesBetween(g, next));
  const uint32_t prev = g ? prevHead(g) : kNone;
  const bool prevFree = prev != kNone && (bitsOf(prev).free & bitOf(prev));
  const bool nextFree = next != heap.end && (bitsOf(next).free & bitOf(next));
  const uint32_t head = prevFree ? prev : g;
  const uint32_t last = nextFree ? nextHead(next) : next;
  const uint32_t size = bytesBetween(head, last);
  const uint32_t nextSize = nextFree ? bytesBetween(next, last) : 0;
  if (prevFree) {
    headRemove(g);
  } else {
    bitsOf(g).free |= bitOf(g);
  }
  if (nextFree) headRemove(next);
  // The merged block first: larger than next, so next's removal then changes
  // no maximum above both of their regions.
  if (prevFree)
    freeResized(head, bytesBetween(prev, g), size);
  else
    freeAdded(head, size);
  if (nextFree) freeRemoved(next, nextSize);
}

void resetLocked() {
  poison(heap.start, areaBytes());
  for (uint32_t r = heap.regions.next(0); r != KyHeapRegionSet::kNone; r = heap.regions.next(r + 1))
    heap.bits[r] = {};
  heap.regions.clear();
  heap.index.clear();
  heap.inUse = 0;
  headAdd(0, true);
  headAdd(heap.end, false);
  freeAdded(0, heap.capacity);
}

}  // namespace

int kyHeapInit(uint32_t size) {
  if (size > kMaxArea) {
    kyDebugPrintf("kyHeapInit: %u bytes is more than one heap can hold\n", size);
    return 0;
  }
  // Too small for even one block of 64 bytes.
  if (size < kAlign + 2 * kRecord + kAlign + kAlign) {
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
  const uint32_t usable = (size - kAlign) & ~(kAlign - 1);
  // The last tail lies at start + usable, in place usable / 64.
  const uint32_t end = usable >> kPlaceShift;
  const uint32_t regions = (end >> kRegionShift) + 1;
  const size_t indexBytes = KyHeapIndex::entriesFor(regions) * sizeof(uint32_t);
  const size_t bitsBytes = size_t{regions} * sizeof(RegionBits);
  const size_t setBytes = KyHeapRegionSet::wordsFor(regions) * sizeof(uint64_t);
  // Zeroed: its pages take memory only where blocks come to lie.
  void* meta = plRegionAllocZeroed(indexBytes + bitsBytes + setBytes, kAlign);
  if (!meta) {
    kyDebugPrintf("kyHeapInit: no room for the index of %u bytes of heap\n", usable);
    heap.release(raw);
    return 0;
  }
  heap.index.attach(static_cast<uint32_t*>(meta), regions);
  heap.bits = reinterpret_cast<RegionBits*>(bytes(meta) + indexBytes);
  heap.regions.attach(reinterpret_cast<uint64_t*>(bytes(meta) + indexBytes + bitsBytes), regions);
  heap.meta = meta;
  heap.raw = bytes(raw);
  heap.rawSize = reserved;
  heap.start = start;
  heap.end = end;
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
  plRegionFree(heap.meta);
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

bool kyHeapWalk(std::vector<KY_HEAP_BLOCK>& blocks) {
  Lock lock;
  blocks.clear();
  if (!heap.raw) return true;
  // Every head in order, from the bits; the regions' set must name exactly
  // the regions with a head, and free bits lie only on heads.
  std::vector<uint32_t> heads;
  for (uint32_t r = 0; r < heap.index.slots(); ++r) {
    const RegionBits& b = heap.bits[r];
    if (heap.regions.contains(r) != (b.heads != 0) || (b.free & ~b.heads)) return false;
    for (uint64_t bits = b.heads; bits; bits &= bits - 1) heads.push_back(placeOf(r, bits));
  }
  if (!heap.regions.check() || heads.size() < 2 || heads.front() != 0 || heads.back() != heap.end) return false;
  if (bitsOf(heap.end).free & bitOf(heap.end)) return false;
  // Per region with free blocks: its largest (the blocks come in address
  // order, so each region's entries are together).
  std::vector<std::pair<uint32_t, uint32_t>> regionMax;
  bool lastFree = false;
  for (size_t i = 0; i + 1 < heads.size(); ++i) {
    const uint32_t g = heads[i];
    const uint32_t size = bytesBetween(g, heads[i + 1]);
    const bool free = (bitsOf(g).free & bitOf(g)) != 0;
    if (free && lastFree) return false;  // two free neighbours are always one block
    lastFree = free;
    blocks.push_back({dataOf(g), free ? static_cast<int32_t>(size) : -static_cast<int32_t>(size)});
    if (free) {
      const uint32_t r = g >> kRegionShift;
      if (regionMax.empty() || regionMax.back().first != r) regionMax.push_back({r, 0});
      regionMax.back().second = std::max(regionMax.back().second, size);
    }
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
