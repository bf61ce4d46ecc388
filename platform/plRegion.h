// The data region: one reserved address range of at most 4 GiB from which the
// framework heap and every buffer that holds loaded game data are taken.
//
// The game's file formats store 32-bit offsets that are relocated in place
// into addresses. On a 64-bit build an address does not fit, so a relocated
// slot holds instead the 32-bit position of its target inside this region
// (see framework/kyRel32.h). Position 0 is never handed out, so 0 still means
// "none". Pages are committed by the system as they are first touched.
#pragma once
#include <cstddef>
#include <cstdint>

// Reserves the region on first use; later calls do nothing. Returns false when
// no address range could be reserved at all.
bool plRegionInit();
uint8_t* plRegionBase();
// Bytes of address space reserved (0 before plRegionInit).
uint64_t plRegionSize();
bool plRegionContains(const void* p);
// Position of p inside the region; 0 for null. p must lie inside the region.
uint32_t plRegionPos(const void* p);
// Address of a position; null for 0.
void* plRegionAt(uint32_t pos);

// First-fit allocation inside the region, thread-safe. Returns null when the
// region has no free range of that size. align is a power of two.
void* plRegionAlloc(size_t size, size_t align);
// Frees a block from plRegionAlloc. Null, and pointers that are not the start
// of a live block, are refused (returns false) without touching anything.
bool plRegionFree(void* p);
// Bytes handed out and not yet freed (for leak tests).
uint64_t plRegionBytesInUse();
