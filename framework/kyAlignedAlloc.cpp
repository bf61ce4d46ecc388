/*
 * Passes allocation and release on to the region allocator and clears buffers, skipping null frees
 * and zero counts.
 */
#include <cstring>

#include "framework/kyMalloc.h"
#include "platform/plRegion.h"

void* kyAlignedAlloc(size_t size) {
  return plRegionAlloc(size, 64);
}

void kyAlignedFree(void* p) {
  if (p) plRegionFree(p);
}

void kyMemZero(void* buffer, size_t count) {
  if (count) std::memset(buffer, 0, count);
}
