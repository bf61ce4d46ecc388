// The gimmicks' collision-profile reader: a collision archive (the rail
// blocks' twelve members, the balance land's two) taken apart into profile
// pairs for solids of known sizes (gmGmkProfilesFromArchive, and from an
// entry on, with or without angles), then every
// byte of each pair it kept read as a solid would read it.
//
// Input: the archive's bytes.
#include <cstdlib>

#include "fuzz/fuzzSupport.h"
#include "game/gimmicks/common/gmGmkSolidProfile.h"

namespace {

constexpr uint16_t kGmkFuzzSizes[6][2] = {{256, 256}, {256, 128}, {256, 192}, {256, 128}, {256, 192}, {72, 32}};

void readPairs(const GM_GMK_PROFILE* pairs, int count) {
  volatile uint32_t sink = 0;
  for (int k = 0; k < count; ++k) {
    if (!pairs[k].heights) continue;
    const uint32_t cells = uint32_t(kGmkFuzzSizes[k][0] / 8) * uint32_t(kGmkFuzzSizes[k][1] / 8);
    for (uint32_t i = 0; i < cells * 32; ++i) sink = sink + pairs[k].heights[i];
    if (pairs[k].angles)
      for (uint32_t i = 0; i < cells; ++i) sink = sink + pairs[k].angles[i];
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kFuzzMaxInput) return 0;
  FuzzInput input;
  fuzzHeapStart();
  FuzzRegionCopy copy(data, size);
  GM_GMK_PROFILE pairs[6];
  const int32_t filled = gmGmkProfilesFromArchive(copy.data(), uint32_t(copy.size()), pairs, kGmkFuzzSizes, 6);
  if (filled < 0 || filled > 6) std::abort();
  readPairs(pairs, 6);
  // The avalanche's reading: a lone height profile first, then pairs.
  const int32_t lone = gmGmkProfilesFromArchiveAt(copy.data(), uint32_t(copy.size()), 0, pairs, kGmkFuzzSizes, 1, 0);
  const int32_t after = gmGmkProfilesFromArchiveAt(copy.data(), uint32_t(copy.size()), 1, pairs + 1, kGmkFuzzSizes + 1, 3);
  if (lone < 0 || lone > 1 || after < 0 || after > 3) std::abort();
  readPairs(pairs, 4);
  return 0;
}
