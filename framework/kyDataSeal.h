// The seal of relocated data. A relocation function writes it into a block
// it relocated, and the block's users compare it before trusting a block
// marked "!": a file may arrive marked "!" already, and must then never be
// read as relocated.
//
// The seal is the block's region position mixed with a key drawn once per
// process. A file cannot carry a seal that passes: where it will be loaded
// can be foreseen (loading is deterministic), the key cannot.
#pragma once
#include <cstdint>

// The seal of the block at this address; never 0.
uint32_t kyDataSeal(const void* block);
// Draws a new key: every block sealed before is no longer trusted. For tests
// and fuzzing, which must not let a seal learnt from one input pass in the
// next.
void kyDataSealRekey();
