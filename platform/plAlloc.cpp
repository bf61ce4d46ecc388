/*
 * Allocates aligned memory with sizes rounded up to whole alignments, as 100 at 16 becomes 112.
 */
#include "platform/plAlloc.h"

#include <cstdlib>

void* plAlignedAlloc(size_t size, size_t align) {
  if (align < sizeof(void*)) align = sizeof(void*);
  size_t rounded = (size + align - 1) & ~(align - 1);
  if (rounded == 0) rounded = align;
  return std::aligned_alloc(align, rounded);
}

void plAlignedFree(void* p) {
  std::free(p);
}
