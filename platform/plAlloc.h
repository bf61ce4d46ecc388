// Aligned allocation from the C library: the framework's own long-lived
// buffers (task pools, draw memory, timers, matrix stacks).
#pragma once
#include <cstddef>

// Returns null when the C library has no room. align is a power of two.
void* plAlignedAlloc(size_t size, size_t align);
// Null is ignored.
void plAlignedFree(void* p);
