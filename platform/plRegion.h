// The data region: one reserved address range of at most 4 GiB from which the
// framework heap and every buffer that holds loaded game data are taken.
//
// The game's file formats store 32-bit offsets that are relocated in place
// into addresses. On a 64-bit build an address does not fit, so a relocated
// slot holds instead the 32-bit position of its target inside this region
// (see framework/kyRel32.h). Position 0 is never handed out, so 0 still means
// "none". Pages are committed by the system as they are first touched.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

// The region's base, set once by plRegionInit (null before). Read through
// plRegionBase; kept here so the position accessors below inline.
extern std::atomic<uint8_t*> gPlRegionBase;

// Reserves the region on first use; later calls do nothing. Returns false when
// no address range could be reserved at all.
bool plRegionInit();
inline uint8_t* plRegionBase() {
  return gPlRegionBase.load(std::memory_order_relaxed);
}
// Bytes of address space reserved (0 before plRegionInit).
uint64_t plRegionSize();
bool plRegionContains(const void* p);
// Position of p inside the region; 0 for null. p must lie inside the region.
inline uint32_t plRegionPos(const void* p) {
  return p ? static_cast<uint32_t>(static_cast<const uint8_t*>(p) - plRegionBase()) : 0;
}
// Address of a position; null for 0.
inline void* plRegionAt(uint32_t pos) {
  return pos ? plRegionBase() + pos : nullptr;
}

// First-fit allocation inside the region, thread-safe. Returns null when the
// region has no free range of that size. align is a power of two.
void* plRegionAlloc(size_t size, size_t align);
// plRegionAlloc, with the block reading as zero: its whole pages are given
// back to the system (they take no memory until touched), the rest cleared.
void* plRegionAllocZeroed(size_t size, size_t align);
// Frees a block from plRegionAlloc. Null, and pointers that are not the start
// of a live block, are refused (returns false) without touching anything.
bool plRegionFree(void* p);
// Bytes handed out and not yet freed (for leak tests).
uint64_t plRegionBytesInUse();
