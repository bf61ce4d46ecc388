// What every fuzzing harness shares: copies of the input placed as the game
// places a loaded file, quiet debug output, and the one-time start of the
// subsystems a reader needs.
//
// The data region is address space of our own, not the C heap, so
// AddressSanitizer knows nothing of its blocks. A region copy therefore
// poisons the bytes behind the input itself: a reader that reads past the
// size it was given stops the run at once, as a heap overflow would.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "tests/support/writers/common/regionBytes.h"

struct PlDevice;

// A copy of the input at the start of a 64-byte aligned block of the data
// region (as the file loader's heap blocks are), like the tests' region
// copies; the bytes behind it are unreadable.
class FuzzRegionCopy : public RegionBytes {
 public:
  FuzzRegionCopy(const uint8_t* data, size_t size);
  ~FuzzRegionCopy();
};

// A fixture the harnesses look things up in: a copy of bytes in the data
// region relocated by kyDataRelocate (made after the input's FuzzInput).
std::unique_ptr<RegionBytes> fuzzRelocated(const std::vector<uint8_t>& bytes);

// Inputs larger than this are skipped: no loaded file the readers take is as
// large, and large inputs only slow the search down.
inline constexpr size_t kFuzzMaxInput = 1u << 20;

// The scope of one input: debug output of the readers (refusals are the
// common case) goes nowhere unless KY_FUZZ_VERBOSE is set, and relocation
// seals get a new key, so that a seal the fuzzer learnt from the running
// process cannot pass in the next input (a file cannot know the key).
class FuzzInput {
 public:
  FuzzInput();
  ~FuzzInput();
};

// One-time starts (each may be called from every input; later calls do
// nothing). The framework heap of 64 MB in the data region.
void fuzzHeapStart();
// The heap, matrix stacks, draw memory, the render module and its executors,
// and a default task pool.
void fuzzDrawStart();
// A headless display device with the graphics library started on it and
// its hook tables installed (models, texture lists, motions, render backend).
PlDevice* fuzzDeviceStart();
// Closes the draw list recorded so far and carries out its commands and
// DRAW tasks as one render pass does, so the next input starts from an
// empty list.
void fuzzRenderPass();

// Little helpers over the input bytes.
inline uint32_t fuzzU32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
