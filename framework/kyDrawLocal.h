// Internal links between the draw-list ring and the request ring, which share
// kyDrawLock and the swap numbering. Every function here expects the caller
// to hold kyDrawLock.
#pragma once
#include <cstdint>

// Empties the request ring and its overflow queue.
void kyRenderRequestsResetLocked();
// Publishes the requests of the frame that swap number `swapNo` closes.
void kyRenderRequestsPublishLocked(uint64_t swapNo);
// Swap number that closed the list the render thread took last (0: none).
uint64_t kyDrawDrawnSeqLocked();
