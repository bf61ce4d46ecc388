// The framework's allocator header: the framework heap and the aligned
// allocator for the framework's own long-lived buffers.
//
// Both take their memory from the data region (platform/plRegion.h), so any
// buffer may hold relocated game data (framework/kyRel32.h).
#pragma once
#include <cstddef>
#include <cstdint>

// --- aligned allocator (task pools, draw memory, timers, matrix stacks) ---

// size bytes, 64-byte aligned; null when the region has no room.
void* kyAlignedAlloc(size_t size);
// Frees a block of kyAlignedAlloc; null is ignored.
void kyAlignedFree(void* p);

// --- the framework heap: one area, boundary-tagged blocks, first fit ---

// Reserves and sets up the heap of size bytes (start-up passes 0x8000000).
// Returns 1 on success, 0 when no area could be had above the floor.
int kyHeapInit(uint32_t size);
// One free block over the whole area, counters 0.
void kyHeapReset();
// Releases the heap; it counts as not existing afterwards.
void kyHeapTerm();
// Changes whenever every block goes at once (kyHeapInit, kyHeapReset,
// kyHeapTerm). Blocks go then without their owners' destructors, so an owner
// that keeps a block across frames keeps the generation with it and forgets
// the block, without reading it, once the generation has moved on.
uint32_t kyHeapGeneration();
// Data pointer of size bytes (a multiple of 64, 64-byte aligned), or null.
// mode 0/2: first fit from the low end; 1/3: from the high end.
void* kyHeapAlloc(uint32_t size, int mode);
// Frees a heap block; null is ignored.
void kyHeapFree(void* p);

// The global allocation operators of the game: from the heap, falling back to
// the aligned allocator while the heap does not exist or has no room.
void* kyNew(size_t size);
// Sends p back to where it came from; null is ignored.
void kyDelete(void* p);
// The free the menus, the special stage, the online code and the shell use.
void gmMemFree(void* p);

// Fills count bytes with zero.
void kyMemZero(void* buffer, size_t count);
// Smallest multiple of alignment (a power of two, 2 or more) not below value.
constexpr uint32_t kyAlignUp(uint32_t value, uint32_t alignment) {
  return (value + alignment - 1) & ~(alignment - 1);
}
