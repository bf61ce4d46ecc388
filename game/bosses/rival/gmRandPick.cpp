/*
 * Steps the shared random sequence before testing for a null list, so every call advances it, then
 * walks the pairs in order to the first fit.
 */
#include "game/bosses/rival/gmRandPick.h"

#include "game/objects/gmRand.h"

namespace {
constexpr int32_t kRandPickMaxPairs = 100;
}

int32_t gmRandPercent(uint32_t seed) { return int32_t(((seed >> 16) & 0xFFFu) * 100u / 4095u); }

int32_t gmRandPick(const int32_t* pairs, int32_t count) {
  gmRand();
  const int32_t r = gmRandPercent(gmRandSeed);
  if (!pairs) return 0;
  const int32_t n = count < kRandPickMaxPairs ? count : kRandPickMaxPairs;
  for (int32_t i = 0; i < n; ++i)
    if (pairs[2 * i] >= r) return pairs[2 * i + 1];
  return 0;
}
