// Framework-internal view of the heap: the block walk and the reservation
// seam the tests use. Game code includes framework/kyMalloc.h only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// The start-up retry shrinks the request by this much per failed try ...
constexpr uint32_t kKyHeapRetryStep = 1024;
// ... and gives up below this size: a smaller heap could not carry the game.
constexpr uint32_t kKyHeapFloor = 16u << 20;

struct KY_HEAP_BLOCK {
  uint8_t* data;  // 64-byte aligned
  int32_t size;   // data bytes; negative while in use
};

// Every block from the low end upwards. False when the records beside the
// area disagree: the first or the last head missing, a free bit without a
// head, two free neighbours, a region's set entry or a level of the
// free-block index that does not hold what the bits say.
bool kyHeapWalk(std::vector<KY_HEAP_BLOCK>& blocks);
// Size of the single free block after a reset; 0 while there is no heap.
uint32_t kyHeapCapacity();
int32_t kyHeapBlocksInUse();
// Start of the area (the reservation brought up to 64) and the reserved
// length; null / 0 while there is no heap.
uint8_t* kyHeapAreaStart();
size_t kyHeapAreaSize();

// How often the heap lock has leant towards one thread, and how often another
// thread has withdrawn that lean; both 0 where the lock cannot lean.
struct KY_HEAP_LOCK_LEANS {
  uint32_t leans = 0;
  uint32_t withdrawals = 0;
};
KY_HEAP_LOCK_LEANS kyHeapLockLeans();

// Under AddressSanitizer: whether the next kyHeapInit makes a heap that keeps
// its head and tail records and free blocks' data poisoned (1 on, 0 off,
// kKyHeapPoisonDefault: on unless the environment variable KY_HEAP_POISON is
// 0), and whether the current one does.
inline constexpr int kKyHeapPoisonDefault = -1;
void kyHeapPoisonSet(int mode);
bool kyHeapPoisoned();

// Where kyHeapInit reserves its area and kyHeapTerm gives it back. Both null
// restore the data region (plRegionAlloc(size, 64) / plRegionFree). The
// free-block index beside the area always comes from the data region.
using KY_HEAP_RESERVE = void* (*)(size_t size);
using KY_HEAP_RELEASE = void (*)(void* p);
void kyHeapSetReserve(KY_HEAP_RESERVE reserve, KY_HEAP_RELEASE release);
